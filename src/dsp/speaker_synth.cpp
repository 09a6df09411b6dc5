// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/speaker_synth.h"

#include <algorithm>

#include "dsp/blep.h"
#include "dsp/format.h"

namespace dsp {

namespace {

using blep::kFracBits;
using blep::kLead;
using blep::kPhases;
using blep::kScale;
using blep::kTaps;

// Samples kept before the next one to emit, so that the first taps of an edge in the first
// kLead samples land in the buffer; they are never emitted.
constexpr std::size_t kBack = kLead + 1;
constexpr std::size_t kGrowth = 4096;
// The high-pass runs on the level with kDcBits more fraction bits than the taps.
constexpr int kDcBits = 20;
constexpr int kHighPassShift = 10;  // corner 48 kHz / 2^10 / 2 pi = 7.5 Hz
// Gain per tap unit: a power of two, so the conversion to float is exact.
constexpr float kOutputUnit = static_cast<float>(SpeakerSynth::kGain) / kScale;
static_assert(kOutputUnit == 0x1p-23f);

// One interpolated step row into the transition buffer, negated for a falling edge. With
// restrict and out of line, GCC vectorises it to 16 x 16 -> 32-bit multiplies; inlined, it
// falls back to emulated 32-bit ones at a third less speed.
template <bool kFalling>
[[gnu::noinline]] void add_row(std::int32_t* __restrict dst, const std::int32_t* __restrict base,
                               const std::int16_t* __restrict slope, std::int16_t frac) {
  for (int i = 0; i < kTaps; ++i) {
    const std::int32_t v = base[i] + ((slope[i] * frac) >> kFracBits);
    dst[i] += kFalling ? -v : v;
  }
}

}  // namespace

SpeakerSynth::SpeakerSynth(std::uint64_t origin, bool level)
    : table_(blep::table()),
      origin_(origin),
      level_(level),
      transitions_(kGrowth),
      settled_(kGrowth),
      settled_sum_(level ? kScale : 0),
      dc_(std::int64_t{settled_sum_} << kDcBits) {}

void SpeakerSynth::add_edges(std::span<const std::uint64_t> edges) {
  for (std::uint64_t t : edges) add_edge(t);
}

void SpeakerSynth::grow(std::size_t size) {
  const std::size_t grown = std::max(size + kGrowth, transitions_.size() * 2);
  transitions_.resize(grown);
  settled_.resize(grown);
}

void SpeakerSynth::add_edge(std::uint64_t t) {
  const std::uint64_t r = t > origin_ ? t - origin_ : 0;
  std::uint64_t n = r / kUnitsPerSample;
  std::uint64_t offset = r - n * kUnitsPerSample;
  if (n + kBack < next_ + kLead) {  // too late for samples already out
    n = next_ + kLead - kBack;
    offset = 0;
  }
  const auto k = static_cast<std::size_t>(n + kBack - kLead - next_);
  used_ = std::max(used_, k + kTaps + 1);
  if (transitions_.size() < used_) grow(used_);

  constexpr std::uint64_t kSteps = std::uint64_t{kPhases} << kFracBits;
  const std::uint64_t position = offset * kSteps / kUnitsPerSample;
  const auto phase = static_cast<std::size_t>(position >> kFracBits);
  const auto frac = static_cast<std::int16_t>(position & ((1u << kFracBits) - 1));

  if (level_) {
    add_row<true>(transitions_.data() + k, table_.base[phase], table_.slope[phase], frac);
    settled_[k + kTaps] -= kScale;
  } else {
    add_row<false>(transitions_.data() + k, table_.base[phase], table_.slope[phase], frac);
    settled_[k + kTaps] += kScale;
  }
  level_ = !level_;
}

void SpeakerSynth::render_until(std::uint64_t until, std::vector<float>& out) {
  if (until <= origin_) return;
  const std::uint64_t u = (until - origin_) / kUnitsPerSample;
  if (u > next_ + kLead) emit(u - kLead - next_, out);
}

void SpeakerSynth::finish(std::uint64_t end, std::vector<float>& out) {
  if (end <= origin_) return;
  const std::uint64_t count = (end - origin_ + kUnitsPerSample - 1) / kUnitsPerSample;
  if (count > next_) emit(count - next_, out);
}

void SpeakerSynth::emit(std::uint64_t samples, std::vector<float>& out) {
  // A count that fits the output vector, also where std::size_t is 32 bits wide.
  const auto count = static_cast<std::size_t>(samples);
  // Nothing pending and the high-pass at its fixed point (it only moves for a difference of
  // 2^10 or more): every sample is an exact zero and the state stays as it is.
  const std::int64_t settled_error = (std::int64_t{settled_sum_} << kDcBits) - dc_;
  if (used_ <= kBack && settled_error >= 0 && settled_error < (std::int64_t{1} << kHighPassShift)) {
    out.resize(out.size() + count, 0.0f);
    next_ += count;
    return;
  }
  if (transitions_.size() < kBack + count) grow(kBack + count);
  const std::size_t first = out.size();
  out.resize(first + count);
  float* o = out.data() + first;
  const std::int32_t* rising = transitions_.data() + kBack;
  const std::int32_t* settled = settled_.data() + kBack;
  std::int32_t sum = settled_sum_;
  std::int64_t dc = dc_;
  for (std::size_t i = 0; i < count; ++i) {
    sum += settled[i];
    // One-pole high-pass: dc follows the level with time constant 2^10 samples; flooring
    // leaves it at most 2^10 units above a steady level, which the rounding to tap units
    // below turns into exact zeros.
    const std::int64_t e = (std::int64_t{sum + rising[i]} << kDcBits) - dc;
    dc += e >> kHighPassShift;
    o[i] = static_cast<float>((e + (std::int64_t{1} << (kDcBits - 1))) >> kDcBits) * kOutputUnit;
  }
  settled_sum_ = sum;
  dc_ = dc;

  // Move what is still to come to the front.
  const std::size_t kept = used_ > count ? used_ - count : 0;
  std::copy_n(transitions_.begin() + static_cast<std::ptrdiff_t>(count), kept, transitions_.begin());
  std::copy_n(settled_.begin() + static_cast<std::ptrdiff_t>(count), kept, settled_.begin());
  const std::size_t stale = std::max(used_, kBack + count);
  std::fill(transitions_.begin() + static_cast<std::ptrdiff_t>(kept),
            transitions_.begin() + static_cast<std::ptrdiff_t>(stale), 0);
  std::fill(settled_.begin() + static_cast<std::ptrdiff_t>(kept),
            settled_.begin() + static_cast<std::ptrdiff_t>(stale), 0);
  used_ = kept;
  next_ += count;
}

}  // namespace dsp
