// SPDX-License-Identifier: GPL-3.0-or-later
// How a set of figures spreads: its least, quartiles, median and greatest.
#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

namespace testing_support {

struct Quartiles {
  double min = 0, q1 = 0, median = 0, q3 = 0, max = 0;
  double interquartile() const { return q3 - q1; }
};

// Quartiles interpolated linearly between the sorted figures (the p-quantile at position
// p (n - 1)); all zero for no figures.
inline Quartiles quartiles_of(std::vector<double> figures) {
  if (figures.empty()) return {};
  std::sort(figures.begin(), figures.end());
  const auto at = [&figures](double p) {
    const double position = p * static_cast<double>(figures.size() - 1);
    const auto below = static_cast<std::size_t>(position);
    const std::size_t above = std::min(below + 1, figures.size() - 1);
    return figures[below] + (position - static_cast<double>(below)) * (figures[above] - figures[below]);
  };
  return {figures.front(), at(0.25), at(0.5), at(0.75), figures.back()};
}

}  // namespace testing_support
