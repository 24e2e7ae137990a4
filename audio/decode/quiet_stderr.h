// Points the process's stderr at the null device (/dev/null, NUL on
// Windows) for as long as it lives.
//
// Why: libsndfile decodes MP3 through libmpg123, which writes "Note: ..."
// and "[src/libmpg123/...] error: ..." lines straight to stderr for any
// damaged or non-MP3 data, and libsndfile gives us no way to pass it the
// flag that quiets it. The trade-off: whatever another thread writes to
// stderr while a sound is being decoded is lost. In this program every
// call that decodes runs on the main thread and nothing else prints
// meanwhile, so the cost is nil; a host with chatty threads should know.
#pragma once

namespace duet::audio {

class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace duet::audio
