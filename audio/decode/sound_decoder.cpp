// Decoding through libsndfile, which reads WAV in all its variants, MP3
// (through libmpg123), FLAC, Ogg and more, and converts every sample
// format to float for us. We parse no file format by hand.
#include "decode/sound_decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "decode/downmix.h"
#include "decode/native_file.h"
#include "decode/quiet_stderr.h"
#include "shared/startup_stamps.h"

namespace duet::audio {
namespace {

constexpr float kMaxSampleMagnitude = 1000.0f;

}  // namespace

// Tells a missing file from one we cannot decode before libsndfile sees
// it: libsndfile answers "does not exist" for data it merely failed to
// recognise, and "not recognised" for a folder.
DUET_RESULT checkSoundPath(const char* path) {
  namespace fs = std::filesystem;
  const fs::path file = pathFromUtf8(path);
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  if (error || !fs::exists(status) || fs::is_directory(status)) return DUET_ERR_FILE_NOTFOUND;
  // A named pipe is read as it comes (libsndfile reads WAV from a pipe); its
  // size says nothing, and the load waits for its writer as any read would.
  if (fs::is_fifo(status)) return mayRead(file) ? DUET_OK : DUET_ERR_FILE_NOTFOUND;
  if (!fs::is_regular_file(status)) return DUET_ERR_FORMAT;
  const auto size = fs::file_size(file, error);
  if (error || size == 0) return DUET_ERR_FORMAT;
  if (!mayRead(file)) return DUET_ERR_FILE_NOTFOUND;
  return DUET_OK;
}

DUET_RESULT openSoundFile(const char* path, SndfilePtr& file, SF_INFO& info) {
  if (DUET_RESULT checked = checkSoundPath(path); checked != DUET_OK) return checked;
  QuietStderr quiet;
  info = SF_INFO{};
  file = openSndfile(pathFromUtf8(path), &info);
  if (!file) return DUET_ERR_FORMAT;
  if (downmixFor(info).soundChannels == 0 || info.samplerate <= 0) return DUET_ERR_FORMAT;
  return DUET_OK;
}

namespace {

// Any thread may set it, a signal handler too: a lone lock-free atomic.
std::atomic<bool> loadsCancelled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may touch only lock-free atomics");

}  // namespace

void setLoadsCancelled(bool cancelled) { loadsCancelled.store(cancelled, std::memory_order_relaxed); }

bool loadsAreCancelled() { return loadsCancelled.load(std::memory_order_relaxed); }

// A float file may hold NaN, infinities or absurd magnitudes; none may
// reach a mix. Non-finite samples become 0. Finite ones are limited to
// +-kMaxSampleMagnitude, 60 dB above full scale: far more headroom than
// any real float file uses, and small enough that the interpolator's
// sums of neighbours (and the sum of every voice) can never overflow to
// infinity and then to NaN.
void limitSamples(float* samples, size_t count) {
  for (size_t i = 0; i < count; ++i)
    samples[i] = std::isfinite(samples[i]) ? std::clamp(samples[i], -kMaxSampleMagnitude, kMaxSampleMagnitude) : 0.0f;
}

namespace {

// What a file of `bytes` bytes can be trusted to decode to before it is
// decoded: the densest of the common formats, an MP3 at 8 kbit/s and
// 24 kHz, carries 24 frames in a byte (PCM carries at most one). A header's
// frame count is only what its writer put there (an MP3's Xing count can be
// anything): trusted alone, it would let a file of a kilobyte claim
// gigabytes. A denser file (FLAC of silence) still decodes whole, its
// buffer growing with what it really holds.
constexpr sf_count_t kMostFramesPerByte = 24;

sf_count_t framesWorthReserving(sf_count_t estimate, uintmax_t bytes) {
  const uintmax_t fileCanHold = std::min<uintmax_t>(bytes, kMaxSoundFrames) * kMostFramesPerByte;
  return std::clamp<sf_count_t>(estimate, 0, sf_count_t(std::min<uintmax_t>(fileCanHold, kMaxSoundFrames)));
}

// The room for `frames` more frames past `held`: in steps of a quarter
// of what is held, so that no step adds more than a quarter to the peak
// where realloc copies, and few are taken where it moves pages.
bool makeRoom(SampleBuffer& samples, size_t held, size_t frames, size_t width) {
  const size_t needed = (held + frames) * width;
  if (needed <= samples.capacity()) return true;
  return samples.reserve(std::max(needed, samples.capacity() + samples.capacity() / 4));
}

// Reads until the decoder gives nothing more: an MP3's header count is
// only an estimate, and a file cut short holds fewer frames than it says.
// Memory follows what is decoded: `reserve` (bounded by the file's size)
// is room set aside, which costs nothing until it is written; past it the
// buffer grows as frames come, and at the end it is trimmed to them
// (see SampleBuffer).
DUET_RESULT readAllFrames(SNDFILE* file, const Downmix& downmix, sf_count_t reserve, SampleBuffer& samples) {
  constexpr sf_count_t kBlockFrames = 16384;
  const size_t width = size_t(downmix.soundChannels);
  std::vector<float> scratch(downmix.mixes() ? size_t(kBlockFrames) * size_t(downmix.fileChannels) : 0);
  if (!samples.reserve(size_t(std::max<sf_count_t>(reserve, 0) + kBlockFrames) * width)) return DUET_ERR_MEMORY;
  size_t frames = 0;
  for (;;) {
    if (frames > kMaxSoundFrames) return DUET_ERR_MEMORY;
    if (loadsAreCancelled()) return DUET_ERR_CANCELLED;
    if (!makeRoom(samples, frames, size_t(kBlockFrames), width)) return DUET_ERR_MEMORY;
    const sf_count_t got =
        readSoundFrames(file, downmix, samples.data() + frames * width, kBlockFrames, scratch.data());
    if (got <= 0) break;
    frames += size_t(got);
  }
  if (frames > kMaxSoundFrames) return DUET_ERR_MEMORY;
  samples.setSize(frames * width);
  samples.trim();
  return DUET_OK;
}

// The file's size in bytes; 0 where it has none (a named pipe).
uintmax_t fileBytes(const char* path) {
  std::error_code error;
  const uintmax_t bytes = std::filesystem::file_size(pathFromUtf8(path), error);
  return error ? 0 : bytes;
}

// What a start-up stamp names a decode by: the file's extension.
const char* extensionOf(const char* path) {
  const char* dot = std::strrchr(path, '.');
  return dot && dot[1] && !std::strpbrk(dot, "/\\ ") ? dot + 1 : "file";
}

DUET_RESULT decodeWhole(const char* path, std::unique_ptr<DecodedSound>* sound) {
  SF_INFO info{};
  SndfilePtr file;
  if (DUET_RESULT opened = openSoundFile(path, file, info); opened != DUET_OK) return opened;
  QuietStderr quiet;
  const Downmix downmix = downmixFor(info);
  SampleBuffer samples;
  try {
    const sf_count_t reserve = framesWorthReserving(info.frames, fileBytes(path));
    if (DUET_RESULT read = readAllFrames(file.get(), downmix, reserve, samples); read != DUET_OK) return read;
  } catch (const std::bad_alloc&) {  // the scratch of a downmix
    return DUET_ERR_MEMORY;
  }
  if (samples.empty()) return DUET_ERR_FORMAT;
  limitSamples(samples.data(), samples.size());
  const int channels = downmix.soundChannels;
  const SoundFormat format{uint32_t(samples.size() / size_t(channels)), channels, info.samplerate};
  sound->reset(new (std::nothrow) DecodedSound(std::move(samples), format));
  return *sound ? DUET_OK : DUET_ERR_MEMORY;
}

}  // namespace

DUET_RESULT decodeSoundFile(const char* path, std::unique_ptr<DecodedSound>* sound) {
  stampStartup("decode_begin", extensionOf(path));
  const DUET_RESULT decoded = decodeWhole(path, sound);
  stampStartup("decode_end", extensionOf(path));
  return decoded;
}

}  // namespace duet::audio
