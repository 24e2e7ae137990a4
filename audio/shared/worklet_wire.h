// What crosses between a page's engine (output/web_audio_output.cpp) and
// its audio worklet's mixer (mixer/worklet_mixer.cpp), two WebAssembly
// modules with JavaScript between them: a voice's settings and a voice's
// report, each a row of doubles in the places named here. Both modules
// are built from this header; the JavaScript between them carries the
// rows whole, as Float64Arrays, and knows only their lengths, which each
// module exports (kLayout), so a field added here reaches both ends at
// once. The worklet compares the page's layout with its own when it
// starts and refuses a page built from another (a worklet's files cached
// from an older build), which then renders on its own thread.
//
// Thread: constants only.
#pragma once

namespace duet::audio::wire {

// A voice's settings, posted whenever they change.
enum VoiceField : int {
  kVoiceIndex,   // the mixer's voice (the system's channel)
  kVoiceSerial,  // the engine's number of the voice (exact in a double)
  kVoiceSound,   // the page's number of the sound it plays, 0: none
  kVoiceVolume,
  kVoicePan,
  kVoiceFrequency,
  kVoiceSeekFrame,
  kVoiceSeekSerial,
  kVoiceFlags,  // VoiceFlag bits
  kVoiceFields
};

enum VoiceFlag : int { kPaused = 1, kLooping = 2, kStopping = 4 };

// A voice's report, sent back when it changed.
enum ReportField : int {
  kReportVoice,
  kReportSerial,
  kReportSeekSerial,
  kReportFrame,
  kReportState,        // PlayState
  kReportEndedSerial,  // the serial of the voice that last ended in that channel
  kReportFields
};

// The layout in numbers, as both modules export it: the rows' lengths and
// the flags' bits.
inline constexpr int kLayout[] = {kVoiceFields, kReportFields, kPaused, kLooping, kStopping};
inline constexpr int kLayoutLength = int(sizeof kLayout / sizeof kLayout[0]);

}  // namespace duet::audio::wire
