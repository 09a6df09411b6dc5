// SPDX-License-Identifier: GPL-3.0-or-later
// What the AsseMbler effects sound like: pitch tracks measured in their rendered samples, and
// every routine's samples pinned by a hash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "program/effects/assembler.h"
#include "session/render.h"
#include "support/sample_hash.h"

namespace {

constexpr double kRate = 48000;
constexpr double kTickMs = 65536 * 1000.0 / 1193181;

// One period of the wave: the rising zero crossing that ends it, in ms, and its frequency.
struct Period {
  double at_ms;
  double hz;
};

// Periods between successive rising zero crossings, interpolated between samples.
std::vector<Period> periods(const std::vector<float>& s) {
  std::vector<Period> result;
  double previous = -1;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (!(s[i - 1] < 0 && s[i] >= 0)) continue;
    const double t = static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
    if (previous >= 0) result.push_back({t * 1000 / kRate, kRate / (t - previous)});
    previous = t;
  }
  return result;
}

TEST(AssemblerSound, SirenSweepsTwentyTimesBetween300And2400Hz) {
  const std::vector<Period> track = periods(session::render_routine(effects::fx_siren));
  double lowest = 1e9, highest = 0;
  int lows = 0, highs = 0;
  bool low_side = false;  // where the track last was: below 400 Hz or above 1800 Hz
  for (const Period& p : track) {
    if (p.at_ms < 2) continue;  // the gate's opening click and the high-pass settling
    lowest = std::min(lowest, p.hz);
    highest = std::max(highest, p.hz);
    if (p.hz < 400 && !low_side) {
      low_side = true;
      ++lows;
    } else if (p.hz > 1800 && low_side) {
      low_side = false;
      ++highs;
    }
  }
  // A period spans several divisors, so the extremes of 298 and 2386 Hz are approached, not met.
  EXPECT_GT(lowest, 290);
  EXPECT_LT(lowest, 340);
  EXPECT_GT(highest, 2000);
  EXPECT_LT(highest, 2450);
  EXPECT_EQ(lows, 20);
  // The tops between the lows; the last rise reaches 1800 Hz only half a millisecond before
  // the gate closes, too short for a whole period.
  EXPECT_EQ(highs, 19);
}

TEST(AssemblerSound, RingingAlternates597And746HzOneTickEachInThreeRings) {
  const std::vector<float> samples = session::render_routine(effects::fx_ringing);
  EXPECT_NEAR(static_cast<double>(samples.size()) / kRate * 1000 / kTickMs, 162, 1);
  // Runs of periods at one of the two tones; a period that straddles a change belongs to none.
  struct Run {
    double first_ms, last_ms;
    bool high;
  };
  std::vector<Run> runs;
  for (const Period& p : periods(samples)) {
    const bool low = std::fabs(p.hz / (1193181.0 / 2000) - 1) < 0.01;
    const bool high = std::fabs(p.hz / (1193181.0 / 1600) - 1) < 0.01;
    if (!low && !high) continue;
    if (!runs.empty() && runs.back().high == high && p.at_ms - runs.back().last_ms < 10)
      runs.back().last_ms = p.at_ms;
    else
      runs.push_back({p.at_ms, p.at_ms, high});
  }
  ASSERT_EQ(runs.size(), 72u);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(runs[i].high, i % 2 == 1) << "597 Hz first, then 746 Hz";
    if (i + 1 == runs.size()) break;
    const double gap = runs[i + 1].first_ms - runs[i].last_ms;
    if (i % 24 == 23) {
      // The pause after a ring: 29 to 30 ticks, plus the periods on either side that the
      // runs do not reach (one before the gate closes, two after it opens).
      EXPECT_GT(gap, 29 * kTickMs);
      EXPECT_LT(gap, 30 * kTickMs + 5);
    } else {
      // The periods that straddle the change and open the new tone.
      EXPECT_LT(gap, 3.5) << "the tone changes without a break";
    }
    // Whole tone steps: a tick from the first crossing of one to that of the next.
    if (i % 24 != 0 && i % 24 != 23) {
      EXPECT_NEAR(runs[i + 1].first_ms - runs[i].first_ms, kTickMs, 2);
    }
  }
}

struct Golden {
  const char* name;
  effects::Routine routine;
  std::size_t samples;
  std::uint64_t hash;
};

void PrintTo(const Golden& g, std::ostream* out) { *out << g.name; }

// Recorded on the default preset. A change here is a change in what an effect sounds like
// (or how long it lasts): explain it in the commit that updates the figures.
const Golden kGolden[] = {
    {"Arcade1", effects::fx_arcade1, 53752, 0x682d2e5bc27db664},
    {"Bees", effects::fx_bees, 29371, 0x34f15baa5bafff8e},
    {"Deadbird", effects::fx_deadbird, 11774, 0xb83910bd9b7fead0},
    {"DownUp", effects::fx_downup, 12865, 0x8e88b0b5e1e6559e},
    {"Echos", effects::fx_echos, 43120, 0xb8c78bf9255c8258},
    {"Fart", effects::fx_fart, 1298, 0xfc7005f02072972e},
    {"FIrE", effects::fx_fire, 12519, 0x4e5f3a97cea992b0},
    {"High", effects::fx_high, 24809, 0xc13ccfda9e6b4fb9},
    {"Motors", effects::fx_motors, 41369, 0xaaf2e192e93e53a8},
    {"Pulse", effects::fx_pulse, 95941, 0xb8cb415104b30d10},
    {"Ringing", effects::fx_ringing, 427086, 0xc53e3c298e9d6c5e},
    {"Siren", effects::fx_siren, 22445, 0x897781947efb1dff},
    {"Wars", effects::fx_wars, 40007, 0xcf06fe7a994e7daf},
    {"BOmb", effects::fx_bomb, 137677, 0x408ae980cb9bdeaf},
    {"Arcade2", effects::fx_arcade2, 33513, 0x18c346e3f4b198b5},
    {"BLoop", effects::fx_bloop, 33199, 0x396e85ba5e0dfe6c},
    {"Beep3", effects::fx_beep3, 12001, 0xd0672b31fcb2d59c},
};

class AssemblerGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(AssemblerGolden, RendersTheRecordedSamples) {
  const Golden& g = GetParam();
  const std::vector<float> samples = session::render_routine(g.routine);
  EXPECT_EQ(samples.size(), g.samples);
  EXPECT_EQ(testing_support::sample_hash(samples), g.hash)
      << std::hex << "0x" << testing_support::sample_hash(samples);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, AssemblerGolden, ::testing::ValuesIn(kGolden),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
