// Calls for the engine's own tests and benchmarks (linked through
// duet_audio_internals), beside the public ones of include/. Caller's
// thread.
#pragma once

#include "audio_engine.h"
#include "mixer/kernels/mix_kernels.h"

namespace duet::audio {

// Makes the system's mixer mix through the kernels of `set` from its next
// block on (a system mixes through processorKernels() until told
// otherwise), with or without a device: for tests that hold every path to
// the same result and benchmarks that set one against another.
// DUET_ERR_INVALID_PARAM when this processor cannot run the set; the
// system must be initialised, as for any call that needs the mixer.
DUET_RESULT useKernels(DUET_SYSTEM* system, InstructionSet set);

// Gives every voice made from now on a serial of only `bits` bits, as
// 32-bit handles carry (16 for a voice): so that the tests of a build with
// 64-bit handles meet a voice serial that comes back, which those handles
// never do. A width of 0, or one past what this build's handles hold,
// gives back their own. Handles made before keep their serials.
void narrowVoiceSerials(int bits);

}  // namespace duet::audio
