#include "sound_file.h"

#include <stdexcept>

namespace duet::test_support {

void writeSoundFile(const std::string& path, const std::vector<float>& samples, int rate, int channels, int format) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
  const sf_count_t frames = sf_count_t(samples.size() / size_t(channels));
  const bool written = sf_writef_float(file, samples.data(), frames) == frames;
  // An encoder such as MP3's writes its last frames on close, so the close
  // is checked as well as the write.
  const bool closed = sf_close(file) == 0;
  if (!written || !closed) throw std::runtime_error("cannot write the whole of " + path);
}

std::string writeTone(const std::string& path, const Tone& tone, int format) {
  writeSoundFile(path, toneSamples(tone), tone.rate, tone.channels, format);
  return path;
}

}  // namespace duet::test_support
