// Threads of the engine's own leave the program's signals to the program.
// A termination signal sent to the process goes to any one of its threads
// that does not hold it back; the program acts on it on its main thread
// (its handler, and the blocking call the signal interrupts there), so a
// thread that lives as long as a system (the keeper, the real-time clock)
// must not be the one to take it, as SDL's own threads do not.
#pragma once

#include <functional>

namespace duet::audio {

// Runs `startThread` with the asynchronous signals held back on the calling
// thread, so the thread it starts begins with them held back for its whole
// life (a thread inherits its creator's mask), then puts the caller's mask
// back. Where threads have no signal masks (Windows), it simply runs it.
void startWithHostSignalsHeld(const std::function<void()>& startThread);

}  // namespace duet::audio
