// Measures on one channel of a recording. Times are in seconds from the
// start of the file; a window is the half-open sample range [from, to).
#pragma once

#include <cstddef>
#include <vector>

using Samples = std::vector<float>;

struct Window {
    std::size_t from = 0;
    std::size_t to = 0;
    std::size_t size() const { return to > from ? to - from : 0; }
};

struct Band {
    double low = 0;          // Hz; 0 makes it a low-pass
    double high = 0;         // Hz
    double transition = 100; // Hz over which the filter goes from pass to stop
};

// The signal passed through a linear-phase band-pass (a Blackman-windowed
// sinc, delay removed), so that a tone inside the band keeps its level and
// its timing. Only `window` is computed; the rest of the result is zero.
Samples bandPassed(const Samples& x, double rate, const Band& band, Window window);

// Root mean square over the window.
double rms(const Samples& x, Window window);

// The frequency of the strongest component between `low` and `high`: the
// peak of the Hann-windowed spectrum, refined far below one bin, so that a
// steady tone reads to a small fraction of a hertz over a tenth of a second.
double peakFrequency(const Samples& x, double rate, Window window, double low, double high);

// Times at which the level steps up (`rising`) or down by at least
// `minStep` (RMS), judged between the 20 ms before and the 20 ms after each
// instant of the window; each step is reported once, at its steepest point.
std::vector<double> levelSteps(const Samples& x, double rate, bool rising, double minStep, Window window);

// The largest difference between neighbouring samples in the window: the
// size of a click, to compare with what the signal itself does.
double largestStep(const Samples& x, Window window);

// The largest magnitude in the window.
double peak(const Samples& x, Window window);

// The longest run of neighbouring samples in the window whose magnitude is
// at least `level`: with `level` just under full scale, the flat tops that
// clamping an overload to [-1, 1] leaves (a sound itself seldom holds its
// peak for two samples).
std::size_t longestRunAtLeast(const Samples& x, Window window, double level);

// The time just after the last sample whose magnitude exceeds `threshold`,
// or a negative number when there is none.
double lastSound(const Samples& x, double rate, double threshold);

// The time of the first sample in the window whose magnitude exceeds
// `threshold`, or a negative number when there is none.
double firstSound(const Samples& x, double rate, Window window, double threshold);
