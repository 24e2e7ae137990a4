#if defined(_WIN32)
// libsndfile declares its UTF-16 open only when asked, after windows.h.
#include <windows.h>
#define ENABLE_SNDFILE_WINDOWS_PROTOTYPES 1
#include <io.h>
#else
#include <unistd.h>
#endif

#include "decode/native_file.h"

#include <string>

namespace duet::audio {

std::filesystem::path pathFromUtf8(const char* name) {
  const std::string utf8(name);
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

#if defined(_WIN32)
bool mayRead(const std::filesystem::path& file) {
  constexpr int kReadAccess = 4;
  return _waccess(file.c_str(), kReadAccess) == 0;
}
SNDFILE* openSndfile(const std::filesystem::path& file, int mode, SF_INFO* info) {
  return sf_wchar_open(file.c_str(), mode, info);
}
#else
bool mayRead(const std::filesystem::path& file) { return access(file.c_str(), R_OK) == 0; }
SNDFILE* openSndfile(const std::filesystem::path& file, int mode, SF_INFO* info) {
  return sf_open(file.c_str(), mode, info);
}
#endif

}  // namespace duet::audio
