// Sound files written with libsndfile, so that no binary fixture is kept in
// the tree.
#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

#include "tone.h"

namespace duet::test_support {

// Writes interleaved samples; format is a libsndfile SF_FORMAT_* value.
// Throws std::runtime_error unless the whole file is written and closed.
void writeSoundFile(const std::string& path, const std::vector<float>& samples, int rate, int channels,
                    int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT);

// Writes the tone's samples at its rate and channels; returns path.
std::string writeTone(const std::string& path, const Tone& tone, int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT);

}  // namespace duet::test_support
