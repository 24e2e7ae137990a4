// What the processor offers beyond the build's baseline, asked once before
// main so the audio thread only reads a flag.
#pragma once

namespace duet::audio {

// True on an x86-64 processor with AVX2 (and an OS that saves its
// registers). Real-time: a load.
bool processorHasAvx2();

}  // namespace duet::audio
