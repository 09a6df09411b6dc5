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
    {"SwansoN", 46200, 0xf1661afa0fe17058},   {"Shirk", 265926, 0xd9ccd0fbd365dbf9},
    {"CHase", 288811, 0xf24fc2cd320f5a29},    {"ClaTter", 377263, 0x286e75628a0f80ed},
    {"Formats", 8996, 0x9a1fe861f81ffbba},    {"Demon", 58445, 0x57e672a2afba8ae0},
    {"OnTimes", 503299, 0xcedc33a0e60e8e0a},  {"Error", 480017, 0x849b46218c078dda},
    {"Vapor", 192609, 0x665c008ed46f7cc4},    {"Blink", 240779, 0xdb0dc11df3cfdaf2},
    {"Sharkys", 46200, 0xce063f0b184fbcea},   {"Magical", 288582, 0xf7f013c7da4266d4},
    {"Force", 128942, 0x164cef25343790b6},    {"FlanKer", 365747, 0x0407428407d85849},
    {"StYle", 48837, 0xd1e8d66fa1a3f40d},     {"Thrill", 288811, 0xf24fc2cd320f5a29},
    {"Affect", 211189, 0x2c0bf7b50fed4685},   {"AWaken", 674182, 0x69ebef7a5a62c596},
    {"Expire", 613343, 0x45334879e3516d4f},   {"TIngle", 193577, 0xe0b30cce77dcd155},
    {"Fervor", 150976, 0xc0aaa6feb0db779a},   {"Settle", 145494, 0x18c27a8c62661e74},
    {"TendeR", 18473, 0xf0c56037e252bf93},    {"Bulges", 71662, 0x0b837fdd2f027b94},
    {"Distress", 25443, 0x19d75af6361b2d71},  {"Expanse", 128942, 0xfae5b0441fa8b16d},
    {"Stronger", 288582, 0x7f12047828385e9b}, {"Clatter2", 377263, 0x43fb339ccf8d9291},
    {"Photons", 68245, 0x5ab710b03a76eed9},   {"HardDisk", 145494, 0x9b316fac03bd71ca},
    {"Temper", 9246, 0x6fa69f1fff5d1df0},     {"DeliCious", 47998, 0x65f1eaf8b5ddaf45},
    {"MAligned", 192608, 0xc6c9864759f3b91e}, {"Space", 280103, 0xfdf101a1df4dc647},
    {"Flicker", 0, 0xcbf29ce484222325},       {"Plasma", 193575, 0x50af89c0b099f9a1},
    {"Medley", 145494, 0xd0e06e90027c4ab2},   {"Beamer", 145494, 0xfa466970b1061454},
    {"Joseph", 454011, 0xf4ef20d81f6a9f83},   {"YoMomma", 240779, 0x537a74910e6bdb65},
    {"Determine", 94027, 0xaf099ea609a89dfc}, {"Cautious", 193577, 0xc10119e4980b9258},
    {"Direct", 128942, 0xb90becec8006e9f4},   {"DittO", 48705, 0x7cdd5c828669faaf},
    {"Glimmer", 193576, 0x292eb59e2000b343},  {"Illume", 14114, 0xe0122db6412dd1de},
    {"Update", 38965, 0xf06884e52727d69e},    {"Visual", 175335, 0xf2dd59cc4058be12},
    {"CompresS", 100646, 0x14de547a78815b9b}, {"Karate", 48002, 0x647c1e1128a0e914},
    {"Fooling", 72686, 0x48d21002743c3fd8},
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
