// What the processor offers beyond the build's baseline, asked once before
// main so the audio thread only reads a flag.
#pragma once

namespace duet::audio {

// True on an x86-64 processor with AVX2 and FMA (and an OS that saves
// their registers): every processor with AVX2 that we know of has both.
// Real-time: a load.
bool processorHasAvx2AndFma();

}  // namespace duet::audio
