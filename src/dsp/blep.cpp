// SPDX-License-Identifier: GPL-3.0-or-later
// The band-limited step table's lookups.
#include "dsp/blep.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "dsp/format.h"

namespace dsp::blep {

namespace {

constexpr int kHalfWidth = kTaps / 2;
constexpr int kSubsteps = 16;  // Simpson intervals per table phase step

// sin(pi x) from its Taylor series after exact range reduction: libm's sin may differ in its
// last bit between hosts, and the table must not.
double sin_pi(double x) {
  double r = x - 2 * std::floor(x / 2 + 0.5);  // [-1, 1)
  if (r > 0.5) r = 1 - r;
  if (r < -0.5) r = -1 - r;
  const double z = std::numbers::pi * r;
  const double z2 = z * z;
  double term = z, sum = z;
  for (int k = 1; k < 14; ++k) {
    term *= -z2 / ((2 * k) * (2 * k + 1));
    sum += term;
  }
  return sum;
}

double bessel_i0(double x) {
  const double q = x * x / 4;
  double term = 1, sum = 1;
  for (int k = 1; k < 60; ++k) {
    term *= q / (k * k);
    sum += term;
  }
  return sum;
}

// The impulse response, unnormalised: windowed sinc, zero outside |x| < kHalfWidth samples.
double kernel(double x) {
  const double c = 2 * kCutoffHz / kSampleRate;
  const double u = x / kHalfWidth;
  if (u <= -1 || u >= 1) return 0;
  const double window = bessel_i0(kKaiserBeta * std::sqrt(1 - u * u));
  const double sinc = x == 0 ? 1 : sin_pi(c * x) / (std::numbers::pi * c * x);
  return sinc * window;
}

}  // namespace

Table design_table() {
  // The step at every point of a grid of spacing 1/kPhases over the kernel's span.
  const int points = kTaps * kPhases + 1;
  const double h = 1.0 / (kPhases * kSubsteps);
  std::vector<double> step(points, 0.0);
  for (int j = 1; j < points; ++j) {
    const double x0 = -kHalfWidth + static_cast<double>(j - 1) / kPhases;
    double area = kernel(x0) + kernel(x0 + kSubsteps * h);
    for (int s = 1; s < kSubsteps; ++s) area += (s % 2 ? 4 : 2) * kernel(x0 + s * h);
    step[j] = step[j - 1] + area * h / 3;
  }
  const double total = step[points - 1];

  Table t{};
  auto value = [&](int j) { return static_cast<std::int32_t>(std::llround(step[j] / total * kScale)); };
  for (int p = 0; p < kPhases; ++p) {
    for (int i = 0; i < kTaps; ++i) {
      // Tap i of phase p sits at x = i - kLead - p / kPhases = -kHalfWidth + j / kPhases.
      const int j = (i + 1) * kPhases - p;
      t.base[p][i] = value(j);
      t.slope[p][i] = static_cast<std::int16_t>(value(j - 1) - t.base[p][i]);
    }
  }
  return t;
}

}  // namespace dsp::blep
