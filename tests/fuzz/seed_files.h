// Small, valid sound files for the fuzzer to start from: WAV in the sample
// formats the engine reads, and MP3, mono and stereo, at several rates.
#pragma once

#include <string>
#include <vector>

namespace duet::fuzz {

// Writes the seeds into folder (which must exist); returns their paths.
std::vector<std::string> writeSeedFiles(const std::string& folder);

}  // namespace duet::fuzz
