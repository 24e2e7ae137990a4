// How much memory the samples take once decoded to float: what the program's
// peak memory should exceed the bare window's by. Counts the frames by
// reading to the end, since an MP3 without a length header only estimates.
//
//   bench_decoded_size --name duet FILE...    prints "<name>.decoded_kib N"
#include <sndfile.h>

#include <cstdio>
#include <string>
#include <vector>

#include "figures.h"

namespace {

// Decoded float bytes of one file, or -1 when it cannot be read.
long long decodedBytes(const char *path) {
  SF_INFO info{};
  SNDFILE *file = sf_open(path, SFM_READ, &info);
  if (!file) return -1;
  std::vector<float> chunk(4096 * size_t(info.channels));
  long long frames = 0;
  for (sf_count_t read; (read = sf_readf_float(file, chunk.data(), 4096)) > 0;) frames += read;
  sf_close(file);
  return frames * info.channels * static_cast<long long>(sizeof(float));
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4 || std::string(argv[1]) != "--name") {
    std::fprintf(stderr, "usage: %s --name NAME FILE...\n", argv[0]);
    return 2;
  }
  long long total = 0;
  for (int i = 3; i < argc; ++i) {
    long long bytes = decodedBytes(argv[i]);
    if (bytes < 0) {
      std::fprintf(stderr, "%s: cannot decode\n", argv[i]);
      return 1;
    }
    total += bytes;
  }
  bench::printFigure(argv[2], "decoded_kib", double(total) / 1024.0);
  return 0;
}
