// SPDX-License-Identifier: GPL-3.0-or-later
// What the tone-timed effects sound like: their rendered samples, measured for pitch, length
// and silence, and pinned by a hash so that any change in sound is noticed and explained.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "program/effects/catalogue.h"
#include "program/effects/names.h"
#include "session/render.h"
#include "support/sample_hash.h"
#include "support/signal.h"

namespace {

constexpr double kRate = 48000;

std::vector<float> render(const char* item) {
  const effects::Item* found = effects::find_item(item);
  EXPECT_TRUE(found && found->routine) << item;
  if (!found || !found->routine) return {};
  return session::render_routine(found->routine);
}

std::span<const float> slice(const std::vector<float>& samples, double from_ms, double to_ms) {
  const auto first = static_cast<std::size_t>(from_ms * kRate / 1000);
  const auto last = static_cast<std::size_t>(to_ms * kRate / 1000);
  return std::span<const float>(samples).subspan(first, last - first);
}

// The tone counter 2 makes for `freq`: 1193181 Hz over the truncated divisor.
double tone_hz(unsigned freq) { return 1193181.0 / (1193181 / freq); }

// Stretches of at least `min_ms` without an edge of the speaker wave (a sample-to-sample step
// above 0.01): silence, however the high-pass is still settling. In ms, [start, end).
struct Stretch {
  double start, end;
};
std::vector<Stretch> silences(const std::vector<float>& samples, double min_ms) {
  std::vector<Stretch> result;
  double last_edge = 0;
  for (std::size_t n = 1; n <= samples.size(); ++n) {
    const bool edge = n == samples.size() || std::fabs(samples[n] - samples[n - 1]) > 0.01f;
    if (!edge) continue;
    const double at = static_cast<double>(n) * 1000 / kRate;
    if (at - last_edge >= min_ms) result.push_back({last_edge, at});
    last_edge = at;
  }
  return result;
}

TEST(ToneEffectSound, KarateIsTenTonesOf1000HzFilling100MsEach) {
  const auto samples = render("Karate");
  // Each tone is silenced and started again within microseconds, far below one sample.
  ASSERT_NEAR(static_cast<double>(samples.size()) / kRate, 1.0, 0.0005);
  for (int k = 0; k < 10; ++k) {
    const auto tone = slice(samples, 100.0 * k + 10, 100.0 * k + 90);
    // Within a fifth of the 0.84 Hz to the neighbouring divisors; the first tone's crossings
    // still lean on the high-pass settling from the onset.
    EXPECT_NEAR(testing_support::zero_crossing_frequency(tone, kRate), tone_hz(1000), 0.2) << "tone " << k;
    EXPECT_GT(testing_support::tone_amplitude(tone, kRate, tone_hz(1000)), 0.2) << "tone " << k;
  }
  EXPECT_TRUE(silences(samples, 1).empty());
}

TEST(ToneEffectSound, DeliciousIsFive200MsTonesRisingBy1000Hz) {
  const auto samples = render("DeliCious");
  ASSERT_NEAR(static_cast<double>(samples.size()) / kRate, 1.0, 0.0005);
  for (unsigned k = 1; k <= 5; ++k) {
    const auto tone = slice(samples, 200.0 * (k - 1) + 20, 200.0 * k - 20);
    EXPECT_NEAR(testing_support::zero_crossing_frequency(tone, kRate), tone_hz(1000 * k), 0.002 * 1000 * k)
        << "tone " << k;
    // The next tone does not sound yet, nor the previous one any more.
    const testing_support::Spectrum s = testing_support::spectrum(tone, kRate);
    EXPECT_GT(s.peak(1000.0 * k - 100, 1000.0 * k + 100), 10 * s.peak(1000.0 * k + 900, 1000.0 * k + 1100))
        << "tone " << k;
  }
}

TEST(ToneEffectSound, ShirkIsTenHalfSecondSilencesEachBeforeA54MsFigure) {
  const auto samples = render("Shirk");
  const std::vector<Stretch> quiet = silences(samples, 100);
  ASSERT_EQ(quiet.size(), 10u);
  for (std::size_t k = 0; k < quiet.size(); ++k) {
    EXPECT_NEAR(quiet[k].end - quiet[k].start, 500, 1) << "silence " << k;
    const double figure_end =
        k + 1 < quiet.size() ? quiet[k + 1].start : static_cast<double>(samples.size()) / 48;
    EXPECT_NEAR(figure_end - quiet[k].end, 54, 1) << "figure " << k;
  }
  EXPECT_NEAR(static_cast<double>(samples.size()) / kRate, 5.54, 0.002);
}

struct Golden {
  const char* item;
  std::size_t samples;
  std::uint64_t hash;
};

void PrintTo(const Golden& g, std::ostream* out) { *out << g.item; }

// Recorded from the default preset. A change here is a change in what the effect sounds
// like (or how long it lasts): explain it in the commit that updates the figures.
const Golden kGolden[] = {
    {"SwansoN", 46138, 0xb147a400decd825f},   {"Shirk", 265904, 0x1615c4f6983da10b},
    {"CHase", 288328, 0x0502af21cbb34fe8},    {"ClaTter", 377246, 0x65b75ffff0f2c68c},
    {"Formats", 4967, 0x1ed6f42850e7ac50},    {"Demon", 58024, 0xe2ef2f3b3f924c96},
    {"OnTimes", 501188, 0xc96e9d7ce8be41d5},  {"Error", 479973, 0x8be542650a446107},
    {"Vapor", 191801, 0xde7560454f4ccca1},    {"Blink", 240314, 0xa8ec4dc2bdc3e85d},
    {"Sharkys", 46138, 0xea87ff90a9eeec0b},   {"Magical", 288247, 0xc1ea72f1a0dee0b9},
    {"Force", 126964, 0xf09ef3b56cf585fb},    {"FlanKer", 365729, 0x8cd65f87e08ff61e},
    {"StYle", 48432, 0xb081834004877017},     {"Thrill", 288328, 0x0502af21cbb34fe8},
    {"Affect", 211181, 0x1a038aba6b168806},   {"AWaken", 672879, 0x50d37578fadc8c12},
    {"Expire", 612870, 0x6bcccec649b10cb4},   {"TIngle", 192765, 0x832c554cc297c6e7},
    {"Fervor", 150433, 0xc045a8b5f825b424},   {"Settle", 144736, 0x02f387b4453ce45a},
    {"TendeR", 9969, 0x20512b0500831e90},     {"Bulges", 71479, 0x7c6f19f6d4bd1c6d},
    {"Distress", 25220, 0x4bf28984790b1b0c},  {"Expanse", 126964, 0x393bb4a7acfe22be},
    {"Stronger", 288248, 0x20a7881fc3278156}, {"Clatter2", 377246, 0xc441868f28f089e4},
    {"Photons", 67700, 0x5a100ef6f819de58},   {"HardDisk", 144736, 0xdd89cd1c37919138},
    {"Temper", 4991, 0xa39293428619d99a},     {"DeliCious", 47996, 0x2c1336436bf806c5},
    {"MAligned", 191801, 0xc19985edfd33e69a}, {"Space", 277475, 0x257159e5f4b6be10},
    {"Flicker", 0, 0xcbf29ce484222325},       {"Plasma", 192764, 0xcd8690395c47880c},
    {"Medley", 144736, 0xab5beb419bcde801},   {"Beamer", 144736, 0xbde797feb70cb1b8},
    {"Joseph", 451757, 0x24ff6e7a32372de1},   {"YoMomma", 240314, 0xddec7d83ca4b2c51},
    {"Determine", 93813, 0x71a26d96aef0fae2}, {"Cautious", 192765, 0x5501aebd2670a181},
    {"Direct", 126964, 0x77a4d2a69cc24f9c},   {"DittO", 48353, 0xe197eeb67290691b},
    {"Glimmer", 192764, 0x672cc2f17e6ac4c1},  {"Illume", 7794, 0x39baf6311de2eef1},
    {"Update", 38683, 0x638939fad1b86adb},    {"Visual", 174071, 0xd1ed4125191ae524},
    {"CompresS", 100314, 0xa2096d8968181c9d}, {"Karate", 47999, 0xcb26b4e153518fa2},
    {"Fooling", 72336, 0xa3423b78ad6b714c},
};

class ToneEffectGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(ToneEffectGolden, RendersTheRecordedSamples) {
  const Golden& g = GetParam();
  const auto samples = render(g.item);
  EXPECT_EQ(samples.size(), g.samples);
  EXPECT_EQ(testing_support::sample_hash(samples), g.hash)
      << std::hex << "0x" << testing_support::sample_hash(samples);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ToneEffectGolden, ::testing::ValuesIn(kGolden),
                         [](const auto& row) { return std::string(row.param.item); });

}  // namespace
