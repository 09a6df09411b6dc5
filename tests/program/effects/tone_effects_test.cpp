// SPDX-License-Identifier: GPL-3.0-or-later
// Every tone-timed effect, played through the emulated ports: how many tones it starts, how
// many reach counter 2, how many start from silence, how often it silences the speaker, how
// long it lasts against the sum of its waits, and that it ends silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "program/effects/catalogue.h"
#include "program/effects/names.h"
#include "support/played_effect.h"

namespace {

using testing_support::play_effect;

struct Expected {
  const char* item;
  std::uint64_t calls;         // tone_on calls
  std::uint64_t loaded;        // of them with 19 Hz or more: a divisor reaches counter 2
  std::uint64_t from_silence;  // tones started from silence: control words
  std::uint64_t silences;      // tone_off calls
  std::uint32_t waits_ms;      // sum of the wait_ms arguments
  std::uint16_t first, last;   // first and last frequency handed to tone_on
  bool call_paced = false;     // no wait lasts: the length is the cost of the calls
};

void PrintTo(const Expected& e, std::ostream* out) { *out << e.item; }

constexpr bool kCallPaced = true;

// Counts worked out from each effect's steps: for example "CHase" makes per pass 200 sweep
// steps and 4 beep pairs (208 calls); its 10 Hz opening step is ignored; it starts from
// silence at 20 Hz, at the 3 beeps that follow a beep's silence and at the sweep step after
// each beep group (9 a pass); and it silences after 8 beeps and at the end (9 a pass).
const Expected kEffects[] = {
    {"SwansoN", 120, 120, 120, 120, 960, 100, 1290},
    {"Shirk", 40, 40, 40, 40, 5540, 1000, 100},
    {"CHase", 1040, 1035, 45, 45, 6000, 10, 20},
    {"ClaTter", 48, 48, 24, 24, 7860, 800, 1000},
    {"Formats", 15600, 15600, 15, 15, 0, 1000, 800, kCallPaced},
    {"Demon", 1200, 1200, 5, 5, 1200, 1000, 500},

    {"OnTimes", 5200, 5200, 10, 10, 10400, 4000, 7633},
    {"Error", 80, 80, 80, 80, 10000, 100, 100},
    {"Vapor", 1990, 1987, 5, 5, 3980, 10, 59596},
    {"Blink", 1000, 995, 5, 5, 5000, 10, 2000},
    {"Sharkys", 120, 120, 120, 120, 960, 1500, 310},
    {"Magical", 800, 796, 1, 1, 6000, 10, 1000},
    {"Force", 5200, 5200, 5, 5, 2600, 1000, 800},
    {"FlanKer", 48, 48, 24, 24, 7620, 300, 400},
    {"StYle", 1500, 1498, 10, 10, 1000, 900, 150},

    {"Thrill", 1040, 1035, 45, 45, 6000, 10, 20},
    {"Affect", 22, 22, 22, 22, 4400, 1000, 100},
    {"AWaken", 2800, 2800, 1, 1, 14000, 6000, 1860},
    {"Expire", 1276, 1275, 4, 4, 12760, 10, 2813},
    {"TIngle", 2000, 2000, 5, 5, 4000, 4000, 3010},
    {"Fervor", 1560, 1560, 520, 520, 3120, 80, 200},
    {"Settle", 2000, 2000, 10, 10, 3000, 900, 1090},
    {"TendeR", 20800, 20720, 40, 40, 0, 10, 2605, kCallPaced},
    // Its closing tone_off follows one that already silenced the speaker, and so does the
    // tone_off after its first tone (10 Hz, ignored).
    {"Bulges", 396, 395, 395, 397, 1485, 10, 2100},

    {"Distress", 520, 520, 520, 520, 520, 80, 5270},
    {"Expanse", 5200, 5200, 5, 5, 2600, 2000, 500},
    {"Stronger", 800, 798, 1, 1, 6000, 10, 5000},
    {"Clatter2", 48, 48, 24, 24, 7860, 1000, 1300},
    {"Photons", 1398, 1398, 699, 699, 1398, 7000, 200},
    {"HardDisk", 2000, 2000, 10, 10, 3000, 900, 100},
    {"Temper", 10400, 10400, 20, 20, 0, 1000, 3595, kCallPaced},

    {"DeliCious", 5, 5, 5, 5, 1000, 1000, 5000},
    {"MAligned", 1990, 1985, 5, 5, 3980, 10, 4020},
    {"Space", 11440, 11440, 11, 11, 5720, 2000, 500},
    {"Flicker", 0, 0, 0, 0, 0, 0, 0},
    {"Plasma", 2000, 1990, 5, 5, 4000, 10, 10},
    {"Medley", 2000, 2000, 10, 10, 3000, 900, 10000},
    {"Beamer", 2000, 2000, 10, 10, 3000, 900, 33564},
    {"Joseph", 4680, 4680, 4680, 4680, 9360, 100, 23495},
    {"YoMomma", 1000, 995, 5, 5, 5000, 10, 20},
    {"Determine", 600, 600, 30, 30, 1950, 3000, 950},

    {"Cautious", 2000, 2000, 5, 5, 4000, 1000, 2010},
    {"Direct", 5200, 5200, 5, 5, 2600, 3000, 2000},
    {"DittO", 1000, 1000, 5, 5, 1000, 500, 100},
    {"Glimmer", 2000, 1995, 5, 5, 4000, 10, 2010},
    {"Illume", 24480, 24480, 17, 17, 0, 3000, 2000, kCallPaced},
    {"Update", 800, 800, 8, 8, 800, 6000, 3030},
    {"Visual", 3600, 3600, 15, 15, 3600, 1000, 500},
    {"CompresS", 1040, 1038, 520, 520, 2080, 1, 900},
    {"Karate", 10, 10, 10, 10, 1000, 1000, 1000},
    {"Fooling", 900, 900, 5, 5, 1500, 80, 1595},
};

// wait_ms counts ms x 2386 counts of counter 0, which counts by two: 1193 input clocks.
constexpr pc::VTime kWaitedPerMs = 1193 * pc::kUnitsPerPitClock;

class ToneEffect : public ::testing::TestWithParam<Expected> {};

TEST_P(ToneEffect, PlaysItsStepsThroughThePortsAndEndsSilent) {
  const Expected& e = GetParam();
  const auto played = play_effect(e.item);
  const auto& calls = played.log.calls;

  EXPECT_EQ(played.summary.tone_on_calls, e.calls);
  EXPECT_EQ(played.summary.divisor_loads, e.loaded);
  EXPECT_EQ(played.summary.control_words, e.from_silence);
  EXPECT_EQ(played.summary.gate_opens, e.from_silence);
  EXPECT_EQ(played.log.silences, e.silences);
  if (e.calls > 0) {
    ASSERT_EQ(calls.size(), e.calls);
    EXPECT_EQ(calls.front().freq, e.first);
    EXPECT_EQ(calls.back().freq, e.last);
  }
  EXPECT_TRUE(played.silent_at_end);

  const pc::VTime length = played.summary.duration;
  if (e.call_paced) {
    EXPECT_GT(length, 0u);
    EXPECT_LT(length, pc::from_ms(1000)) << "no wait of this effect lasts";
  } else {
    EXPECT_GE(length, e.waits_ms * kWaitedPerMs) << pc::to_ms(length);
    // The most the calls add is Force's, Expanse's and Direct's: 2,600 figures of two tone_on
    // calls, a millisecond's wait and a wait of no length, 33 us each on the default preset.
    EXPECT_LE(length, pc::from_ms(e.waits_ms) + pc::from_ms(e.waits_ms) / 25)
        << pc::to_ms(length) << " ms: the calls add more than 4% to the waits";
  }
  const effects::Item* item = effects::find_item(e.item);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->nominal_ms, e.waits_ms) << "the item's stated length is the sum of its waits";
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ToneEffect, ::testing::ValuesIn(kEffects),
                         [](const auto& row) { return std::string(row.param.item); });

// An item of the six tone-timed pull-downs that plays nothing has no routine, except
// "Flicker", whose routine does nothing; every other item carries the routine named after it.
TEST(ToneCatalogue, EveryItemOfTheSixPulldownsIsWired) {
  const std::string silent[] = {"SWeep",  "Irony",   "Evils",    "SharP",
                                "StreaK", "Hazards", "DeFender", "POlish"};
  int with_routine = 0;
  for (const effects::Pulldown& pulldown : effects::catalogue().first(6)) {
    for (const effects::Item& item : pulldown.items) {
      std::string name;
      for (const char c : std::string_view(item.label))
        if (c != ' ') name += c;
      const bool plays_nothing = std::find(std::begin(silent), std::end(silent), name) != std::end(silent);
      EXPECT_EQ(item.routine == nullptr, plays_nothing) << name;
      EXPECT_EQ(item.timing, effects::Timing::tone) << name;
      if (plays_nothing) continue;
      ++with_routine;
      std::string routine_name = "fx_";
      for (const char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)))
          routine_name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_STREQ(item.routine_name, routine_name.c_str());
    }
  }
  EXPECT_EQ(with_routine, 51);
  EXPECT_EQ(std::size(kEffects), 51u);
}

// Effects paced by their calls alone get shorter on a faster processor; an effect timed by
// its waits lasts the same on every one.
TEST(ToneTiming, CallPacedEffectsFollowTheProcessorTimedOnesDoNot) {
  for (const char* item : {"Formats", "TendeR", "Temper", "Illume"}) {
    pc::VTime slower = ~pc::VTime{0};
    for (const pc::CpuPreset& cpu : pc::cpu_presets()) {
      const pc::VTime length = play_effect(item, cpu).summary.duration;
      EXPECT_LT(length, slower) << item << " on " << cpu.name;
      slower = length;
    }
  }
  for (const pc::CpuPreset& cpu : pc::cpu_presets()) {
    const pc::VTime length = play_effect("Karate", cpu).summary.duration;
    EXPECT_GE(length, 1000 * kWaitedPerMs) << cpu.name;
    EXPECT_LE(length, pc::from_ms(1001)) << cpu.name;
  }
}

}  // namespace
