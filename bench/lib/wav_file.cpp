/*
 * Reserves a unique file name with mkstemp, then has libsndfile write the samples under it.
 */
#include "wav_file.h"

#include <sndfile.h>
#include <unistd.h>

#include <cstdlib>

namespace bench {

std::string writeTemporaryWav(const std::vector<float> &samples, int channels, int rate) {
  const char *folder = std::getenv("TMPDIR");
  std::string path = std::string(folder && *folder ? folder : "/tmp") + "/duet-bench-XXXXXX";
  // mkstemp replaces the X's in place, so `path` now holds the real name.
  int descriptor = mkstemp(path.data());
  if (descriptor < 0) return "";
  close(descriptor);
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return "";
  sf_count_t frames = sf_count_t(samples.size()) / channels;
  bool written = sf_writef_float(file, samples.data(), frames) == frames;
  sf_close(file);
  // A short write removes the file, since the caller gets no path to remove it by.
  if (!written) unlink(path.c_str());
  return written ? path : "";
}

}  // namespace bench
