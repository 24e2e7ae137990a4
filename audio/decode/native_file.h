// Sound files by their names, as each system spells them: names are UTF-8
// everywhere in the engine; Windows opens files by UTF-16 names (its
// narrow-character calls would read them in the local code page).
#pragma once

#include <sndfile.h>

#include <filesystem>

namespace duet::audio {

// The file system's path for a UTF-8 name.
std::filesystem::path pathFromUtf8(const char* name);

// Whether this process may open the file for reading.
bool mayRead(const std::filesystem::path& file);

// libsndfile's open for the path; nullptr when it cannot.
SNDFILE* openSndfile(const std::filesystem::path& file, int mode, SF_INFO* info);

}  // namespace duet::audio
