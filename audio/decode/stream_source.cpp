// The decoder thread of a streamed sound, and how the caller's thread
// hands it rings.
#include "decode/stream_source.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "decode/quiet_stderr.h"

namespace duet::audio {
namespace {

// How far ahead of its voice a stream is decoded: enough to ride out a
// decoder thread that is late by a few scheduling slices, small enough to
// cost little memory (about 150 KB for stereo at 48 kHz).
constexpr double kAheadSeconds = 0.4;
// The most frames one read asks for, so a new ring is taken up soon.
constexpr sf_count_t kDecodeChunk = 4096;
// How often an idle decoder looks whether its voice has made room. The
// mixer may not wake it (it never calls into the kernel), so it looks;
// the ring holds many times this.
constexpr auto kPollInterval = std::chrono::milliseconds(5);
// A browser page has one thread: there a streamed sound is decoded whole,
// as a file that can only be read once is.
#if defined(__EMSCRIPTEN__)
constexpr bool kDecoderThreads = false;
#else
constexpr bool kDecoderThreads = true;
#endif

int64_t roomIn(const StreamRing& ring) {
  return ring.released.load(std::memory_order_acquire) + int64_t(ring.capacity) -
         ring.written.load(std::memory_order_relaxed);
}

}  // namespace

DUET_RESULT StreamSource::open(const char* path, std::unique_ptr<StreamSource>* out) {
  SndfilePtr file;
  SF_INFO info{};
  if (DUET_RESULT opened = openSoundFile(path, file, info); opened != DUET_OK) return opened;
  if (!info.seekable || !kDecoderThreads) return DUET_OK;
  if (info.frames > sf_count_t(kMaxSoundFrames)) return DUET_ERR_MEMORY;
  {
    QuietStderr quiet;
    float probe[kMaxFileChannels * 64];
    if (info.frames <= 0 || sf_readf_float(file.get(), probe, 64) <= 0) return DUET_ERR_FORMAT;
  }
  out->reset(new (std::nothrow) StreamSource(path, std::move(file), info, uint32_t(info.frames)));
  return *out ? DUET_OK : DUET_ERR_MEMORY;
}

StreamSource::StreamSource(const char* path, SndfilePtr file, const SF_INFO& info, uint32_t frames)
    : path_(path),
      downmix_(downmixFor(info)),
      length_(frames),
      ringFrames_(uint32_t(info.samplerate * kAheadSeconds) + 1),
      file_(std::move(file)),
      scratch_(downmix_.mixes() ? size_t(kDecodeChunk) * size_t(downmix_.fileChannels) : 0) {
  format_ = {frames, downmix_.soundChannels, info.samplerate};
  // The probe moved the file on: the first ring positions it again.
  decoder_ = std::thread([this] { run(); });
}

StreamSource::~StreamSource() { stop(); }

const StreamRing* StreamSource::startRing(uint32_t frame, std::unique_ptr<StreamRing>* retired) {
  std::unique_ptr<StreamRing> made;
  try {
    made = std::make_unique<StreamRing>(ringsMade_ + 1, ringFrames_, frame,
                                        SoundFormat{length(), format_.channels, format_.rate});
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  ++ringsMade_;
  const StreamRing* ring = made.get();
  {
    std::lock_guard lock(mutex_);
    *retired = std::move(current_);
    current_ = std::move(made);
    stalled_ = false;
  }
  wake_.notify_all();
  return ring;
}

std::unique_ptr<StreamRing> StreamSource::stop() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (decoder_.joinable()) decoder_.join();
  return std::move(current_);
}

bool StreamSource::filled() const { return quit_ || stalled_ || !current_ || roomIn(*current_) <= 0; }

void StreamSource::waitUntilFilled() {
  std::unique_lock lock(mutex_);
  wake_.notify_all();
  filled_.wait(lock, [this] { return filled(); });
}

// ---- The decoder thread ------------------------------------------------------

void StreamSource::run() {
  std::unique_lock lock(mutex_);
  while (!quit_) {
    StreamRing* ring = current_.get();
    if (filled()) {
      filled_.notify_all();
      wake_.wait_for(lock, kPollInterval);
      continue;
    }
    ring->decoderHolds.store(true, std::memory_order_relaxed);
    lock.unlock();
    const bool going = fill(*ring);
    lock.lock();
    // After this store the caller's thread may free a ring it replaced.
    ring->decoderHolds.store(false, std::memory_order_release);
    if (!going) stalled_ = true;
    filled_.notify_all();
  }
}

// Decodes the next chunk into the ring. False when the file gives nothing
// at all, not even from its start.
bool StreamSource::fill(StreamRing& ring) {
  if (ring.serial != positionedFor_) {
    positionedFor_ = ring.serial;
    if (ring.startFrame == 0) {
      writeLastFrameFirst(ring);
      if (!moveTo(0)) return false;
    } else if (!moveTo(ring.startFrame - 1)) {
      return reachedEnd(ring);
    }
  }
  const int64_t written = ring.written.load(std::memory_order_relaxed);
  const int64_t slot = written % ring.capacity;
  const sf_count_t wanted = std::min({sf_count_t(roomIn(ring)), kDecodeChunk, sf_count_t(ring.capacity - slot)});
  if (wanted <= 0) return true;
  const size_t width = size_t(ring.format.channels);
  float* at = ring.storage.data() + size_t(slot) * width;
  const sf_count_t got = readFrames(at, wanted);
  if (got <= 0) return reachedEnd(ring);
  limitSamples(at, size_t(got) * width);
  fileFrame_ += uint32_t(got);
  ring.written.store(written + got, std::memory_order_release);
  return true;
}

// Timeline frame 0 of a ring that starts at the file's beginning: the
// file's last frame, where a looping voice comes from. Only a frame that
// is proven last (the file ends right after it) will do; an MP3 whose
// header only estimates its length gets silence there instead, as a sound
// that does not loop has. Reading it is one seek: for a LAME-tagged MP3
// its seek table takes the decoder there.
void StreamSource::writeLastFrameFirst(StreamRing& ring) {
  float* first = ring.storage.data();
  const size_t width = size_t(ring.format.channels);
  const uint32_t last = length() - 1;
  float after[2];
  const bool proven = moveTo(last) && readFrames(first, 1) == 1 && readFrames(after, 1) == 0;
  if (proven) {
    limitSamples(first, width);
    ring.knownLength.store(last + 1, std::memory_order_release);
    length_.store(last + 1, std::memory_order_release);
  } else {
    std::fill(first, first + width, 0.0f);
  }
  ring.written.store(1, std::memory_order_release);
}

sf_count_t StreamSource::readFrames(float* out, sf_count_t frames) {
  return readSoundFrames(file_.get(), downmix_, out, frames, scratch_.data());
}

// Every move starts from a fresh handle: once a decoder has decoded, a
// seek back need not bring the same samples again (libmpg123 on 64-bit
// ARM gives others, 1e-7 apart, from the first frames on), and a stream
// must sound as the same sound decoded whole. A fresh handle seeking
// forward lands on the whole decode's samples.
bool StreamSource::moveTo(uint32_t frame) {
  fileFrame_ = frame;
  reopen();
  return sf_seek(file_.get(), sf_count_t(frame), SEEK_SET) >= 0;
}

// The handle in use stays where the file no longer opens as the one
// streamed (gone, or another format now): seeking it still plays.
void StreamSource::reopen() {
  SndfilePtr file;
  SF_INFO info{};
  if (openSoundFile(path_.c_str(), file, info) != DUET_OK) return;
  if (info.channels != downmix_.fileChannels || info.samplerate != format_.rate) return;
  file_ = std::move(file);
}

// The file ends at fileFrame_: that is its true length (for an MP3, where
// the header only estimated it). The timeline goes on from frame 0, for a
// voice that loops, or loops later. A place the file could not be moved
// to counts as its end too (a seek past an MP3's true end).
bool StreamSource::reachedEnd(StreamRing& ring) {
  if (fileFrame_ == 0) return false;
  const uint32_t end = std::min(fileFrame_, kMaxSoundFrames);
  ring.knownLength.store(end, std::memory_order_release);
  length_.store(end, std::memory_order_release);
  return moveTo(0);
}

}  // namespace duet::audio
