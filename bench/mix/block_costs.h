// What a block costs our mixer whatever its voices, and what a voice costs
// once a pass, each part timed on its own through a kernel path's table:
// so that the figures of a few-voice scene can be read part by part.
#pragma once

#include <string>

#include "mixer/kernels/mix_kernels.h"

namespace bench {

// Prints "<engine>.block.<part>_ns" (a 1024-frame block's part) and
// "<engine>.voice.setup_ns" (one voice's once-a-pass cost) lines.
void measureBlockCosts(const std::string &engine, const duet::audio::MixKernels &kernels);

}  // namespace bench
