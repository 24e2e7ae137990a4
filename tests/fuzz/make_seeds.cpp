// Writes the decoding fuzzer's seed files into the folder given.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "seed_files.h"

// Takes exactly one folder, creates it with any missing parents because writeSeedFiles needs it to
// exist, and prints each path written; exits with 2 on wrong usage, 1 on an exception.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  try {
    std::filesystem::create_directories(argv[1]);
    for (const std::string& path : duet::fuzz::writeSeedFiles(argv[1])) std::printf("%s\n", path.c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
