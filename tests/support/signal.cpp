#include "support/signal.h"

#include <cmath>
#include <numbers>

namespace testing_support {

double rms(std::span<const float> samples) {
  if (samples.empty()) return 0;
  double sum = 0;
  for (float s : samples) sum += double{s} * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

double tone_amplitude(std::span<const float> samples, double rate, double hz) {
  const std::size_t n = samples.size();
  if (n < 2) return 0;
  double re = 0, im = 0, window_sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double w =
        0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1));
    const double phase = 2 * std::numbers::pi * hz * static_cast<double>(i) / rate;
    re += w * samples[i] * std::cos(phase);
    im -= w * samples[i] * std::sin(phase);
    window_sum += w;
  }
  return 2 * std::hypot(re, im) / window_sum;
}

double zero_crossing_frequency(std::span<const float> samples, double rate) {
  double first = -1, last = -1;
  std::size_t crossings = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      const double t = static_cast<double>(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return rate * static_cast<double>(crossings - 1) / (last - first);
}

}  // namespace testing_support
