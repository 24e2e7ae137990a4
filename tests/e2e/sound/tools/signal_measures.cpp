/*
 * Measures level, pitch, steps and silence on one channel, working on plain sample arrays and
 * keeping no state between calls. The spectrum search weights its window once, then evaluates
 * single frequencies on it, first over a coarse grid and then inside a shrinking bracket. The step
 * search builds running sums of squares so that each RMS level costs two lookups, then thins its
 * candidates to one per step. Apart from the first-sound search, the functions taking a window
 * index straight from it, so it must lie within the samples.
 */
#include "signal_measures.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

const double pi = 3.14159265358979323846;

// The value at 0 is the limit, which the division cannot give.
double sinc(double x) {
    return x == 0 ? 1 : std::sin(pi * x) / (pi * x);
}

std::vector<double> bandPassKernel(double rate, const Band& band) {
    // A Blackman window narrows a sinc's edge to about 5.5 rate / length.
    std::size_t half = static_cast<std::size_t>(std::ceil(5.5 * rate / band.transition / 2));
    // An odd length puts the centre on a whole sample, so the delay can be removed exactly. At
    // 48000 Hz with a 100 Hz transition, half is 1320 and the length 2641.
    std::size_t length = 2 * half + 1;
    std::vector<double> kernel(length);
    double lo = band.low / rate, hi = band.high / rate;
    for (std::size_t n = 0; n < length; ++n) {
        double m = static_cast<double>(n) - static_cast<double>(half);
        // A band-pass is the low-pass at `hi` minus the low-pass at `lo`; when `lo` is 0 nothing
        // is subtracted.
        double ideal = 2 * hi * sinc(2 * hi * m) - (lo > 0 ? 2 * lo * sinc(2 * lo * m) : 0);
        double phase = 2 * pi * n / (length - 1);
        kernel[n] = ideal * (0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2 * phase));
    }
    // Unity gain at the band's centre, so a tone there reads at its level.
    double centre = lo > 0 ? (lo + hi) / 2 : 0;
    // Sums the kernel's response at the centre frequency. Its magnitude is what counts, since the
    // kernel's offset from index 0 only turns the phase.
    std::complex<double> gain = 0;
    for (std::size_t n = 0; n < length; ++n)
        gain += kernel[n] * std::polar(1.0, -2 * pi * centre * static_cast<double>(n));
    for (double& k : kernel) k /= std::abs(gain);
    return kernel;
}

// The window's samples weighted by a Hann window: what every frequency of a
// spectrum search multiplies, computed once for all of them.
std::vector<double> hannWeighted(const Samples& x, Window window) {
    std::size_t n = window.size();
    std::vector<double> weighted(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Needs at least two samples, or n - 1 is zero; peakFrequency turns short windows away
        // first.
        double hann = 0.5 - 0.5 * std::cos(2 * pi * i / (n - 1));
        weighted[i] = hann * x[window.from + i];
    }
    return weighted;
}

// One Fourier term at any frequency, not only at whole bins, which is what lets the search refine
// between them.
double spectrumMagnitude(const std::vector<double>& weighted, double cyclesPerSample) {
    std::complex<double> sum = 0, turn = std::polar(1.0, -2 * pi * cyclesPerSample), phasor = 1;
    for (std::size_t i = 0; i < weighted.size(); ++i) {
        sum += weighted[i] * phasor;
        phasor *= turn;
        if (i % 1024 == 0) phasor /= std::abs(phasor); // keep the rotation exact
    }
    return std::abs(sum);
}

// Entry i holds the sum of the first i squares, so the range [from, to) sums to prefix[to] -
// prefix[from].
std::vector<double> squaresPrefix(const Samples& x) {
    std::vector<double> prefix(x.size() + 1, 0);
    for (std::size_t i = 0; i < x.size(); ++i) prefix[i + 1] = prefix[i] + double(x[i]) * x[i];
    return prefix;
}

} // namespace

Samples bandPassed(const Samples& x, double rate, const Band& band, Window window) {
    std::vector<double> kernel = bandPassKernel(rate, band);
    long half = static_cast<long>(kernel.size() / 2), size = static_cast<long>(x.size());
    Samples out(x.size(), 0.0f);
    for (long i = static_cast<long>(window.from); i < static_cast<long>(window.to); ++i) {
        double acc = 0;
        // Clips the kernel to samples that exist, so those beyond the file count as zero and the
        // level sags near its ends.
        long first = std::max(0L, half - i), last = std::min<long>(kernel.size(), size - i + half);
        for (long k = first; k < last; ++k) acc += kernel[k] * x[i + k - half];
        out[i] = static_cast<float>(acc);
    }
    return out;
}

double rms(const Samples& x, Window window) {
    if (window.size() == 0) return 0;
    double sum = 0;
    for (std::size_t i = window.from; i < window.to; ++i) sum += double(x[i]) * x[i];
    return std::sqrt(sum / window.size());
}

double peakFrequency(const Samples& x, double rate, Window window, double low, double high) {
    if (window.size() < 16) return 0;
    std::vector<double> weighted = hannWeighted(x, window);
    // For 4800 samples at 48000 Hz a bin is 10 Hz wide and the step 2.5 Hz.
    double step = 0.25 / window.size(); // a quarter of a bin, in cycles per sample
    // Starting below zero lets even silence pick a frequency, close to `low`, so the result alone
    // does not prove a tone is there.
    double best = low / rate, bestMagnitude = -1;
    for (double f = low / rate; f <= high / rate; f += step) {
        double m = spectrumMagnitude(weighted, f);
        if (m > bestMagnitude) bestMagnitude = m, best = f;
    }
    // Golden-section search: the Hann main lobe is smooth and single-peaked.
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    double a = best - step, b = best + step;
    // Each pass keeps about 0.618 of the bracket: 5 Hz shrinks below 0.0001 Hz in 23 passes.
    while ((b - a) * rate > 1e-4) {
        double c = b - ratio * (b - a), d = a + ratio * (b - a);
        if (spectrumMagnitude(weighted, c) > spectrumMagnitude(weighted, d)) b = d;
        else a = c;
    }
    return (a + b) / 2 * rate;
}

std::vector<double> levelSteps(const Samples& x, double rate, bool rising, double minStep, Window window) {
    std::vector<double> prefix = squaresPrefix(x);
    auto level = [&](long from, long to) { return std::sqrt((prefix[to] - prefix[from]) / (to - from)); };
    // At 48000 Hz the span is 960 samples and the hop 12.
    long span = std::lround(0.020 * rate), hop = std::lround(0.00025 * rate);
    long reach = span, size = static_cast<long>(x.size());
    std::vector<std::pair<double, long>> candidates; // (step, sample)
    // Both stretches must fit in the file, so one shorter than 40 ms yields no steps.
    long first = std::max(reach, static_cast<long>(window.from));
    long last = std::min(size - reach, static_cast<long>(window.to));
    for (long i = first; i <= last; i += hop) {
        double step = level(i, i + reach) - level(i - reach, i);
        if (!rising) step = -step;
        if (step >= minStep) candidates.push_back({step, i});
    }
    // Largest first: one edge raises many neighbouring candidates, and the strongest must claim
    // its place before the weaker ones are tested against it.
    std::sort(candidates.rbegin(), candidates.rend());
    std::vector<long> chosen;
    // Two real steps closer than this, 2880 samples at 48000 Hz, come out as the stronger one
    // alone.
    long apart = std::lround(0.060 * rate);
    for (const auto& [step, at] : candidates)
        if (std::none_of(chosen.begin(), chosen.end(), [&](long c) { return std::labs(c - at) < apart; }))
            chosen.push_back(at);
    std::sort(chosen.begin(), chosen.end());
    std::vector<double> times;
    for (long at : chosen) times.push_back(at / rate);
    return times;
}

double largestStep(const Samples& x, Window window) {
    double largest = 0;
    // Sample 0 has no predecessor. A later window start is compared with the sample just before
    // the window.
    for (std::size_t i = std::max<std::size_t>(window.from, 1); i < window.to; ++i)
        largest = std::max(largest, std::fabs(double(x[i]) - x[i - 1]));
    return largest;
}

double peak(const Samples& x, Window window) {
    double largest = 0;
    for (std::size_t i = window.from; i < window.to; ++i) largest = std::max(largest, double(std::fabs(x[i])));
    return largest;
}

std::size_t longestRunAtLeast(const Samples& x, Window window, double level) {
    std::size_t run = 0, longest = 0;
    for (std::size_t i = window.from; i < window.to; ++i) {
        run = std::fabs(x[i]) >= level ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

double lastSound(const Samples& x, double rate, double threshold) {
    // Testing before decrementing lets the unsigned index reach 0 without wrapping.
    for (std::size_t i = x.size(); i-- > 0;)
        if (std::fabs(x[i]) > threshold) return (i + 1) / rate;
    return -1;
}

double firstSound(const Samples& x, double rate, Window window, double threshold) {
    for (std::size_t i = window.from; i < window.to && i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold) return i / rate;
    return -1;
}
