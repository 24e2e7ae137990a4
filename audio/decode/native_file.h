// Sound files by their names, as each system spells them: names are UTF-8
// everywhere in the engine; Windows opens files by UTF-16 names (its
// narrow-character calls would read them in the local code page).
#pragma once

#include <sndfile.h>

#include <filesystem>
#include <memory>

namespace duet::audio {

// The file system's path for a UTF-8 name.
std::filesystem::path pathFromUtf8(const char* name);

// Whether this process may open the file for reading.
bool mayRead(const std::filesystem::path& file);

// Closes libsndfile's handle, then the system's file it reads from where
// that file is ours to close (on Windows, see openSndfile).
struct SndfileCloser {
  void* systemFile = nullptr;
  void operator()(SNDFILE* file) const;
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

// The file opened for reading and handed to libsndfile, which reads its
// header; null when either cannot. The system opens the file, not
// libsndfile, which refuses names of 1024 bytes or more: any name the
// system can open works, however deep its folder.
SndfilePtr openSndfile(const std::filesystem::path& file, SF_INFO* info);

}  // namespace duet::audio
