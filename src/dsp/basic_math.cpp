// SPDX-License-Identifier: GPL-3.0-or-later
// tan, exp and friends from basic IEEE operations in a fixed order.
#include "dsp/basic_math.h"

#include <cmath>

namespace dsp {

namespace {

// Taylor series, summed from the first term on; 30 terms reach double precision for the
// arguments used here (|x| <= pi/2 for sine and cosine, |x| <= ln 2 / 2 for the exponential).
constexpr int kTerms = 30;

double sin_series(double x) {
  const double x2 = x * x;
  double term = x, sum = x;
  for (int n = 1; n < kTerms; ++n) {
    term = -term * x2 / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

double cos_series(double x) {
  const double x2 = x * x;
  double term = 1, sum = 1;
  for (int n = 1; n < kTerms; ++n) {
    term = -term * x2 / ((2 * n - 1) * (2 * n));
    sum += term;
  }
  return sum;
}

}  // namespace

double tan_basic(double x) { return sin_series(x) / cos_series(x); }

double exp_basic(double x) {
  constexpr double kLn2 = 0.693147180559945309417;
  // ln 2 in two parts, the first with 32 bits, so that k ln 2 is exact enough for any k here.
  constexpr double kLn2High = 6.93147180369123816490e-01;
  constexpr double kLn2Low = 1.90821492927058770002e-10;
  // x = k ln 2 + r with |r| <= ln 2 / 2; 2^k scales exactly.
  const double k = std::floor(x / kLn2 + 0.5);
  const double r = (x - k * kLn2High) - k * kLn2Low;
  double term = 1, sum = 1;
  for (int n = 1; n < kTerms; ++n) {
    term = term * r / n;
    sum += term;
  }
  return std::ldexp(sum, static_cast<int>(k));
}

double gain_of_db(double db) {
  constexpr double kLn10 = 2.30258509299404568402;
  return exp_basic(db * (kLn10 / 20));
}

}  // namespace dsp
