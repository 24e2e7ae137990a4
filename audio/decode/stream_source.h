// A streamed sound: its file stays open, and a decoder thread of its own
// reads it ahead into the ring of the sound's one voice, so the sound
// starts at once and holds a few hundred milliseconds of audio whatever
// its length.
//
// Threads. Every member but the decoder's own loop is called from the
// caller's thread. The decoder thread locks only against the caller's
// thread (to learn of a new ring, or to stop); it meets the mixer only
// through the ring's atomics (see StreamRing), so the audio thread never
// waits on it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio_engine.h"
#include "shared/sound_data.h"
#include "decode/downmix.h"
#include "decode/sound_decoder.h"

namespace duet::audio {

class StreamSource {
 public:
  // Opens the file to stream it, at a cost that does not grow with its
  // length: its header and one short read, to refuse what does not decode,
  // with the codes of decodeSoundFile. A file that can only be read once
  // (a named pipe) cannot be streamed, nor can anything where there are
  // no threads (a browser page): then *out stays empty and the caller
  // decodes it whole instead.
  static DUET_RESULT open(const char* path, std::unique_ptr<StreamSource>* out);

  ~StreamSource();
  StreamSource(const StreamSource&) = delete;
  StreamSource& operator=(const StreamSource&) = delete;

  // The sound's channels (one or two: a file of more is mixed down as it
  // is decoded, see decode/downmix.h), its rate and the length known at
  // creation.
  const SoundFormat& format() const { return format_; }

  // The length in frames: libsndfile's count from the header (an estimate
  // for an MP3 without a LAME or Xing header) until the decoder has met the
  // file's end, from then on the frames it actually read there.
  uint32_t length() const { return length_.load(std::memory_order_acquire); }

  // A new ring that the decoder fills from file frame `frame` on (and the
  // frame before it, the interpolator's neighbour). It becomes the one the
  // decoder fills; the ring it replaces comes back in *retired, to be freed
  // once neither the mixer nor the decoder reads it. Null when memory runs
  // out.
  const StreamRing* startRing(uint32_t frame, std::unique_ptr<StreamRing>* retired);

  // Stops and joins the decoder thread, and hands back the ring it filled
  // last (null if none), which the mixer may still read.
  std::unique_ptr<StreamRing> stop();

  // Waits until the decoder has filled the current ring, or can go no
  // further (a file that yields nothing). For rendering by hand: a block
  // rendered right after reads only decoded frames, as long as it needs
  // fewer frames than the ring holds.
  void waitUntilFilled();

 private:
  StreamSource(const char* path, SndfilePtr file, const SF_INFO& info, uint32_t frames);
  void run();
  bool fill(StreamRing& ring);
  void writeLastFrameFirst(StreamRing& ring);
  sf_count_t readFrames(float* out, sf_count_t frames);
  bool moveTo(uint32_t frame);
  void reopen();
  bool reachedEnd(StreamRing& ring);
  bool filled() const;

  const std::string path_;  // for a second handle on the file
  const Downmix downmix_;
  SoundFormat format_;  // the sound's: the file's channels mixed down
  std::atomic<uint32_t> length_;
  uint32_t ringFrames_;
  uint64_t ringsMade_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;    // new ring, or stop
  std::condition_variable filled_;  // the decoder wrote a chunk
  // Under mutex_:
  std::unique_ptr<StreamRing> current_;
  bool quit_ = false;
  bool stalled_ = false;

  // The decoder thread's own:
  SndfilePtr file_;
  std::vector<float> scratch_;  // the file's frames before their downmix
  uint64_t positionedFor_ = 0;  // the ring the file is positioned for
  uint32_t fileFrame_ = 0;      // the next frame the file gives
  std::thread decoder_;
};

}  // namespace duet::audio
