// SPDX-License-Identifier: GPL-3.0-or-later
// Level, tone amplitude, pitch and spectrum measured on samples.
#include "support/signal.h"

#include <cmath>
#include <complex>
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

namespace {

void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2 * std::numbers::pi / static_cast<double>(len);
    for (std::size_t i = 0; i < n; i += len) {
      for (std::size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> w = std::polar(1.0, angle * static_cast<double>(k));
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

}  // namespace

double Spectrum::peak(double lo_hz, double hi_hz, double* at_hz) const {
  double best = 0;
  const auto lo = static_cast<std::size_t>(std::ceil(lo_hz / bin_hz));
  for (std::size_t b = lo; b < amplitude.size() && static_cast<double>(b) * bin_hz <= hi_hz; ++b) {
    if (amplitude[b] > best) {
      best = amplitude[b];
      if (at_hz) *at_hz = static_cast<double>(b) * bin_hz;
    }
  }
  return best;
}

Spectrum spectrum(std::span<const float> samples, double rate) {
  std::size_t n = 1;
  while (n * 2 <= samples.size()) n *= 2;
  std::vector<std::complex<double>> a(n);
  double window_sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    const double w = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
    a[i] = w * samples[i];
    window_sum += w;
  }
  fft(a);
  Spectrum s;
  s.bin_hz = rate / static_cast<double>(n);
  s.amplitude.resize(n / 2 + 1);
  for (std::size_t b = 0; b <= n / 2; ++b) s.amplitude[b] = 2 * std::abs(a[b]) / window_sum;
  return s;
}

double db(double ratio) { return 20 * std::log10(ratio); }

}  // namespace testing_support
