// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the 16-bit conversion against std::lround, every code path.
#include "dsp/pcm16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "dsp/blep.h"
#include "dsp/speaker_synth.h"

namespace {

std::int16_t reference(float s) {
  return static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
}

// Both the processor's best code and the baseline code.
void expect_as_lround(const std::vector<float>& in) {
  for (auto* convert : {&dsp::to_pcm16, &dsp::to_pcm16_baseline}) {
    std::vector<std::int16_t> out(in.size());
    convert(in.data(), in.size(), out.data());
    for (std::size_t i = 0; i < in.size(); ++i)
      ASSERT_EQ(out[i], reference(in[i]))
          << "sample " << in[i] << " (bits 0x" << std::hex << std::bit_cast<std::uint32_t>(in[i]) << ")"
          << (convert == &dsp::to_pcm16 ? "" : ", baseline code");
  }
}

TEST(Pcm16, RoundsEverySynthesizerOutputAsLround) {
  // The synthesizer's samples are whole tap units times the gain, converted exactly: q * 2^-23
  // for integer q. Every such value up to full scale and a little beyond, both signs.
  constexpr float kUnit = static_cast<float>(dsp::SpeakerSynth::kGain) / dsp::blep::kScale;
  static_assert(kUnit == 0x1p-23f);
  constexpr std::int32_t kBeyond = (1 << 23) + 4096;
  std::vector<float> in;
  in.reserve(2 * kBeyond + 1);
  for (std::int32_t q = -kBeyond; q <= kBeyond; ++q) in.push_back(static_cast<float>(q) * kUnit);
  expect_as_lround(in);
}

TEST(Pcm16, RoundsOtherValuesAsLround) {
  // Values a sink may be given from elsewhere: arbitrary bit patterns within +-2, the values
  // just around each half step, and the extremes.
  std::mt19937 random(16);
  std::vector<float> in;
  for (int i = 0; i < 2'000'000; ++i) {
    const float s = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (std::abs(s) <= 2) in.push_back(s);
  }
  for (int k = -32767; k < 32767; k += 7) {
    const float half = (static_cast<float>(k) + 0.5f) / 32767.0f;
    for (float s : {std::nextafter(half, -2.0f), half, std::nextafter(half, 2.0f)}) in.push_back(s);
  }
  const float inf = std::numeric_limits<float>::infinity();
  for (float s : {0.0f, -0.0f, 1.0f, -1.0f, 1.5f, -1.5f, inf, -inf, 1e30f, -1e30f, 0.49999997f / 32767})
    in.push_back(s);
  expect_as_lround(in);
}

}  // namespace
