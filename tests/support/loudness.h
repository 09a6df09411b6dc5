// SPDX-License-Identifier: GPL-3.0-or-later
// Loudness of 48 kHz mono samples as ITU-R BS.1770-4 defines it: K-weighted mean squares
// over gated 400 ms blocks, in LUFS.
#pragma once
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

namespace testing_support {

namespace k_weighting {

// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct Stage {
  double b0, b1, b2, a1, a2;
};

// The standard's two stages at 48 kHz: the head's high shelf (+4 dB above about 2 kHz) and
// the revised low-frequency B curve (a high-pass at about 38 Hz).
inline constexpr Stage kStages[] = {
    {1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585},
    {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621},
};
inline constexpr double kRateHz = 48'000;

// The filter's power gain at `hz`, in dB, from its transfer function.
inline double gain_db(double hz) {
  const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * hz / kRateHz);
  std::complex<double> h = 1;
  for (const Stage& s : kStages) h *= (s.b0 + z1 * (s.b1 + z1 * s.b2)) / (1.0 + z1 * (s.a1 + z1 * s.a2));
  return 10 * std::log10(std::norm(h));
}

// The samples through both stages, in double, from rest.
inline std::vector<double> weighted(std::span<const float> samples) {
  std::vector<double> out(samples.begin(), samples.end());
  for (const Stage& s : kStages) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : out) {
      const double y = s.b0 * v + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
      x2 = x1, x1 = v, y2 = y1, y1 = y;
      v = y;
    }
  }
  return out;
}

}  // namespace k_weighting

// The loudness of a K-weighted mean square z: -0.691 + 10 log10 z, the constant making a
// 997 Hz sine at full scale -3.01 LUFS.
inline double lufs_of(double mean_square) { return -0.691 + 10 * std::log10(mean_square); }

// Integrated loudness: the mean square of every whole 400 ms block (a new one each 100 ms)
// that is above -70 LUFS and above the loudness of those blocks less 10 LU; -inf when no
// block passes. Samples shorter than a block, for which the standard gives no figure, are
// one block of their own length: a sound shorter than the block is measured while it
// sounds, not diluted by silence that is no part of it.
inline double integrated_lufs(std::span<const float> samples) {
  constexpr std::size_t kBlock = 19'200, kStep = 4'800;  // 400 ms, 100 ms at 48 kHz
  constexpr double kAbsoluteGateLufs = -70, kRelativeGateLu = -10;
  const std::vector<double> w = k_weighting::weighted(samples);
  const auto mean_square = [&w](std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t k = from; k < to; ++k) sum += w[k] * w[k];
    return sum / static_cast<double>(to - from);
  };
  std::vector<double> blocks;
  if (!w.empty() && w.size() < kBlock) blocks.push_back(mean_square(0, w.size()));
  for (std::size_t start = 0; start + kBlock <= w.size(); start += kStep)
    blocks.push_back(mean_square(start, start + kBlock));
  const auto gated_mean = [&blocks](double threshold_lufs) {
    double sum = 0;
    std::size_t n = 0;
    for (const double z : blocks) {
      if (z > 0 && lufs_of(z) > threshold_lufs) sum += z, ++n;
    }
    return n == 0 ? 0.0 : sum / static_cast<double>(n);
  };
  const double absolute = gated_mean(kAbsoluteGateLufs);
  if (absolute == 0) return -std::numeric_limits<double>::infinity();
  return lufs_of(gated_mean(std::max(kAbsoluteGateLufs, lufs_of(absolute) + kRelativeGateLu)));
}

}  // namespace testing_support
