#if defined(_WIN32)
#include <windows.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "decode/native_file.h"

#include <algorithm>
#include <cstdio>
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

// ---- libsndfile reading a file handle of ours --------------------------------
// Its descriptor open (sf_open_fd) would take a C runtime descriptor and
// close the handle under it, leaving the runtime's descriptor behind, open
// on a handle that is gone: so it reads through these calls instead, and
// the handle stays ours to close.

namespace {

HANDLE handleOf(void* user) { return static_cast<HANDLE>(user); }

sf_count_t seekIn(sf_count_t offset, int whence, void* user) {
  LARGE_INTEGER to, at;
  to.QuadPart = offset;
  const DWORD from = whence == SEEK_SET ? FILE_BEGIN : whence == SEEK_CUR ? FILE_CURRENT : FILE_END;
  return SetFilePointerEx(handleOf(user), to, &at, from) ? at.QuadPart : -1;
}

sf_count_t tellIn(void* user) { return seekIn(0, SEEK_CUR, user); }

sf_count_t lengthOf(void* user) {
  LARGE_INTEGER size;
  return GetFileSizeEx(handleOf(user), &size) ? size.QuadPart : -1;
}

sf_count_t readFrom(void* buffer, sf_count_t count, void* user) {
  sf_count_t done = 0;
  while (done < count) {
    const DWORD ask = DWORD(std::min<sf_count_t>(count - done, 1 << 30));
    DWORD got = 0;
    if (!ReadFile(handleOf(user), static_cast<char*>(buffer) + done, ask, &got, nullptr) || got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace

void SndfileCloser::operator()(SNDFILE* file) const {
  sf_close(file);
  if (systemFile) CloseHandle(handleOf(systemFile));
}

SndfilePtr openSndfile(const std::filesystem::path& file, SF_INFO* info) {
  const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  SF_VIRTUAL_IO calls = {lengthOf, seekIn, readFrom, nullptr, tellIn};
  SNDFILE* opened = sf_open_virtual(&calls, SFM_READ, info, handle);
  if (!opened) {
    CloseHandle(handle);
    return nullptr;
  }
  return SndfilePtr(opened, SndfileCloser{handle});
}

#else

bool mayRead(const std::filesystem::path& file) { return access(file.c_str(), R_OK) == 0; }

void SndfileCloser::operator()(SNDFILE* file) const { sf_close(file); }

// libsndfile takes the descriptor over: it closes it when the open fails,
// and at sf_close.
SndfilePtr openSndfile(const std::filesystem::path& file, SF_INFO* info) {
  const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  return SndfilePtr(sf_open_fd(descriptor, SFM_READ, info, SF_TRUE));
}

#endif

}  // namespace duet::audio
