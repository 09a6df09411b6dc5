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
  EXPECT_EQ(highs, 20);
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
    {"Arcade1", effects::fx_arcade1, 53779, 0x363cc8c85913fd54},
    {"Bees", effects::fx_bees, 29709, 0xded8f9b24ec7e072},
    {"Deadbird", effects::fx_deadbird, 11840, 0x33eaea14ddbc51cd},
    {"DownUp", effects::fx_downup, 13523, 0x272bd43fc173baed},
    {"Echos", effects::fx_echos, 43192, 0x58bb4f8159e27d09},
    {"Fart", effects::fx_fart, 1305, 0x7f24c2066f24e1c5},
    {"FIrE", effects::fx_fire, 13177, 0x785ec7ed3e1b6d02},
    {"High", effects::fx_high, 24829, 0xb819909877e95cc3},
    {"Motors", effects::fx_motors, 41425, 0x4a313e17f4e2102f},
    {"Pulse", effects::fx_pulse, 121240, 0xe300fe7cb07ded8d},
    {"Ringing", effects::fx_ringing, 427076, 0x6ede5ad6637ca5f6},
    {"Siren", effects::fx_siren, 31652, 0x1426e94f868b8d20},
    {"Wars", effects::fx_wars, 42211, 0x10b7ef4bf02c49bd},
    {"BOmb", effects::fx_bomb, 138415, 0xf314f58f2efba7a2},
    {"Arcade2", effects::fx_arcade2, 33542, 0x1464f392e754a643},
    {"BLoop", effects::fx_bloop, 33655, 0x50d6082d3f504590},
    {"Beep3", effects::fx_beep3, 12001, 0x6c8f7d96fb5cc0a1},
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
