// SPDX-License-Identifier: GPL-3.0-or-later
// Biquad filters and their design from analog sections.
#pragma once
#include <span>
#include <vector>

// Filters as cascades of biquads, designed from analog sections by the bilinear transform.
namespace dsp {

// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

// One analog section of a design. Second-order sections have a corner (the undamped
// natural frequency) and a Q; first-order ones only a corner.
struct Section {
  enum class Kind { high_pass2, low_pass2, high_pass1, low_pass1 };
  Kind kind;
  double corner_hz;
  double q = 0;  // second order only
};

// The bilinear transform of the sections at `rate_hz`, each prewarped at its own corner, so
// that the digital response at any f is the analog one at (rate / pi) tan(pi f / rate):
// exact at the corners. Each second-order section is a biquad; first-order ones are paired
// into biquads in their order, the last one alone if their number is odd. Coefficients
// come from basic IEEE operations only: the same bits on every host.
std::vector<Biquad> biquads_of(std::span<const Section> sections, double rate_hz);

}  // namespace dsp
