// What the processor offers beyond the build's baseline, asked once before
// main so the audio thread only reads a flag.
#pragma once

namespace duet::audio {

// True on an x86-64 processor with AVX2 and FMA (and an OS that saves
// their registers): every processor with AVX2 that we know of has both.
// Real-time: a load.
bool processorHasAvx2AndFma();

// True where processorHasAvx2AndFma() is and the processor (and OS) also
// run AVX-512 Foundation (the 512-bit and mask registers) and its 64-bit
// multiplies (DQ), as every AVX-512 processor since Skylake-SP does.
// Real-time: a load.
bool processorHasAvx512();

}  // namespace duet::audio
