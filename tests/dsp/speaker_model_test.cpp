// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the speaker stage: names, volume, and each model's measured response.
#include "dsp/speaker_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "dsp/block_filter.h"
#include "dsp/format.h"
#include "dsp/speaker_synth.h"
#include "pc/vtime.h"
#include "support/signal.h"
#include "support/square_wave.h"

namespace {

using dsp::Section;
using dsp::SpeakerModel;
using dsp::SpeakerStage;
using testing_support::db;
using testing_support::rms;
using testing_support::square_edges;
using testing_support::square_tone;
using testing_support::synthesize;
using testing_support::tone_amplitude;

constexpr double kRate = dsp::kSampleRate;
constexpr std::uint64_t kClock = pc::kUnitsPerPitClock;
constexpr double kPitHz = pc::kPitHz;
constexpr double kHalfLsb = 0.5 / 32'767;  // below it a sample rounds to 0 in 16 bits

// The samples through a stage, fed `chunk` samples at a time, and its tail.
std::vector<float> heard(SpeakerModel model, std::span<const float> in, double volume_db = 0,
                         std::size_t chunk = 4096, std::uint64_t* clipped = nullptr) {
  SpeakerStage stage(model, volume_db);
  std::vector<float> out;
  for (std::size_t i = 0; i < in.size(); i += chunk)
    stage.process(in.subspan(i, std::min(chunk, in.size() - i)), out);
  stage.finish(out);
  if (clipped) *clipped = stage.clipped();
  return out;
}

// The model's design curve at `hz` in dB, level included: each section's analog prototype
// at the bilinear transform's warped frequency, prewarped at its own corner.
double design_db(SpeakerModel model, double hz) {
  std::complex<double> h = 1;
  for (const Section& s : dsp::design_of(model)) {
    const std::complex<double> p(
        0, std::tan(std::numbers::pi * hz / kRate) / std::tan(std::numbers::pi * s.corner_hz / kRate));
    switch (s.kind) {
      case Section::Kind::high_pass2:
        h *= p * p / (p * p + p / s.q + 1.0);
        break;
      case Section::Kind::low_pass2:
        h /= p * p + p / s.q + 1.0;
        break;
      case Section::Kind::high_pass1:
        h *= p / (p + 1.0);
        break;
      case Section::Kind::low_pass1:
        h /= p + 1.0;
        break;
    }
  }
  return db(std::abs(h)) + dsp::level_db_of(model);
}

// The model's biquads run one sample at a time in transposed direct form II, in double, at
// the model's level.
std::vector<double> in_double(SpeakerModel model, const std::vector<float>& in) {
  const std::vector<dsp::Biquad> cascade = dsp::biquads_of(dsp::design_of(model), kRate);
  std::vector<double> s(2 * cascade.size()), out;
  const double gain = std::pow(10.0, dsp::level_db_of(model) / 20);
  for (float sample : in) {
    double x = sample;
    for (std::size_t k = 0; k < cascade.size(); ++k) {
      const dsp::Biquad& q = cascade[k];
      const double y = q.b0 * x + s[2 * k];
      s[2 * k] = q.b1 * x - q.a1 * y + s[2 * k + 1];
      s[2 * k + 1] = q.b2 * x - q.a2 * y;
      x = y;
    }
    out.push_back(gain * x);
  }
  return out;
}

std::vector<std::uint32_t> bits_of(const std::vector<float>& samples) {
  std::vector<std::uint32_t> bits(samples.size());
  std::transform(samples.begin(), samples.end(), bits.begin(),
                 [](float s) { return std::bit_cast<std::uint32_t>(s); });
  return bits;
}

double peak(std::span<const float> s) {
  double p = 0;
  for (float v : s) p = std::max(p, double{std::fabs(v)});
  return p;
}

TEST(SpeakerModelNames, ParseAndList) {
  EXPECT_EQ(dsp::parse_speaker_model("ideal"), SpeakerModel::ideal);
  EXPECT_EQ(dsp::parse_speaker_model("cone"), SpeakerModel::cone);
  EXPECT_EQ(dsp::parse_speaker_model("Piezo"), SpeakerModel::piezo);
  for (const char* bad : {"nosuch", "", "con", "cones", "piezo "})
    EXPECT_EQ(dsp::parse_speaker_model(bad), std::nullopt) << bad;
  EXPECT_EQ(dsp::speaker_model_names(), "ideal, cone, piezo");
  for (SpeakerModel m : {SpeakerModel::ideal, SpeakerModel::cone, SpeakerModel::piezo})
    EXPECT_EQ(dsp::parse_speaker_model(dsp::name_of(m)), m);
}

TEST(SpeakerStage, VolumeOutsideItsRangeIsRefused) {
  for (double v : {-60.01, 12.01, 200.0, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_THROW(SpeakerStage(SpeakerModel::cone, v), std::invalid_argument) << v;
  EXPECT_NO_THROW(SpeakerStage(SpeakerModel::cone, -60));
  EXPECT_NO_THROW(SpeakerStage(SpeakerModel::piezo, 12));
}

TEST(SpeakerStage, IdealAtVolumeZeroIsTheSynthesisBitForBit) {
  const std::vector<float> in = square_tone(1193);
  SpeakerStage stage(SpeakerModel::ideal);
  EXPECT_TRUE(stage.passes_through());
  EXPECT_EQ(bits_of(heard(SpeakerModel::ideal, in, 0, 777)), bits_of(in));
  EXPECT_FALSE(SpeakerStage(SpeakerModel::ideal, -6).passes_through());
  EXPECT_FALSE(SpeakerStage(SpeakerModel::cone).passes_through());
}

// Each model against its design curve, from the fundamental of steady square waves: the
// ratio of what the model gives to what ideal gives over the same samples, once the
// synthesis's own high-pass has settled.
TEST(SpeakerStage, ResponseAtFiveTonesFollowsTheDesign) {
  for (unsigned d : {11'932u, 3'977u, 1'193u, 398u, 149u}) {
    const double hz = kPitHz / d;
    const std::vector<float> in = square_tone(d);
    const auto window = [](const std::vector<float>& s) { return std::span(s).subspan(14'400, 32'768); };
    const double ideal = tone_amplitude(window(in), kRate, hz);
    for (SpeakerModel model : {SpeakerModel::cone, SpeakerModel::piezo}) {
      const std::vector<float> out = heard(model, in);
      const double measured = db(tone_amplitude(window(out), kRate, hz) / ideal);
      EXPECT_NEAR(measured, design_db(model, hz), 0.01) << dsp::name_of(model) << " at " << hz << " Hz";
    }
  }
}

// The shapes the models stand for, on the design curves the test above holds them to.
TEST(SpeakerStage, DesignsHaveTheirLoudspeakersShapes) {
  const auto rel = [](SpeakerModel m, double hz, double ref_hz) {
    return design_db(m, hz) - design_db(m, ref_hz);
  };
  // Cone: third order below the corner (18 dB per octave), flat within 3 dB over 250 Hz -
  // 3.5 kHz, the resonance lift under 3 dB, and falling by 8 kHz.
  EXPECT_NEAR(rel(SpeakerModel::cone, 25, 50), -18, 0.5);
  for (double hz = 250; hz <= 3'500; hz *= 1.1)
    EXPECT_LT(std::fabs(rel(SpeakerModel::cone, hz, 1'000)), 3) << hz;
  EXPECT_LT(rel(SpeakerModel::cone, 8'000, 1'000), -8);
  EXPECT_LT(rel(SpeakerModel::cone, 100, 1'000), -10);
  // Piezo: its peak between 3 and 4 kHz, over 25 dB below it at 1 kHz and under, and
  // at least 18 dB down an octave above. Below the resonance the housed disc radiates from
  // its front alone: second order (12 dB per octave), no back wave cancelling it.
  EXPECT_NEAR(rel(SpeakerModel::piezo, 250, 500), -12, 0.5);
  double best = -1e9, best_hz = 0;
  for (double hz = 500; hz < 12'000; hz *= 1.01) {
    if (design_db(SpeakerModel::piezo, hz) > best) best = design_db(SpeakerModel::piezo, hz), best_hz = hz;
  }
  EXPECT_GT(best_hz, 3'000);
  EXPECT_LT(best_hz, 4'000);
  EXPECT_LT(design_db(SpeakerModel::piezo, 1'000) - best, -25);
  EXPECT_LT(design_db(SpeakerModel::piezo, 2 * best_hz) - best, -18);
}

TEST(SpeakerStage, SamplesDoNotDependOnHowTheInputIsCut) {
  const std::vector<float> in = square_tone(398);
  // The level itself, as render gives it: bursts with the speaker held high for 30 ms
  // between them, long enough for the held level to become the filter's rest.
  std::vector<std::uint64_t> edges = square_edges(5'000, 1'000, 60'000);
  edges.push_back(61'000 * kClock);  // left high
  const std::vector<std::uint64_t> second = square_edges(3'000, 96'000, 150'000);
  edges.insert(edges.end(), second.begin(), second.end());
  dsp::SpeakerSynth synth(0, false, dsp::SpeakerSynth::Output::level);
  std::vector<float> level;
  synth.add_edges(edges);
  synth.finish(200'000 * kClock, level);
  for (SpeakerModel model : {SpeakerModel::cone, SpeakerModel::piezo}) {
    const auto whole = bits_of(heard(model, in, 0, in.size()));
    const auto level_whole = bits_of(heard(model, level, 0, level.size()));
    for (std::size_t chunk : {1u, 7u, 10u, 241u}) {
      EXPECT_EQ(bits_of(heard(model, in, 0, chunk)), whole) << chunk;
      EXPECT_EQ(bits_of(heard(model, level, 0, chunk)), level_whole) << "the level, " << chunk;
    }
  }
}

// A burst that leaves the level high, then the end of the stream at a falling edge with the
// synthesis still far from zero: the stage starts at zero, decays to below half an LSB
// within 50 ms, and what it stopped at stays quiet for good.
TEST(SpeakerStage, StartsAndEndsAtZeroWithABoundedTail) {
  const auto edges = square_edges(5'000, 1'000, 120'000);  // about 0.1 s of 239 Hz
  const std::vector<float> in = synthesize(edges, edges.back() + 24 * kClock);
  ASSERT_GT(std::fabs(in.back()), 0.1);
  for (SpeakerModel model : {SpeakerModel::cone, SpeakerModel::piezo}) {
    const std::vector<float> out = heard(model, in);
    EXPECT_EQ(out.front(), 0.0f);
    ASSERT_GT(out.size(), in.size());
    EXPECT_LE(out.size() - in.size(), SpeakerStage::kMaxTail) << dsp::name_of(model);
    EXPECT_LT(peak(std::span(out).last(10)), kHalfLsb) << dsp::name_of(model);

    // Against the cascade run sample by sample in double on the same input held at its last
    // level for 0.2 s more: within float rounding all along, and quiet after the tail.
    std::vector<float> longer_in = in;
    longer_in.resize(in.size() + 9'600, in.back());
    const std::vector<double> longer = in_double(model, longer_in);
    double difference = 0;
    for (std::size_t i = 0; i < out.size(); ++i)
      difference = std::max(difference, std::fabs(longer[i] - out[i]));
    EXPECT_LT(difference, 1e-6) << dsp::name_of(model);
    double after = 0;
    for (std::size_t i = out.size(); i < longer.size(); ++i) after = std::max(after, std::fabs(longer[i]));
    EXPECT_LT(after, kHalfLsb) << dsp::name_of(model);
  }
}

// The models are driven by the level itself, as render gives it to them: a speaker that
// starts high, plays a burst and stays high comes out as exact zeros before the burst and,
// once the decay has passed, for good; and the burst sounds as it does through the
// high-passed stream (the two differ only by the DC blocker's few degrees of phase).
TEST(SpeakerStage, ALevelHeldAnywhereIsExactSilence) {
  const auto edges = square_edges(5'000, 24'000, 144'000);    // 0.1 s of 239 Hz, from 20 ms on
  const std::uint64_t end = edges.back() + 600'000 * kClock;  // and 0.5 s more, high
  dsp::SpeakerSynth synth(0, true, dsp::SpeakerSynth::Output::level);
  std::vector<float> level;
  synth.add_edges(edges);
  synth.finish(end, level);
  ASSERT_EQ(level.back(), static_cast<float>(dsp::SpeakerSynth::kGain));
  dsp::SpeakerSynth passed(0, true);
  std::vector<float> high_passed;
  passed.add_edges(edges);
  passed.finish(end, high_passed);
  for (SpeakerModel model : {SpeakerModel::cone, SpeakerModel::piezo}) {
    SpeakerStage stage(model);
    ASSERT_TRUE(stage.takes_level());
    stage.start_at(static_cast<float>(dsp::SpeakerSynth::kGain));
    std::vector<float> out;
    stage.process(level, out);
    stage.finish(out);
    EXPECT_EQ(peak(std::span(out).first(900)), 0.0) << dsp::name_of(model);
    EXPECT_EQ(peak(std::span(out).last(12'000)), 0.0) << dsp::name_of(model);
    const std::vector<float> reference = heard(model, high_passed);
    const auto burst = [](std::span<const float> s) { return rms(s.subspan(1'000, 4'800)); };
    EXPECT_NEAR(20 * std::log10(burst(out) / burst(reference)), 0.0, 0.05) << dsp::name_of(model);
  }
}

// The high-passes take out DC: over a steady tone, and over a whole render of a short burst
// whose synthesized samples average far from zero.
TEST(SpeakerStage, HoldsNoDc) {
  const auto mean = [](std::span<const float> s) {
    return std::accumulate(s.begin(), s.end(), 0.0) / static_cast<double>(s.size());
  };
  // Hann-weighted, so that the part period at the ends does not count.
  const auto weighted_mean = [](std::span<const float> s) {
    double sum = 0, weights = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const double w =
          1 - std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(s.size()));
      sum += w * s[i];
      weights += w;
    }
    return sum / weights;
  };
  const std::vector<float> steady_in = square_tone(1'193);
  const std::vector<std::uint64_t> burst = {1'000 * kClock, 40'000 * kClock};  // 33 ms high
  const std::vector<float> burst_in = synthesize(burst, 48'000 * kClock);
  ASSERT_GT(mean(burst_in), 0.005);
  for (SpeakerModel model : {SpeakerModel::cone, SpeakerModel::piezo}) {
    const std::vector<float> steady = heard(model, steady_in);
    EXPECT_LT(std::fabs(weighted_mean(std::span(steady).subspan(14'400, 48'000))), 1e-5)
        << dsp::name_of(model);
    const std::vector<float> out = heard(model, burst_in);
    EXPECT_LT(std::fabs(mean(out)), 1e-6) << dsp::name_of(model);
  }
}

// The cone's level: a steady 1 kHz tone at -18 dBFS RMS (the loudest effect's peak is then
// -8.4 dBFS, checked with the catalogue in tests/session).
TEST(SpeakerStage, ConeCalibrationPutsA1kHzToneAtMinus18dBFS) {
  const std::vector<float> out = heard(SpeakerModel::cone, square_tone(1'193));
  EXPECT_NEAR(db(rms(std::span(out).subspan(14'400, 32'768))), -18.0, 0.1);
}

TEST(SpeakerStage, VolumeIsAGainOnTop) {
  const std::vector<float> in = square_tone(1'193);
  for (SpeakerModel model : {SpeakerModel::ideal, SpeakerModel::cone, SpeakerModel::piezo}) {
    const auto steady_rms = [](const std::vector<float>& s) {
      return rms(std::span(s).subspan(14'400, 32'768));
    };
    const double level = steady_rms(heard(model, in));
    for (double v : {-60.0, -6.0, 5.0}) {
      const double at_v = steady_rms(heard(model, in, v));
      EXPECT_NEAR(db(at_v / level), v, 1e-4) << dsp::name_of(model) << " at " << v << " dB";
    }
  }
}

// Tones loud enough under each model to clip at +12 dB (the piezo's near its resonance):
// the samples stop at full scale and are counted; at 0 dB the same tones do not clip.
TEST(SpeakerStage, ClippingIsClampedAndCounted) {
  const struct {
    SpeakerModel model;
    unsigned divisor;
  } cases[] = {{SpeakerModel::ideal, 1'193}, {SpeakerModel::cone, 3'977}, {SpeakerModel::piezo, 341}};
  for (const auto& c : cases) {
    const std::vector<float> in = square_tone(c.divisor);
    std::uint64_t clipped = 0;
    const std::vector<float> quiet = heard(c.model, in, 0, 4096, &clipped);
    EXPECT_EQ(clipped, 0u) << dsp::name_of(c.model);
    EXPECT_LT(peak(quiet), 1.0);
    const std::vector<float> loud = heard(c.model, in, 12, 4096, &clipped);
    const auto at_full_scale = static_cast<std::uint64_t>(
        std::count_if(loud.begin(), loud.end(), [](float s) { return std::fabs(s) == 1.0f; }));
    // Every clamped sample is at full scale; a sample may also land on it exactly.
    EXPECT_GT(clipped, 100u) << dsp::name_of(c.model);
    EXPECT_GE(at_full_scale, clipped);
    EXPECT_LE(at_full_scale, clipped + 2);
    EXPECT_EQ(peak(loud), 1.0);
  }
}

// The AVX-512, AVX2 and baseline code of the block step give the same bits, clamping
// included (each where the processor has it); the baseline's calls of one to four blocks
// take both its paths, blocks two at a time and one alone.
TEST(BlockFilter, EveryInstructionSetGivesTheSameBits) {
  std::vector<float> in = square_tone(149);
  const std::vector<float> low = square_tone(11'932);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = 2 * in[i] + low[i];  // clips now and then
  in.resize(in.size() / dsp::BlockFilter::kBlock * dsp::BlockFilter::kBlock);
  for (SpeakerModel model : {SpeakerModel::cone, SpeakerModel::piezo}) {
    const std::vector<dsp::Biquad> cascade = dsp::biquads_of(dsp::design_of(model), kRate);
    dsp::BlockFilter best(cascade), baseline(cascade);
    best.set_gain(8);
    baseline.set_gain(8);
    baseline.use_baseline();
    std::vector<float> a(in.size()), b(in.size());
    const std::size_t blocks = in.size() / dsp::BlockFilter::kBlock;
    best.run(in.data(), a.data(), blocks);
    for (std::size_t at = 0, n = 1; at < blocks; at += n, n = n % 4 + 1) {
      const std::size_t offset = at * dsp::BlockFilter::kBlock;
      baseline.run(in.data() + offset, b.data() + offset, std::min(n, blocks - at));
    }
    EXPECT_GT(best.clipped(), 0u);
    EXPECT_EQ(best.clipped(), baseline.clipped());
    EXPECT_EQ(bits_of(a), bits_of(b)) << dsp::name_of(model);
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) {
      dsp::BlockFilter avx2(cascade);
      avx2.set_gain(8);
      avx2.use_avx2();
      std::vector<float> c(in.size());
      avx2.run(in.data(), c.data(), blocks);
      EXPECT_EQ(bits_of(c), bits_of(b)) << dsp::name_of(model);
      EXPECT_EQ(avx2.clipped(), baseline.clipped());
    }
#endif
  }
}

// A decay on zeros in one call (run_zeros) gives the bits of one block a call, stops at the
// same block with the filter at rest, and runs every block when the bound is never met;
// the baseline's own loop for it gives the same as every instruction set's.
TEST(BlockFilter, ZerosUntilRestGoAsBlockByBlock) {
  constexpr std::size_t kBlock = dsp::BlockFilter::kBlock;
  std::vector<float> loud = square_tone(149);
  loud.resize(loud.size() / 8 / kBlock * kBlock);  // ends mid-tone: the state is far from rest
  for (SpeakerModel model : {SpeakerModel::cone, SpeakerModel::piezo}) {
    const std::vector<dsp::Biquad> cascade = dsp::biquads_of(dsp::design_of(model), kRate);
    for (const double rest_bound : {0x1p-40, 0.0}) {
      const std::size_t blocks = rest_bound > 0 ? 100'000 : 300;
      // Block by block, as the stage ran its quiet blocks.
      dsp::BlockFilter reference(cascade);
      std::vector<float> scratch(loud.size());
      reference.run(loud.data(), scratch.data(), loud.size() / kBlock);
      std::vector<float> expected(blocks * kBlock);
      static constexpr float kZeros[kBlock] = {};
      std::size_t expected_blocks = blocks;
      for (std::size_t b = 0; b < blocks; ++b) {
        reference.run(kZeros, expected.data() + b * kBlock, 1);
        if (reference.bound() < rest_bound) {
          reference.rest();
          expected_blocks = b + 1;
          break;
        }
      }
      expected.resize(expected_blocks * kBlock);
      ASSERT_LT(expected_blocks, 100'000u) << "the cone and the piezo come to rest";
      for (const bool baseline : {false, true}) {
        dsp::BlockFilter filter(cascade);
        if (baseline) filter.use_baseline();
        filter.run(loud.data(), scratch.data(), loud.size() / kBlock);
        std::vector<float> got(blocks * kBlock);
        const std::size_t ran = filter.run_zeros(got.data(), blocks, rest_bound);
        got.resize(ran * kBlock);
        EXPECT_EQ(ran, expected_blocks) << dsp::name_of(model) << (baseline ? ", baseline" : "");
        EXPECT_EQ(bits_of(got), bits_of(expected)) << dsp::name_of(model) << (baseline ? ", baseline" : "");
        EXPECT_EQ(filter.at_rest(), rest_bound > 0);
      }
    }
  }
}

}  // namespace
