// Measures a recording for the end-to-end sound tests and, when asked,
// checks the figure against an expectation: exit status 0 when every
// checked channel passes, 1 when one fails, 2 when the call is malformed.
//
//   duet_e2e_sound_analyse FILE MEASURE [options]
//
// Measures (one figure per channel unless said otherwise):
//   info       rate, channels, frames and seconds of the file
//   level      RMS over the window (in the band, when given)
//   freq       frequency of the strongest component inside --band
//   maxstep    largest difference between neighbouring samples
//   peak       largest magnitude
//   flattop    longest run of neighbouring samples at full scale (magnitude
//              0.999 or more): what clamping an overload to [-1, 1] leaves
//   lastsound  time just after the last sample above --threshold (or -1)
//   firstsound time of the window's first sample above --threshold (or -1)
//   rises      times in the window where the level steps up by at least
//              --min (one per line)
//   falls      the same for steps down
// Options:
//   --ch N|all  channel (default all; rises and falls take one, default 0)
//   --from T --to T   window in seconds (default the whole file)
//   --band LO HI [--tw HZ]  band-pass first (transition width, default 100)
//   --min STEP  the RMS step that rises and falls look for
//   --threshold X  for lastsound and firstsound (default 0.001)
// Checks:
//   --expect V --tol R  within the relative tolerance R of V
//   --at-most V, --at-least V
#include "recording.h"
#include "signal_measures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Request {
    std::string file, measure;
    std::optional<int> channel;
    double from = 0, to = -1;
    std::optional<Band> band;
    double minStep = 0, threshold = 0.001;
    std::optional<double> expect, atMost, atLeast;
    double tolerance = 0;
};

[[noreturn]] void usage(const std::string& why) {
    std::fprintf(stderr,
                 "duet_e2e_sound_analyse: %s\n"
                 "usage: duet_e2e_sound_analyse FILE MEASURE [--ch N|all] [--from T] [--to T]\n"
                 "       [--band LO HI] [--tw HZ] [--min STEP] [--threshold X]\n"
                 "       [--expect V --tol R] [--at-most V] [--at-least V]\n",
                 why.c_str());
    std::exit(2);
}

double number(int argc, char** argv, int& i) {
    if (++i >= argc) usage(std::string("missing value after ") + argv[i - 1]);
    char* end = nullptr;
    double value = std::strtod(argv[i], &end);
    if (end == argv[i] || *end) usage(std::string("not a number: ") + argv[i]);
    return value;
}

Request parse(int argc, char** argv) {
    if (argc < 3) usage("missing FILE or MEASURE");
    Request r;
    r.file = argv[1];
    r.measure = argv[2];
    for (int i = 3; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--ch" && i + 1 < argc && std::string(argv[i + 1]) == "all") ++i, r.channel.reset();
        else if (option == "--ch") r.channel = static_cast<int>(number(argc, argv, i));
        else if (option == "--from") r.from = number(argc, argv, i);
        else if (option == "--to") r.to = number(argc, argv, i);
        else if (option == "--band") {
            Band band;
            band.low = number(argc, argv, i);
            band.high = number(argc, argv, i);
            if (r.band) band.transition = r.band->transition;
            r.band = band;
        } else if (option == "--tw") {
            if (!r.band) r.band = Band{};
            r.band->transition = number(argc, argv, i);
        } else if (option == "--min") r.minStep = number(argc, argv, i);
        else if (option == "--threshold") r.threshold = number(argc, argv, i);
        else if (option == "--expect") r.expect = number(argc, argv, i);
        else if (option == "--tol") r.tolerance = number(argc, argv, i);
        else if (option == "--at-most") r.atMost = number(argc, argv, i);
        else if (option == "--at-least") r.atLeast = number(argc, argv, i);
        else usage("unknown option " + option);
    }
    if (r.band && r.band->high <= r.band->low) usage("--band needs LO < HI");
    if (r.band && r.band->high == 0) usage("--tw needs --band");
    return r;
}

// Whether the figure meets every check asked for; prints the verdict.
bool judged(const Request& r, double value) {
    bool ok = true;
    std::string verdict;
    char text[160];
    if (r.expect) {
        double off = std::fabs(value - *r.expect) / std::fabs(*r.expect);
        ok = ok && off <= r.tolerance;
        std::snprintf(text, sizeof text, " expected %.6g ± %.3g%% (off by %.3g%%)", *r.expect, 100 * r.tolerance,
                      100 * off);
        verdict += text;
    }
    if (r.atMost) {
        ok = ok && value <= *r.atMost;
        std::snprintf(text, sizeof text, " at most %.6g", *r.atMost);
        verdict += text;
    }
    if (r.atLeast) {
        ok = ok && value >= *r.atLeast;
        std::snprintf(text, sizeof text, " at least %.6g", *r.atLeast);
        verdict += text;
    }
    std::printf("%s%s\n", verdict.c_str(), verdict.empty() ? "" : ok ? ": ok" : ": FAIL");
    return ok;
}

double measured(const Request& r, const Recording& rec, const Samples& raw, Window window) {
    if (r.measure == "freq") {
        // The band only bounds the search: the spectral peak needs no filter.
        if (!r.band) usage("freq needs --band LO HI to search in");
        return peakFrequency(raw, rec.rate, window, r.band->low, r.band->high);
    }
    Samples filtered;
    const Samples& x = r.band ? (filtered = bandPassed(raw, rec.rate, *r.band, window)) : raw;
    if (r.measure == "level") return rms(x, window);
    if (r.measure == "maxstep") return largestStep(x, window);
    if (r.measure == "peak") return peak(x, window);
    if (r.measure == "flattop") return double(longestRunAtLeast(x, window, 0.999));
    if (r.measure == "lastsound") return lastSound(x, rec.rate, r.threshold);
    if (r.measure == "firstsound") return firstSound(x, rec.rate, window, r.threshold);
    usage("unknown measure " + r.measure);
}

int listSteps(const Request& r, const Recording& rec, int channel, Window window) {
    if (r.minStep <= 0) usage(r.measure + " needs --min STEP");
    const Samples& raw = rec.channels[channel];
    Samples filtered;
    // The steps are judged over 20 ms on either side of each instant.
    std::size_t margin = rec.index(0.025);
    Window around{window.from > margin ? window.from - margin : 0, std::min(window.to + margin, raw.size())};
    if (r.band) filtered = bandPassed(raw, rec.rate, *r.band, around);
    for (double t : levelSteps(r.band ? filtered : raw, rec.rate, r.measure == "rises", r.minStep, window))
        std::printf("%.4f\n", t);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Request r = parse(argc, argv);
    Recording rec;
    std::string error;
    if (!readRecording(r.file, rec, error)) {
        std::fprintf(stderr, "duet_e2e_sound_analyse: %s\n", error.c_str());
        return 2;
    }
    if (r.measure == "info") {
        std::printf("rate %g channels %zu frames %zu seconds %.6f\n", rec.rate, rec.channels.size(), rec.frames(),
                    rec.seconds());
        return 0;
    }
    if (r.channel && (*r.channel < 0 || *r.channel >= static_cast<int>(rec.channels.size()))) usage("no such channel");
    Window window{rec.index(r.from), r.to < 0 ? rec.frames() : rec.index(r.to)};
    if (r.measure == "rises" || r.measure == "falls") return listSteps(r, rec, r.channel.value_or(0), window);
    bool allOk = true;
    for (int c = 0; c < static_cast<int>(rec.channels.size()); ++c) {
        if (r.channel && c != *r.channel) continue;
        double value = measured(r, rec, rec.channels[c], window);
        std::printf("%s ch%d [%.3f, %.3f] s = %.6g", r.measure.c_str(), c, window.from / rec.rate, window.to / rec.rate,
                    value);
        allOk = judged(r, value) && allOk;
    }
    return allOk ? 0 : 1;
}
