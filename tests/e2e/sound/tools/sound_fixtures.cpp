// Writes the test data folder's two samples: signals whose level, pitch and
// length are known exactly, under the names the program loads.
//
//   duet_e2e_sound_fixtures DATA_DIR      the two samples
//   duet_e2e_sound_fixtures --surround DATA_DIR
//                                         the left sample as 5.1 instead
//   duet_e2e_sound_fixtures --describe    their figures, as shell assignments
//
// The left sample as 5.1 (WAV, channels L R C LFE Ls Rs): the same tone in
// the centre and the left surround channel, the others silent but for a
// 60 Hz tone in the LFE channel. Mixed down, the left side holds the tone
// at 2 × 0.707 of its level, the right side at 0.707, and no 60 Hz.
//
// Left (WAV, looped by the program): a 440 Hz sine with a 25 ms mark at
// 880 Hz at its very start, 0.5 s long. Every segment holds whole cycles
// and starts at phase 0, so the loop wraps without a seam, and the mark
// shows where each pass of the sample begins.
//
// Right (MP3, overlapping voices): a linear sweep from 1500 Hz to 3000 Hz,
// 0.6 s long, ending abruptly. Voices started a quarter second apart sit
// hundreds of hertz apart at every instant, so their powers add; copies of
// one steady tone would interfere and their sum would depend on phase.
// The sweep stays clear of the left sample's band, so each half can be
// measured while the other sounds.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const double pi = 3.14159265358979323846;
const int rate = 48000;

const char* leftName = "334021__tovarine__holding-a-glass-bottle.wav";
const double leftFrequency = 440, leftMarkFrequency = 880, leftAmplitude = 0.4;
const int leftFrames = 24000, leftMarkFrames = 1200; // 220 and 22 whole cycles

const char* rightName = "334027__brindlecot__baby-alligator-calling-for-mom.mp3";
const double rightFrom = 1500, rightTo = 3000, rightAmplitude = 0.3;
const int rightFrames = 28800;

std::vector<float> leftSample() {
    std::vector<float> mono(leftFrames);
    for (int i = 0; i < leftFrames; ++i) {
        double f = i < leftMarkFrames ? leftMarkFrequency : leftFrequency;
        int start = i < leftMarkFrames ? 0 : leftMarkFrames;
        mono[i] = static_cast<float>(leftAmplitude * std::sin(2 * pi * f * (i - start) / rate));
    }
    return mono;
}

std::vector<float> rightSample() {
    std::vector<float> mono(rightFrames);
    double sweep = (rightTo - rightFrom) / (static_cast<double>(rightFrames) / rate); // Hz per second
    for (int i = 0; i < rightFrames; ++i) {
        double t = static_cast<double>(i) / rate;
        mono[i] = static_cast<float>(rightAmplitude * std::sin(2 * pi * (rightFrom * t + sweep * t * t / 2)));
    }
    return mono;
}

const int surroundChannels = 6, centre = 2, lfe = 3, leftSurround = 4;
const double lfeFrequency = 60, lfeAmplitude = 0.4; // 30 whole cycles in the sample
const double surroundLeftGain = 2 / std::sqrt(2.0), surroundRightGain = 1 / std::sqrt(2.0);

bool writeSurround(const std::string& path, const std::vector<float>& mono) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = surroundChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "duet_e2e_sound_fixtures: cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    std::vector<float> frames(mono.size() * surroundChannels, 0.0f);
    for (size_t i = 0; i < mono.size(); ++i) {
        float* frame = &frames[i * surroundChannels];
        frame[centre] = frame[leftSurround] = mono[i];
        frame[lfe] = static_cast<float>(lfeAmplitude * std::sin(2 * pi * lfeFrequency * double(i) / rate));
    }
    sf_count_t written = sf_writef_float(file, frames.data(), static_cast<sf_count_t>(mono.size()));
    sf_close(file);
    return written == static_cast<sf_count_t>(mono.size());
}

bool writeStereo(const std::string& path, int format, const std::vector<float>& mono) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "duet_e2e_sound_fixtures: cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
        // Best quality, constant rate: the decoded level then stays within
        // a small fraction of a percent of the written one.
        double quality = 0.0;
        int mode = SF_BITRATE_MODE_CONSTANT;
        sf_command(file, SFC_SET_COMPRESSION_LEVEL, &quality, sizeof quality);
        sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    }
    std::vector<float> frames;
    for (float s : mono) frames.insert(frames.end(), {s, s});
    sf_count_t written = sf_writef_float(file, frames.data(), static_cast<sf_count_t>(mono.size()));
    sf_close(file);
    return written == static_cast<sf_count_t>(mono.size());
}

void describe() {
    std::printf("RATE=%d\n", rate);
    std::printf("LEFT_FILE=%s\nLEFT_FREQ=%g\nLEFT_MARK_FREQ=%g\nLEFT_MARK_SECONDS=%g\n", leftName, leftFrequency,
                leftMarkFrequency, static_cast<double>(leftMarkFrames) / rate);
    std::printf("LEFT_SECONDS=%g\nLEFT_AMPLITUDE=%g\nLEFT_RMS=%.6f\n", static_cast<double>(leftFrames) / rate,
                leftAmplitude, leftAmplitude / std::sqrt(2.0));
    std::printf("RIGHT_FILE=%s\nRIGHT_FROM=%g\nRIGHT_TO=%g\n", rightName, rightFrom, rightTo);
    std::printf("RIGHT_SECONDS=%g\nRIGHT_RMS=%.6f\n", static_cast<double>(rightFrames) / rate,
                rightAmplitude / std::sqrt(2.0));
    std::printf("SURROUND_LEFT_GAIN=%.6f\nSURROUND_RIGHT_GAIN=%.6f\nSURROUND_LFE_FREQ=%g\n", surroundLeftGain,
                surroundRightGain, lfeFrequency);
}

} // namespace

int main(int argc, char** argv) {
    std::string arg = argc == 2 ? argv[1] : "";
    if (argc == 3 && std::string(argv[1]) == "--surround")
        return writeSurround(std::string(argv[2]) + "/" + leftName, leftSample()) ? 0 : 1;
    if (arg.empty()) {
        std::fprintf(stderr, "usage: duet_e2e_sound_fixtures DATA_DIR | --surround DATA_DIR | --describe\n");
        return 2;
    }
    if (arg == "--describe") {
        describe();
        return 0;
    }
    bool ok = writeStereo(arg + "/" + leftName, SF_FORMAT_WAV | SF_FORMAT_PCM_16, leftSample());
    ok = writeStereo(arg + "/" + rightName, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, rightSample()) && ok;
    return ok ? 0 : 1;
}
