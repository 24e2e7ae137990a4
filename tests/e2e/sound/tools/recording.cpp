/*
 * Turns a sound file into per-channel float arrays in blocks of 4096 frames, and turns times into
 * positions in those arrays.
 */
#include "recording.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

std::size_t Recording::index(double seconds) const {
    // Rounds to the nearest frame. The negative test comes before the cast because a negative
    // double has no defined unsigned value.
    double i = std::floor(seconds * rate + 0.5);
    if (i < 0) return 0;
    return std::min<std::size_t>(static_cast<std::size_t>(i), frames());
}

bool readRecording(const std::string& path, Recording& out, std::string& error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    out.rate = info.samplerate;
    // Drops whatever an earlier read left in `out`.
    out.channels.assign(info.channels, {});
    std::vector<float> block(4096 * static_cast<std::size_t>(info.channels));
    sf_count_t got;
    while ((got = sf_readf_float(file, block.data(), 4096)) > 0) {
        for (sf_count_t f = 0; f < got; ++f)
            for (int c = 0; c < info.channels; ++c) out.channels[c].push_back(block[f * info.channels + c]);
    }
    sf_close(file);
    return true;
}
