// Where the engine's part of a program's start-up goes, told when asked:
// with DUET_STARTUP_STAMPS naming a file, each stamp appends one line
// "STAGE SECONDS" to it, SECONDS the steady clock's reading (CLOCK_MONOTONIC
// on Linux, which every process shares). The kit stamps its own stages into
// the same file (base/ofStartupStamps.h); bench/window/window_probe.cpp sets
// them all against the moment it started the program.
//
// Thread: any but an audio thread (a stamp writes the file); lines from
// several threads never interleave. For the few moments of a start only.
#pragma once

namespace duet::audio {

// Appends "STAGE SECONDS", or "STAGE.DETAIL SECONDS" with a detail (one
// word each, no spaces); does nothing unless asked for.
void stampStartup(const char* stage, const char* detail = nullptr);

}  // namespace duet::audio
