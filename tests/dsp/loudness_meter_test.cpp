// SPDX-License-Identifier: GPL-3.0-or-later
// The loudness meter the sound's tests measure with (tests/support/loudness.h), on sines
// whose figures follow from the standard's own definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "support/loudness.h"

namespace {

using testing_support::integrated_lufs;
using testing_support::lufs_of;
namespace k_weighting = testing_support::k_weighting;

constexpr double kRate = k_weighting::kRateHz;

// `seconds` of a sine of `hz` at `dbfs` (its peak against full scale), from phase 0, after
// `samples` already in `out`.
void append_sine(std::vector<float>& out, double hz, double dbfs, double seconds) {
  const double amplitude = std::pow(10.0, dbfs / 20);
  const std::size_t first = out.size();
  const auto n = static_cast<std::size_t>(seconds * kRate);
  for (std::size_t i = first; i < first + n; ++i)
    out.push_back(
        static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / kRate)));
}

// A steady sine's loudness is -0.691 + 10 log10(A^2 / 2) plus the K-weighting's power gain
// at its frequency, from the filter's transfer function; the standard's own figure is
// -3.01 LUFS for a 997 Hz sine at full scale.
TEST(LoudnessMeter, SteadySinesMeasureWhatTheDefinitionsGive) {
  EXPECT_NEAR(lufs_of(0.5) + k_weighting::gain_db(997), -3.01, 0.005);
  const struct {
    double hz, dbfs;
  } sines[] = {{997, 0}, {997, -20}, {100, -20}, {4'000, -20}, {10'000, -30}, {40, -10}};
  for (const auto& s : sines) {
    std::vector<float> tone;
    append_sine(tone, s.hz, s.dbfs, 5);
    const double expected = lufs_of(std::pow(10.0, s.dbfs / 10) / 2) + k_weighting::gain_db(s.hz);
    EXPECT_NEAR(integrated_lufs(tone), expected, 0.005) << s.hz << " Hz at " << s.dbfs << " dBFS";
  }
  // -23.01 LUFS for the usual -20 dBFS test tone.
  std::vector<float> tone;
  append_sine(tone, 997, -20, 5);
  EXPECT_NEAR(integrated_lufs(tone), -23.01, 0.005);
}

// 10 s of a -20 dBFS 997 Hz sine (z the mean square of its blocks), then 10 s of something
// else. Blocks start every 100 ms and last 400 ms, so 97 lie in the tone, and the three that
// straddle the change hold 3/4, 1/2 and 1/4 of it.
TEST(LoudnessMeter, GatesDropSilenceAndWhatIsFarBelowTheRest) {
  std::vector<float> tone;
  append_sine(tone, 997, -20, 10);
  const double tone_lufs = integrated_lufs(tone);

  // Digital silence after it: the absolute gate drops the 97 silent blocks (without it the
  // figure would be 3 dB lower); the three straddling ones pass both gates.
  std::vector<float> then_silence = tone;
  then_silence.resize(2 * tone.size(), 0.0f);
  EXPECT_NEAR(integrated_lufs(then_silence), tone_lufs + 10 * std::log10((97 + 1.5) / 100), 0.005);

  // The sine at -40 dBFS after it, 20 LU down: above the absolute gate, but under the
  // relative one, 10 LU below the loudness of all blocks (3 LU below the tone's); the
  // straddling blocks hold 1.5 z and 1.5 z / 100 and pass.
  std::vector<float> then_quiet = tone;
  append_sine(then_quiet, 997, -40, 10);
  EXPECT_NEAR(integrated_lufs(then_quiet), tone_lufs + 10 * std::log10((97 + 1.5 + 0.015) / 100), 0.005);

  // A faint tail under -70 LUFS (-83) after the tone and a part 15 LU below it: the
  // absolute gate keeps the tail out of what the relative gate is measured from, so the
  // tail changes nothing and the quieter part is left out (with the tail counted, the
  // relative gate would fall 5 LU and let it in).
  std::vector<float> then_medium = tone;
  append_sine(then_medium, 997, -35, 10);
  const double medium_lufs = integrated_lufs(then_medium);
  EXPECT_NEAR(medium_lufs, tone_lufs + 10 * std::log10((97 + 1.5 + 1.5 / std::pow(10.0, 1.5)) / 100), 0.005);
  append_sine(then_medium, 997, -80, 40);
  EXPECT_NEAR(integrated_lufs(then_medium), medium_lufs, 0.001);

  // All of it under -70 LUFS: nothing passes.
  std::vector<float> faint;
  append_sine(faint, 997, -80, 2);
  EXPECT_EQ(integrated_lufs(faint), -INFINITY);
  EXPECT_EQ(integrated_lufs(std::vector<float>(48'000, 0.0f)), -INFINITY);

  // Shorter than a block: one block of its own length.
  std::vector<float> burst;
  append_sine(burst, 997, -20, 0.2);
  EXPECT_NEAR(integrated_lufs(burst), tone_lufs, 0.02);
}

}  // namespace
