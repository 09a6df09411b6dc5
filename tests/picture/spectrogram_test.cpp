// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the spectrogram's levels and rows against known sounds.
#include "picture/spectrogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "pc/trace_reader.h"
#include "session/render.h"
#include "support/signal.h"

namespace {

constexpr double kRate = 48'000;
constexpr double kDivisor1193Hz = 1193181.0 / 1193;

// The speaker on a divisor-1193 square wave from 0.25 s to 0.75 s of a one-second run.
std::vector<float> pure_tone() {
  std::istringstream text(
      "vornaby-trace 1\nclock 1000000\n0 out 0x43 0xb6\n5 out 0x42 0xa9\n6 out 0x42 0x04\n"
      "10 in 0x61 0x30\n250000 out 0x61 0x33\n750000 out 0x61 0x30\n1000000 end\n");
  dsp::MemorySink memory;
  session::render_trace(pc::read_trace(text), memory);
  return memory.take();
}

int loudest_row(const picture::Spectrogram& s, int column) {
  int best = 0;
  for (int r = 1; r < s.rows; ++r)
    if (s.at(column, r) > s.at(column, best)) best = r;
  return best;
}

TEST(Spectrogram, ASineReadsItsAmplitudeInDbfsInTheRowOfItsFrequency) {
  struct Case {
    double hz, amplitude;
    int window;
    double db, reads_low_by;
  };
  // 6000 Hz lies on a bin of every window; 1000 Hz lies a third of a bin off for a
  // 2048-sample window, where Blackman-Harris reads up to 0.83 dB low, and the short
  // window's zero padding brings its reading back to the peak.
  for (const Case c : {Case{6000, 1.0, 1024, 0.0, 0.01}, Case{6000, 0.01, 2048, -40.0, 0.01},
                       Case{1000, 0.5, 2048, -6.02, 0.84}, Case{1000, 0.5, 256, -6.02, 0.05}}) {
    std::vector<float> samples(24'000);
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<float>(c.amplitude *
                                      std::sin(2 * std::numbers::pi * c.hz * static_cast<double>(i) / kRate));
    const picture::Spectrogram s =
        picture::analyse(samples, kRate, samples.size(), c.window, 50, 250, 20'000);
    const int row = static_cast<int>(c.hz / 80);
    for (const int column : {10, 25, 40}) {
      EXPECT_EQ(loudest_row(s, column), row) << c.hz << " Hz, column " << column;
      EXPECT_LE(s.at(column, row), c.db + 0.01) << c.hz << " Hz, window " << c.window;
      EXPECT_GE(s.at(column, row), c.db - c.reads_low_by) << c.hz << " Hz, window " << c.window;
    }
  }
}

TEST(Spectrogram, ThePitsPureToneHasItsPeakInThe1000HzRowAndSilenceAround) {
  const std::vector<float> samples = pure_tone();
  ASSERT_EQ(samples.size(), 48'000u);
  const picture::Spectrogram s = picture::analyse(samples, kRate, samples.size(), 256, 100, 250, 20'000);
  constexpr int kRow1000 = 12;  // 960 to 1040 Hz
  constexpr int kRow3000 = 37;  // the third harmonic, 3000.5 Hz
  const double fundamental_db = testing_support::db(testing_support::tone_amplitude(
      std::span<const float>(samples.data() + 14'400, 19'200), kRate, kDivisor1193Hz));
  for (int column = 30; column < 70; ++column) {
    ASSERT_EQ(loudest_row(s, column), kRow1000) << column;
    EXPECT_NEAR(s.at(column, kRow1000), fundamental_db, 0.85) << column;
    EXPECT_NEAR(s.at(column, kRow3000), fundamental_db - testing_support::db(3), 1.0) << column;
    EXPECT_LT(s.at(column, 25), s.at(column, kRow3000) - 30) << "between the harmonics: " << s.at(column, 25);
  }
  // Slices are a hundredth of a second; the analysis window reaches 2.7 ms beyond its own.
  for (int column = 0; column < 100; ++column) {
    const bool sounding = s.at(column, kRow1000) > -40;
    EXPECT_EQ(sounding, column >= 24 && column <= 75) << column;
  }
  for (int column = 0; column < 24; ++column)
    for (int row = 0; row < s.rows; ++row)
      ASSERT_EQ(s.at(column, row), picture::Spectrogram::kSilenceDb) << "the gate not yet open: " << column;
}

TEST(Spectrogram, ABurstShorterThanItsSliceIsKept) {
  // 15 s fitted to 700 columns: a slice is 1029 samples, the window 256, the burst 48,
  // 170 samples after the slice's centre.
  std::vector<float> samples(15 * 48'000);
  const std::size_t start = 7 * 48'000;
  for (std::size_t i = 0; i < 48; ++i)
    samples[start + i] =
        static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 5000 * static_cast<double>(i) / kRate));
  const picture::Spectrogram s = picture::analyse(samples, kRate, samples.size(), 256, 700, 250, 20'000);
  const int burst = static_cast<int>(start * 700 / samples.size());
  EXPECT_GT(s.at(burst, 62), -40) << "5 kHz, 1 ms, in the slice at 7 s";
  for (const int column : {0, burst - 3, burst + 3, 699})
    EXPECT_EQ(s.at(column, 62), picture::Spectrogram::kSilenceDb) << column;
}

TEST(Spectrogram, ASpanLongerThanTheSamplesIsSilenceAtTheEnd) {
  std::vector<float> samples(4'800, 0.25f);
  const picture::Spectrogram s = picture::analyse(samples, kRate, 48'000, 256, 100, 250, 20'000);
  EXPECT_GT(s.at(5, 0), -20);
  for (int column = 12; column < 100; ++column)
    ASSERT_EQ(s.at(column, 0), picture::Spectrogram::kSilenceDb) << column;
}

}  // namespace
