// SPDX-License-Identifier: GPL-3.0-or-later
// The loudspeaker models on the catalogue's own sounds: every effect under every model at
// volume 0 stays below full scale, the piezo is levelled to the cone by loudness, and a few
// renders under cone and piezo are pinned to the 16-bit sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dsp/speaker_model.h"
#include "program/effects/catalogue.h"
#include "program/effects/names.h"
#include "session/render.h"
#include "support/loudness.h"
#include "support/quartiles.h"

namespace {

using dsp::SpeakerModel;
using testing_support::integrated_lufs;
using testing_support::quartiles_of;

constexpr SpeakerModel kModels[] = {SpeakerModel::ideal, SpeakerModel::cone, SpeakerModel::piezo};

// An effect as render makes it under each model, and the samples the stage clamped.
struct Heard {
  const effects::Item* item;
  std::array<std::vector<float>, std::size(kModels)> samples;
  std::array<std::uint64_t, std::size(kModels)> clipped;

  const std::vector<float>& under(SpeakerModel model) const {
    return samples[static_cast<std::size_t>(model)];
  }
};

// Every item with a routine rendered under every model, once for the tests that share them.
const std::vector<Heard>& catalogue_heard() {
  static const std::vector<Heard> heard = [] {
    std::vector<Heard> all;
    for (const effects::Pulldown& pulldown : effects::catalogue()) {
      for (const effects::Item& item : pulldown.items) {
        if (!item.routine) continue;
        Heard h{&item, {}, {}};
        for (const SpeakerModel model : kModels) {
          const auto m = static_cast<std::size_t>(model);
          dsp::MemorySink sink;
          h.clipped[m] =
              session::render_routine(item.routine, sink, pc::default_cpu(), {.speaker = model}).clipped;
          h.samples[m] = sink.take();
        }
        all.push_back(std::move(h));
      }
    }
    return all;
  }();
  return heard;
}

// As the file sink rounds: clamped to +-1, times 32767, to nearest with halves away from
// zero. FNV-1a 64 over the 16-bit samples, low byte first.
std::uint64_t pcm16_hash(const std::vector<float>& samples) {
  std::uint64_t h = 0xcbf29ce484222325;
  for (const float s : samples) {
    const auto v = static_cast<std::uint16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    for (const unsigned byte : {v & 0xFFu, unsigned{v} >> 8}) {
      h ^= byte;
      h *= 0x100000001b3;
    }
  }
  return h;
}

TEST(SpeakerModelRenders, NoEffectClipsUnderAnyModelAtVolumeZero) {
  const std::vector<Heard>& heard = catalogue_heard();
  EXPECT_EQ(heard.size(), 68u);
  for (const Heard& h : heard) {
    for (const SpeakerModel model : kModels) {
      double peak = 0;
      for (float s : h.under(model)) peak = std::max(peak, double{std::fabs(s)});
      EXPECT_EQ(h.clipped[static_cast<std::size_t>(model)], 0u)
          << h.item->routine_name << " under " << dsp::name_of(model);
      // At most -1 dBFS, so that rounding to 16 bits never reaches full scale either.
      EXPECT_LT(peak, 0.89) << h.item->routine_name << " under " << dsp::name_of(model);
    }
  }
}

// Integrated loudness (ITU-R BS.1770) of every effect that sounds, under cone and piezo:
// the piezo's level makes its median effect as loud as the cone's. The cone's effects lie
// within 1.3 LU of each other between the quartiles; the piezo's cannot: 12 dB an octave
// down below its resonance at 3.5 kHz, it plays an effect there whole and one far below it
// by its harmonics near the resonance. Its 6.6 LU are what a disc tuned there gives
// (docs/sound.md has the figures); a sharper resonance spreads them wider (Q 6: 7.2 LU).
TEST(SpeakerModelRenders, PiezoIsLevelledToTheConeByLoudness) {
  std::vector<double> cone, piezo;
  for (const Heard& h : catalogue_heard()) {
    const double c = integrated_lufs(h.under(SpeakerModel::cone));
    const double p = integrated_lufs(h.under(SpeakerModel::piezo));
    if (std::isinf(c) && std::isinf(p)) continue;  // plays nothing (Flicker)
    cone.push_back(c);
    piezo.push_back(p);
  }
  ASSERT_EQ(cone.size(), 67u);
  const auto c = quartiles_of(cone), p = quartiles_of(piezo);
  EXPECT_NEAR(p.median, c.median, 1.0);
  EXPECT_LT(c.interquartile(), 1.5);
  EXPECT_LT(p.interquartile(), 7.0);
}

struct Golden {
  const char* name;
  SpeakerModel model;
  std::size_t samples;  // the effect's length plus the tail
  std::uint64_t hash;
};

void PrintTo(const Golden& g, std::ostream* out) { *out << g.name << " " << dsp::name_of(g.model); }

// Recorded on the default preset. A change here is a change in what a model sounds like:
// explain it in the commit that updates the figures.
const Golden kGolden[] = {
    {"karate", SpeakerModel::cone, 48940, 0xe6e8b0318c01d83b},
    {"karate", SpeakerModel::piezo, 48200, 0xdeda04250a9f9996},
    {"fart", SpeakerModel::cone, 2280, 0x5605391c24cb60c2},
    {"fart", SpeakerModel::piezo, 1510, 0x83a6af36de6dcdc6},
    {"arcade2", SpeakerModel::cone, 34520, 0x91de4f3578c819cb},
    {"expire", SpeakerModel::piezo, 613560, 0x128b363558501b04},
};

class SpeakerModelGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(SpeakerModelGolden, RendersTheRecordedSamples) {
  const Golden& g = GetParam();
  const effects::Item* item = effects::find_item(g.name);
  ASSERT_TRUE(item && item->routine);
  // Through the render path itself, the stage fed in the session's blocks.
  const std::vector<float> out =
      session::render_routine(item->routine, pc::default_cpu(), {.speaker = g.model});
  EXPECT_EQ(out.size(), g.samples);
  EXPECT_EQ(pcm16_hash(out), g.hash) << std::hex << "0x" << pcm16_hash(out);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, SpeakerModelGolden, ::testing::ValuesIn(kGolden), [](const auto& row) {
  return std::string(row.param.name) + "_" + std::string(dsp::name_of(row.param.model));
});

}  // namespace
