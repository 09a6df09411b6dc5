// SPDX-License-Identifier: GPL-3.0-or-later
// The places where a tone-timed effect's arithmetic shows: 16-bit wrap-around, frequencies
// below zero read as unsigned, values under 19 Hz ignored, turning points and restarts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "support/played_effect.h"

namespace {

using testing_support::play_effect;
using Freqs = std::vector<std::uint16_t>;

// start, start + step, ... for `count` values, each taken modulo 65536.
Freqs series(int start, int step, int count) {
  Freqs result;
  for (int k = 0; k < count; ++k) result.push_back(static_cast<std::uint16_t>(start + step * k));
  return result;
}

Freqs operator+(Freqs a, const Freqs& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::size_t> ignored_calls(const testing_support::PlayedEffect& played) {
  std::vector<std::size_t> result;
  for (std::size_t i = 0; i < played.log.calls.size(); ++i)
    if (!played.log.calls[i].loaded) result.push_back(i);
  return result;
}

TEST(ToneEffectEdges, ChaseAndThrillPlayTheSameSweepsWithBeepPairsAfterTheFiftiethStep) {
  const auto chase = play_effect("CHase");
  const auto thrill = play_effect("Thrill");
  EXPECT_EQ(chase.log.writes, thrill.log.writes);

  const Freqs pass = series(10, 10, 50) + Freqs{200, 100, 200, 100} + series(510, 10, 50) +
                     series(1010, -10, 50) + Freqs{100, 200, 100, 200} + series(510, -10, 50);
  EXPECT_EQ(chase.voice(0, 1), pass + pass + pass + pass + pass);
}

// A falling voice that is never reset goes below zero; tone_on reads it unsigned, as 65526 Hz
// and less, so only its 10 and 0 steps are ignored.
struct FallingVoice {
  const char* item;
  std::size_t stride, slot;  // the voice is every stride-th call from `slot` on
  int start;                 // it falls by 10 Hz a step
  int steps;
  std::vector<std::size_t> ignored;        // every ignored call of the effect
  std::uint16_t min_divisor, max_divisor;  // of the steps where the voice is negative
};

void PrintTo(const FallingVoice& v, std::ostream* out) { *out << v.item; }

class FallingBelowZero : public ::testing::TestWithParam<FallingVoice> {};

TEST_P(FallingBelowZero, NegativeFrequenciesReachTheTimerAsHighUnsignedOnes) {
  const FallingVoice& v = GetParam();
  const auto played = play_effect(v.item);
  EXPECT_EQ(played.voice(v.slot, v.stride), series(v.start, -10, v.steps));
  EXPECT_EQ(ignored_calls(played), v.ignored);

  std::uint16_t lowest = 0xFFFF, highest = 0;
  for (int k = 0; k < v.steps; ++k) {
    if (v.start - 10 * k >= 0) continue;
    const auto& call = played.log.calls[v.slot + v.stride * static_cast<std::size_t>(k)];
    EXPECT_GE(call.freq, 59596) << "step " << k;
    lowest = std::min(lowest, call.divisor);
    highest = std::max(highest, call.divisor);
  }
  EXPECT_EQ(lowest, v.min_divisor);
  EXPECT_EQ(highest, v.max_divisor);
}

INSTANTIATE_TEST_SUITE_P(ToneEffectEdges, FallingBelowZero,
                         ::testing::Values(
                             // d of step k (all passes counted together) is 4000 - 10k; it is 10 at step 399
                             // and 0 at step 400; the first u (10 Hz) is ignored too.
                             FallingVoice{"Vapor", 2, 1, 4000, 995, {0, 2 * 399 + 1, 2 * 400 + 1}, 18, 20},
                             // d is 10 at the last step of pass 1 and 0 at the first of pass 2.
                             FallingVoice{"StYle", 3, 1, 500, 500, {3 * 49 + 1, 3 * 50 + 1}, 18, 19},
                             // a is 10 in pass 1 and 0 in pass 2.
                             FallingVoice{"Stronger", 2, 0, 10, 400, {0, 2}, 18, 19}),
                         [](const auto& row) { return std::string(row.param.item); });

TEST(ToneEffectEdges, StyleAndStrongerKeepTheirOtherVoices) {
  const auto style = play_effect("StYle");
  EXPECT_EQ(style.voice(0, 3), Freqs(500, 900)) << "every step opens on 900 Hz";
  EXPECT_EQ(style.voice(2, 3), Freqs(500, 150));

  const auto stronger = play_effect("Stronger");
  EXPECT_EQ(stronger.voice(1, 2), series(1010, 10, 400));
  // a of pass n (1 to 400) is 20 - 10n: divisor 18 up to pass 275, 19 from pass 276 on.
  const auto& calls = stronger.log.calls;
  for (std::size_t n = 3; n <= 400; ++n)
    EXPECT_EQ(calls[2 * (n - 1)].divisor, n <= 275 ? 18 : 19) << "pass " << n;
}

TEST(ToneEffectEdges, ExpireWrapsPast65535InPassesTwoAndFour) {
  const auto played = play_effect("Expire");
  // 319 steps a pass, f = 10 + 105k for step k of all passes together.
  EXPECT_EQ(played.voice(0, 1), series(10, 105, 4 * 319));
  const auto freq = [&](int pass, int step) { return played.log.calls[319 * (pass - 1) + (step - 1)].freq; };
  EXPECT_EQ(freq(2, 306), 65530);
  EXPECT_EQ(freq(2, 307), 99);
  EXPECT_EQ(freq(4, 292), 65514);
  EXPECT_EQ(freq(4, 293), 83);
  EXPECT_EQ(freq(1, 313), 32770) << "the signed value passes 32767 here, unnoticed by tone_on";
  EXPECT_EQ(ignored_calls(played), std::vector<std::size_t>{0});
}

TEST(ToneEffectEdges, BeamerWrapsAtTheSixtySeventhStepOfEveryPass) {
  const auto played = play_effect("Beamer");
  const Freqs pass = series(100, 1000, 100);
  EXPECT_EQ(pass[65], 65100);
  EXPECT_EQ(pass[66], 564);
  Freqs all;
  for (int p = 0; p < 10; ++p) all = all + pass;
  EXPECT_EQ(played.voice(1, 2), all);
  EXPECT_EQ(played.voice(0, 2), Freqs(1000, 900));
}

TEST(ToneEffectEdges, FoolingClimbsInEightRunsAcrossItsPasses) {
  const auto played = play_effect("Fooling");
  const Freqs b = played.voice(1, 3);
  ASSERT_EQ(b.size(), 300u);
  struct Run {
    int first_pass, last_pass;
    std::uint16_t first, last;
  };
  const Run runs[] = {{1, 107, 300, 65490},   {108, 154, 1104, 64814}, {155, 190, 898, 63898},
                      {191, 221, 342, 64392}, {222, 248, 1146, 64196}, {249, 272, 1220, 62860},
                      {273, 295, 124, 64254}, {296, 300, 1748, 13968}};
  for (const Run& run : runs) {
    EXPECT_EQ(b[run.first_pass - 1], run.first) << "pass " << run.first_pass;
    EXPECT_EQ(b[run.last_pass - 1], run.last) << "pass " << run.last_pass;
    for (int n = run.first_pass; n < run.last_pass; ++n) EXPECT_LT(b[n - 1], b[n]) << "pass " << n;
  }
  EXPECT_EQ(played.voice(0, 3), series(80, 10, 300));
  EXPECT_EQ(played.voice(2, 3), series(100, 5, 300));
}

TEST(ToneEffectEdges, BulgesSeriesJumpAndRestart) {
  const auto played = play_effect("Bulges");
  EXPECT_EQ(played.voice(0, 4), Freqs{10} + series(60, 50, 98));
  EXPECT_EQ(played.voice(1, 4), Freqs{3000} + series(7200, -50, 10) + series(530, 50, 88));
  EXPECT_EQ(played.voice(2, 4), Freqs{50} + series(70, 20, 47) + series(70, 20, 47) + series(70, 20, 4));
  EXPECT_EQ(played.voice(3, 4), series(7000, -50, 99));
}

TEST(ToneEffectEdges, AwakenTurnsAt90And6000Hz) {
  const auto played = play_effect("AWaken");
  const Freqs a = played.voice(0, 2);
  const Freqs b = played.voice(1, 2);
  ASSERT_EQ(a.size(), 1400u);
  for (std::size_t step : {197, 591, 985, 1379}) EXPECT_EQ(a[step], 90) << "step " << step;
  for (std::size_t step : {0, 394, 788, 1182}) EXPECT_EQ(a[step], 6000) << "step " << step;
  EXPECT_EQ(a.back(), 690);
  EXPECT_EQ(b.back(), 1860);
  EXPECT_EQ(*std::min_element(a.begin(), a.end()), 90);
  EXPECT_EQ(*std::max_element(a.begin(), a.end()), 6000);
  EXPECT_EQ(*std::min_element(b.begin(), b.end()), 90);
  EXPECT_EQ(*std::max_element(b.begin(), b.end()), 2060);
  // Between the turns a moves by 30 Hz and b by 10 Hz the other way at every step.
  for (std::size_t k = 1; k < a.size(); ++k) {
    const int da = a[k] - a[k - 1];
    const int db = b[k] - b[k - 1];
    EXPECT_TRUE((da == 30 && db == -10) || (da == -30 && db == 10)) << "step " << k;
  }
}

}  // namespace
