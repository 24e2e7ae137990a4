#include "shared/startup_stamps.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace duet::audio {
namespace {

std::mutex stampLock;

// Opened at the first stamp and kept to the process's end; null when no
// file is asked for.
std::FILE* stampsFile() {
  static std::FILE* const file = [] {
    const char* path = std::getenv("DUET_STARTUP_STAMPS");
    return path && *path ? std::fopen(path, "a") : nullptr;
  }();
  return file;
}

}  // namespace

void stampStartup(const char* stage, const char* detail) {
  using Seconds = std::chrono::duration<double>;
  const double at = Seconds(std::chrono::steady_clock::now().time_since_epoch()).count();
  std::FILE* file = stampsFile();
  if (!file) return;
  std::lock_guard<std::mutex> held(stampLock);
  std::fprintf(file, detail ? "%s.%s %.6f\n" : "%s%s %.6f\n", stage, detail ? detail : "", at);
  std::fflush(file);
}

}  // namespace duet::audio
