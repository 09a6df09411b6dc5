// SPDX-License-Identifier: GPL-3.0-or-later
// Biquad design by the bilinear transform, and cascades run over samples.
#include "dsp/biquad.h"

#include <numbers>
#include <optional>

#include "dsp/basic_math.h"

namespace dsp {

namespace {

using Kind = Section::Kind;

// b0 + b1 z^-1 over 1 + a1 z^-1.
struct FirstOrder {
  double b0, b1, a1;
};

Biquad second_order(const Section& s, double k) {
  const double k2 = k * k;
  const double norm = 1 / (1 + k / s.q + k2);
  Biquad b;
  b.b0 = s.kind == Kind::low_pass2 ? k2 * norm : norm;
  b.b1 = s.kind == Kind::low_pass2 ? 2 * b.b0 : -2 * b.b0;
  b.b2 = b.b0;
  b.a1 = 2 * (k2 - 1) * norm;
  b.a2 = (1 - k / s.q + k2) * norm;
  return b;
}

FirstOrder first_order(const Section& s, double k) {
  const double norm = 1 / (1 + k);
  if (s.kind == Kind::low_pass1) return {k * norm, k * norm, (k - 1) * norm};
  return {norm, -norm, (k - 1) * norm};
}

Biquad product(const FirstOrder& f, const FirstOrder& g) {
  return {f.b0 * g.b0, f.b0 * g.b1 + f.b1 * g.b0, f.b1 * g.b1, f.a1 + g.a1, f.a1 * g.a1};
}

}  // namespace

std::vector<Biquad> biquads_of(std::span<const Section> sections, double rate_hz) {
  std::vector<Biquad> out;
  std::optional<FirstOrder> unpaired;
  for (const Section& s : sections) {
    const double k = tan_basic(std::numbers::pi * s.corner_hz / rate_hz);
    if (s.kind == Kind::high_pass2 || s.kind == Kind::low_pass2) {
      out.push_back(second_order(s, k));
    } else if (unpaired) {
      out.push_back(product(*unpaired, first_order(s, k)));
      unpaired.reset();
    } else {
      unpaired = first_order(s, k);
    }
  }
  if (unpaired) out.push_back({unpaired->b0, unpaired->b1, 0, unpaired->a1, 0});
  return out;
}

}  // namespace dsp
