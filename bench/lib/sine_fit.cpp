#include "sine_fit.h"

#include <cmath>

namespace bench {

SineFit fitSine(const std::vector<float> &signal, double rate, double frequencyHz) {
  // Normal equations of signal ~ a*sin + b*cos, solved in double precision.
  double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0, yy = 0;
  const double step = 2.0 * M_PI * frequencyHz / rate;
  for (size_t i = 0; i < signal.size(); ++i) {
    double s = std::sin(step * double(i)), c = std::cos(step * double(i)), y = signal[i];
    ss += s * s, cc += c * c, sc += s * c, ys += y * s, yc += y * c, yy += y * y;
  }
  double det = ss * cc - sc * sc;
  double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
  double fitted = a * ys + b * yc;  // power of the projection, summed
  double residual = std::max(yy - fitted, 1e-30);
  return {frequencyHz, std::hypot(a, b), 10.0 * std::log10(fitted / residual)};
}

SineFit fitBestSine(const std::vector<float> &signal, double rate, double nearHz, double searchHz) {
  // Golden-section search for the frequency with the least residual; the SNR
  // is unimodal this close to the true pitch.
  const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
  double low = nearHz - searchHz, high = nearHz + searchHz;
  for (int step = 0; step < 60 && high - low > 1e-7; ++step) {
    double left = high - golden * (high - low), right = low + golden * (high - low);
    if (fitSine(signal, rate, left).snrDb > fitSine(signal, rate, right).snrDb)
      high = right;
    else
      low = left;
  }
  return fitSine(signal, rate, (low + high) / 2.0);
}

std::vector<float> stereoChannel(const std::vector<float> &interleaved, long first, long frames, int channel) {
  std::vector<float> out;
  out.reserve(size_t(frames));
  for (long i = first; i < first + frames && 2 * i + channel < long(interleaved.size()); ++i)
    out.push_back(interleaved[size_t(2 * i + channel)]);
  return out;
}

}  // namespace bench
