// A recorded (or generated) sound file, held whole in memory as one float
// array per channel, so that every measure can index samples directly.
#pragma once

#include <string>
#include <vector>

struct Recording {
    double rate = 0;
    std::vector<std::vector<float>> channels;

    std::size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
    double seconds() const { return rate > 0 ? frames() / rate : 0; }
    // The sample index of a time, clamped into the file.
    std::size_t index(double seconds) const;
};

// Reads any format libsndfile decodes. Counts frames by reading until the
// decoder runs dry: an MP3 without a LAME header reports an estimate only.
// Returns false (and leaves `error` set) when the file cannot be read.
bool readRecording(const std::string& path, Recording& out, std::string& error);
