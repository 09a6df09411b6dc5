// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the synthesis: pitch, passband, aliasing, and the same bits however it is fed.
#include "dsp/speaker_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "dsp/blep.h"
#include "dsp/format.h"
#include "pc/machine.h"
#include "pc/vtime.h"
#include "support/signal.h"
#include "support/square_wave.h"

namespace {

using testing_support::db;
using testing_support::spectrum;
using testing_support::square_edges;
using testing_support::square_tone;
using testing_support::synthesize;
using testing_support::tone_amplitude;
using testing_support::zero_crossing_frequency;

static_assert(dsp::kUnitsPerSecond == pc::kUnitsPerSecond && dsp::kUnitsPerSample == pc::kUnitsPerSample48k);

constexpr double kRate = dsp::kSampleRate;
constexpr std::uint64_t kClock = pc::kUnitsPerPitClock;
constexpr std::uint64_t kSecond = dsp::kUnitsPerSecond;
// Tones start from silence; measurements start once the high-pass has settled.
constexpr std::size_t kSettled = 14'400;  // 0.3 s
constexpr std::size_t kWindow = 32'768;

std::span<const float> steady(const std::vector<float>& samples) {
  return std::span(samples).subspan(kSettled, kWindow);
}

double frequency(unsigned d) { return static_cast<double>(pc::kPitHz) / d; }

// Amplitude of the fundamental of an ideal mode-3 square wave of levels 0 and 1, times the gain.
double ideal_fundamental(unsigned d) {
  const double duty = static_cast<double>((d + 1) / 2) / d;
  return dsp::SpeakerSynth::kGain * 2 / std::numbers::pi * std::sin(std::numbers::pi * duty);
}

TEST(SpeakerSynth, ToneFrequencyMatchesTheDivisor) {
  for (unsigned d : {100u, 1193u, 2000u, 20000u}) {
    const auto samples = square_tone(d);
    const double measured = zero_crossing_frequency(std::span(samples).subspan(kSettled), kRate);
    EXPECT_NEAR(measured / frequency(d), 1.0, 0.0005) << "divisor " << d;
  }
}

TEST(SpeakerSynth, PassbandIsFlatTo16kHz) {
  // Tones from 60 Hz to 15.9 kHz; odd divisors have a duty cycle off one half.
  for (unsigned d : {20000u, 4001u, 1193u, 300u, 151u, 100u, 87u, 75u}) {
    const double measured = tone_amplitude(steady(square_tone(d)), kRate, frequency(d));
    EXPECT_NEAR(db(measured / ideal_fundamental(d)), 0.0, 0.5) << "divisor " << d;
  }
}

TEST(SpeakerSynth, UltrasonicTonesLeaveNoAudibleAlias) {
  const double reference = tone_amplitude(steady(square_tone(1193)), kRate, frequency(1193));
  // Divisor 18 (66 kHz) is the highest tone the tone primitives make; up to divisor 59
  // (20.2 kHz) the fundamental itself lies above hearing.
  for (unsigned d = 18; d <= 59; ++d) {
    double at = 0;
    const double alias = spectrum(steady(square_tone(d)), kRate).peak(20, 20'000, &at);
    EXPECT_LT(db(alias / reference), -70) << "divisor " << d << " at " << at << " Hz";
  }
}

TEST(SpeakerSynth, SamplesAreBitIdenticalHoweverTheInputIsSliced) {
  std::mt19937_64 random(1993);
  std::vector<std::uint64_t> edges;
  for (std::uint64_t t = 1000; t < kSecond / 2; t += random() % (kClock * 400)) edges.push_back(t);
  const auto whole = synthesize(edges, kSecond / 2);

  dsp::SpeakerSynth synth;
  std::vector<float> sliced;
  auto next = edges.begin();
  for (std::uint64_t until = 0; until < kSecond / 2; until += random() % (kSecond / 100)) {
    const auto last = std::upper_bound(next, edges.end(), until);
    synth.add_edges(std::span(next, last));
    synth.render_until(until, sliced);
    next = last;
  }
  synth.add_edges(std::span(next, edges.end()));
  synth.finish(kSecond / 2, sliced);

  ASSERT_EQ(sliced.size(), whole.size());
  EXPECT_TRUE(std::equal(whole.begin(), whole.end(), sliced.begin()));
}

// Steps worked out apart, slice by slice, and taken in: the same samples as the edges added
// directly, in both outputs; and where a batch cannot stand for its edges (another level,
// taps reaching back before samples already out, other edges), the edges are added instead.
TEST(SpeakerSynth, StepsWorkedOutApartGiveTheSameSamples) {
  std::mt19937_64 random(1994);
  std::vector<std::uint64_t> edges;
  for (std::uint64_t t = 1000; t < kSecond / 2; t += random() % (kClock * 60)) edges.push_back(t);
  for (const auto output : {dsp::SpeakerSynth::Output::high_passed, dsp::SpeakerSynth::Output::level}) {
    const auto run = [&](auto&& add) {
      dsp::SpeakerSynth synth(0, false, output);
      std::vector<float> out;
      auto next = edges.begin();
      bool level = false;
      for (std::uint64_t until = 0; until < kSecond / 2; until += random() % (kSecond / 50)) {
        const auto last = std::upper_bound(next, edges.end(), until);
        add(synth, std::span(next, last), level);
        level ^= ((last - next) & 1) != 0;
        synth.render_until(until, out);
        next = last;
      }
      add(synth, std::span(next, edges.end()), level);
      synth.finish(kSecond / 2, out);
      return out;
    };
    const auto direct =
        run([](dsp::SpeakerSynth& synth, std::span<const std::uint64_t> e, bool) { synth.add_edges(e); });
    dsp::StepBatch batch;
    const auto apart = run([&](dsp::SpeakerSynth& synth, std::span<const std::uint64_t> e, bool level) {
      batch.add_edges(0, e, level);
      synth.add_edges(e, batch);
    });
    EXPECT_TRUE(apart == direct);
    // A batch made for the other level, or for edges a sample earlier, is not taken.
    const auto wrong_level = run([&](dsp::SpeakerSynth& synth, std::span<const std::uint64_t> e, bool level) {
      batch.add_edges(0, e, !level);
      synth.add_edges(e, batch);
    });
    EXPECT_TRUE(wrong_level == direct);
    // Edges that come after samples they reach are out: taken as happening at once.
    const std::vector<std::uint64_t> late = {kSecond / 4 - 30 * dsp::kUnitsPerSample,
                                             kSecond / 4 - 20 * dsp::kUnitsPerSample};
    const auto late_edges = [&](bool use_batch) {
      dsp::SpeakerSynth synth(0, false, output);
      std::vector<float> out;
      synth.add_edges(std::span(edges).first(10));
      synth.render_until(kSecond / 4, out);
      if (use_batch) {
        batch.add_edges(0, late, synth.level());
        synth.add_edges(late, batch);
      } else {
        synth.add_edges(late);
      }
      synth.finish(kSecond / 2, out);
      return out;
    };
    EXPECT_TRUE(late_edges(true) == late_edges(false));
  }
}

// The processor's widest code for the steps (AVX-512, with its window of sums in registers)
// and the portable code give the same samples: dense and sparse edges, bursts, edges out of
// order (one far ahead put at the buffer's end), late ones, in slices. Where the processor has no
// AVX-512 both are the portable code.
TEST(SpeakerSynth, EveryInstructionSetGivesTheSameSamples) {
  std::mt19937_64 random(2024);
  std::vector<std::uint64_t> mixed;
  for (std::uint64_t t = 1000; t < kSecond / 2;) {
    mixed.push_back(t);
    t += random() % 8 == 0 ? random() % (kClock * 2000) : random() % (kClock * 12);
  }
  std::vector<std::uint64_t> unsorted = square_edges(50, 3, 60'000);
  for (std::size_t i = 0; i + 1 < unsorted.size(); i += 97) std::swap(unsorted[i], unsorted[i + 50]);
  // An edge far beyond the last of its call goes at the buffer's end.
  std::vector<std::uint64_t> far = square_edges(30, 5, 500'000);
  for (std::size_t i = 500; i < far.size(); i += 997)
    far.insert(far.begin() + static_cast<std::ptrdiff_t>(i), kSecond);
  const std::vector<std::vector<std::uint64_t>> streams = {square_edges(18, 7, 600'000), mixed, unsorted,
                                                           far};
  for (const auto output : {dsp::SpeakerSynth::Output::high_passed, dsp::SpeakerSynth::Output::level}) {
    for (const auto& edges : streams) {
      const auto run = [&](bool portable) {
        dsp::SpeakerSynth synth(0, false, output);
        if (portable) synth.use_portable_steps();
        std::mt19937_64 slices(7);
        std::vector<float> out;
        auto next = edges.begin();
        for (std::uint64_t until = 0; until < kSecond / 2; until += slices() % (kSecond / 40)) {
          const auto last = std::min(edges.end(), next + static_cast<std::ptrdiff_t>(slices() % 3000));
          synth.add_edges(std::span(next, last));
          synth.render_until(until, out);  // later edges than `until` come late
          next = last;
        }
        synth.add_edges(std::span(next, edges.end()));
        synth.finish(kSecond / 2, out);
        return out;
      };
      const std::vector<float> best = run(false);
      EXPECT_GT(std::count_if(best.begin(), best.end(), [](float v) { return v != 0; }), 1000);
      EXPECT_TRUE(best == run(true)) << edges.size() << " edges";
    }
  }
}

TEST(SpeakerSynth, SamplesMatchTheReferenceOnEveryHost) {
  // FNV-1a over the sample bits of a fixed input: a different host, compiler or libm that
  // changed one bit of the kernel table or the arithmetic would change it.
  std::uint64_t hash = 0xcbf29ce484222325;
  for (float s : square_tone(1193)) {
    std::uint32_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    hash = (hash ^ bits) * 0x100000001b3;
  }
  EXPECT_EQ(hash, 15752891188613460579u);
}

TEST(SpeakerSynth, AnEdgeIsHalfRisenAtItsOwnTime) {
  // One rising edge `fraction` of a sample after sample 1000 of a stream whose origin is
  // off the sample grid; the step is odd-symmetric about its middle.
  const std::uint64_t origin = 123'456'789;
  auto rise = [&](double fraction) {
    dsp::SpeakerSynth synth(origin);
    const std::uint64_t edge[] = {origin + 1000 * dsp::kUnitsPerSample +
                                  static_cast<std::uint64_t>(fraction * dsp::kUnitsPerSample)};
    synth.add_edges(edge);
    std::vector<float> out;
    synth.finish(origin + 1100 * dsp::kUnitsPerSample, out);
    return out;
  };
  const double gain = dsp::SpeakerSynth::kGain;
  const auto on = rise(0), half = rise(0.5), quarter = rise(0.25), three_quarters = rise(0.75);
  EXPECT_NEAR(on[1000], gain / 2, 1e-3);
  EXPECT_LT(on[999], gain / 2 - 0.1);
  EXPECT_NEAR(half[1000] + half[1001], gain, 1e-3);
  EXPECT_LT(half[1000], gain / 2 - 0.1);
  // A quarter before the middle on one, a quarter after it on the other.
  EXPECT_NEAR(quarter[1000] + three_quarters[1001], gain, 1e-3);
  EXPECT_LT(quarter[1000], gain / 2 - 0.05);
}

TEST(SpeakerSynth, RendersOnlySamplesNoLaterEdgeCanChange) {
  const std::uint64_t edge[] = {100 * dsp::kUnitsPerSample + 5};
  dsp::SpeakerSynth synth;
  std::vector<float> out;
  synth.render_until(edge[0], out);
  // An edge at the `until` time still reaches back blep::kLead samples.
  EXPECT_EQ(out.size(), 100u - dsp::blep::kLead);
  synth.add_edges(edge);
  synth.finish(200 * dsp::kUnitsPerSample, out);
  EXPECT_EQ(out, synthesize({edge[0]}, 200 * dsp::kUnitsPerSample));
  EXPECT_EQ(synth.samples_rendered(), 200u);
}

TEST(SpeakerSynth, AClosedGateSettlesToExactSilence) {
  auto edges = square_edges(1193, 0, pc::kPitHz / 2);
  if (edges.size() % 2) edges.pop_back();  // end low
  const auto out = synthesize(edges, 2 * kSecond);
  const auto after_close = std::span(out).subspan(edges.back() / dsp::kUnitsPerSample + dsp::blep::kTaps);
  // The tone's mean level was a half; dropping to zero from there is heard as a click.
  EXPECT_LT(after_close[0], -0.2f);
  EXPECT_LT(testing_support::rms(after_close.subspan(kRate / 4, 2400)), 1e-3);
  EXPECT_TRUE(std::all_of(after_close.begin() + kRate, after_close.end(), [](float s) { return s == 0; }));
}

TEST(SpeakerSynth, NeverClips) {
  // Divisor 1 and 2 tones (above 0.5 MHz), a gate held open, and dense random edges.
  std::mt19937_64 random(4);
  std::vector<std::uint64_t> bursts;
  for (std::uint64_t t = 0; t < kSecond / 4; t += 1 + random() % (dsp::kUnitsPerSample * 3))
    bursts.push_back(t);
  for (const auto& edges :
       {square_edges(1, 0, 300'000), square_edges(2, 0, 300'000), square_edges(30, 0, 300'000), bursts}) {
    const auto out = synthesize(edges, kSecond / 4);
    const float peak =
        *std::max_element(out.begin(), out.end(), [](float a, float b) { return std::abs(a) < std::abs(b); });
    EXPECT_LT(std::abs(peak), 0.82f);
  }
}

TEST(SpeakerSynth, ALateEdgeIsTakenAsHappeningAtOnce) {
  dsp::SpeakerSynth synth;
  std::vector<float> out;
  synth.render_until(kSecond / 10, out);
  const std::size_t rendered = out.size();
  const std::uint64_t edges[] = {kSecond / 20, kSecond / 2};  // the first one before what is out
  synth.add_edges(edges);
  synth.finish(kSecond, out);
  EXPECT_GT(out[rendered + 2], 0.45f);
  EXPECT_LT(std::abs(out.back()), 1e-3f);
}

TEST(SpeakerSynth, StartingHighIsSilentUntilTheFirstEdge) {
  dsp::SpeakerSynth synth(0, true);
  std::vector<float> out;
  const std::uint64_t edge[] = {kSecond / 2};
  synth.add_edges(edge);
  synth.finish(kSecond, out);
  EXPECT_TRUE(std::all_of(out.begin(), out.begin() + kRate / 2 - 20, [](float s) { return s == 0; }));
  EXPECT_LT(out[kRate / 2 + 20], -0.4f);
}

TEST(BlepTable, NeighbouringPhasesMeetAndNoInputCanClip) {
  const auto& t = dsp::blep::table();
  for (int p = 0; p < dsp::blep::kPhases; ++p) {
    for (int i = 0; i < dsp::blep::kTaps; ++i) {
      const std::int32_t next = p + 1 < dsp::blep::kPhases ? t.base[p + 1][i] : (i ? t.base[0][i - 1] : 0);
      ASSERT_EQ(t.base[p][i] + t.slope[p][i], next) << "phase " << p << " tap " << i;
    }
  }
  EXPECT_EQ(t.base[0][dsp::blep::kTaps - 1], dsp::blep::kScale);
  // The output swings at most by the step's total variation times the gain.
  for (int p = 0; p < dsp::blep::kPhases; ++p) {
    double variation = std::abs(dsp::blep::kScale - t.base[p][dsp::blep::kTaps - 1]) + std::abs(t.base[p][0]);
    for (int i = 1; i < dsp::blep::kTaps; ++i) variation += std::abs(t.base[p][i] - t.base[p][i - 1]);
    EXPECT_LT(variation / dsp::blep::kScale * dsp::SpeakerSynth::kGain, 0.82) << "phase " << p;
  }
}

TEST(BlepTable, BuiltTableIsTheDesignBitForBit) {
  // The table compiled in is the one design_table() computes, and both are the table the
  // synthesizer has always used: FNV-1a over its bytes, pinned.
  const auto& built = dsp::blep::table();
  const dsp::blep::Table designed = dsp::blep::design_table();
  EXPECT_EQ(std::memcmp(&built, &designed, sizeof built), 0);
  static_assert(sizeof built == sizeof built.base + sizeof built.slope, "no padding bytes");
  std::uint64_t hash = 0xcbf29ce484222325;
  for (std::size_t i = 0; i < sizeof built; ++i)
    hash = (hash ^ reinterpret_cast<const unsigned char*>(&built)[i]) * 0x100000001b3;
  EXPECT_EQ(hash, 0xdfc35c40cfe41014u);
}

TEST(SpeakerSynth, ToneProgrammedThroughThePortsSoundsAt1000Hz) {
  pc::Machine machine;
  machine.out(0x43, 0xB6);
  machine.out(0x42, 0xA9);
  machine.out(0x42, 0x04);
  machine.out(0x61, static_cast<std::uint8_t>(machine.in(0x61) | 3));
  dsp::SpeakerSynth synth(0, false);
  std::vector<float> out;
  for (int slice = 1; slice <= 240; ++slice) {
    machine.idle_until(slice * pc::from_ms(5));
    synth.add_edges(machine.edges_until(machine.now()));
    machine.clear_edges();
    synth.render_until(machine.now(), out);
  }
  const double measured = zero_crossing_frequency(std::span(out).subspan(kSettled), kRate);
  EXPECT_NEAR(measured, frequency(1193), 0.01);
  EXPECT_NEAR(tone_amplitude(std::span(out).subspan(kSettled, kWindow), kRate, measured),
              ideal_fundamental(1193), 0.005);
}

}  // namespace
