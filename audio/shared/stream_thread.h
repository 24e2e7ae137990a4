// Whether the calling thread is one that calls a program's stream callback
// (an output's, rendering ahead, or a capture's, delivering): a close made
// there does not wait for another stream's call under way, which may be
// waiting for this one's (two streams closing each other from inside
// their callbacks).
#pragma once

namespace duet::audio {

inline thread_local bool onStreamThread = false;

}  // namespace duet::audio
