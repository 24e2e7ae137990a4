// The hold on devices' first openings while a program starts
// (DuetAudio_SetDeviceOpeningHeld in audio_engine.h). Opening a device
// loads SDL2 and the sound server's client libraries and starts their
// threads; beside a program's first frame, which faults in and runs its
// GL driver's compiler on the main thread, that work makes the frame late
// by several milliseconds (the two map memory in one address space).
//
// Thread: any. The hold is one process-wide flag, a lone lock-free atomic.
#pragma once

#include <chrono>

namespace duet::audio {

// The longest a keeper waits on the hold before its first opening,
// counted from the keeper's start: a program whose start-up never lets go
// still plays to its device soon after.
inline constexpr std::chrono::milliseconds kLongestOpeningHold{250};

void setDeviceOpeningHeld(bool held);
bool deviceOpeningHeld();

}  // namespace duet::audio
