// SPDX-License-Identifier: GPL-3.0-or-later
// The synthesis: band-limited steps added at every edge, the level, the high-pass.
#include "dsp/speaker_synth.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

struct Steps {
  std::int32_t* rising;
  std::int32_t* settled;
  std::size_t capacity;
};

#if defined(__x86_64__) && !defined(VORNABY_NO_CLONES)
#define VORNABY_AVX2_CLONE [[gnu::target_clones("avx2", "default")]]
#else
#define VORNABY_AVX2_CLONE
#endif

constexpr int kPositionBits =
    blep::kPhaseBits + kFracBits;  // a sample's phases and their interpolation steps

// Where an edge's taps go: buffer index k of the first, and the edge's position within its
// sample in 2^-kPositionBits. An edge at t is at sample (t - origin) / kUnitsPerSample; its
// taps start kLead samples before it, at buffer index k counted from sample next - kBack +
// kLead. Measured from that sample, one division gives both k (the whole part) and the
// sub-sample position. Times count from one sample before the origin, so that the start is
// never negative; an edge too late for samples already out goes as early as still open, one
// out of order no later than the buffer's end.
struct Place {
  std::size_t k = 0;
  std::uint64_t position = 0;
};
[[gnu::always_inline]] inline Place place_of(std::uint64_t t, std::uint64_t origin, std::uint64_t start,
                                             std::size_t last_k) {
  static_assert(kBack == kLead + 1);
  const std::uint64_t r = (t > origin ? t - origin : 0) + kUnitsPerSample;
  if (r < start) return {};
  const std::uint64_t local = r - start;
  if (local < (std::uint64_t{1} << (64 - kPositionBits))) {
    const std::uint64_t p = (local << kPositionBits) / kUnitsPerSample;
    return {static_cast<std::size_t>(std::min<std::uint64_t>(p >> kPositionBits, last_k)),
            p & ((std::uint64_t{1} << kPositionBits) - 1)};
  }
  const std::uint64_t n = local / kUnitsPerSample;
  return {static_cast<std::size_t>(std::min<std::uint64_t>(n, last_k)),
          ((local - n * kUnitsPerSample) << kPositionBits) / kUnitsPerSample};
}

// Adds one band-limited step per edge. Each step is a phase row interpolated towards the
// next, negated for a falling edge. Integer arithmetic only, so every build of it gives the
// same sums; on x86-64 the loop is built for AVX2 too and the processor's best is chosen
// when the program loads. The buffer holds the last edge's taps, the latest as edges come in
// order.
VORNABY_AVX2_CLONE void add_steps(Steps steps, std::span<const std::uint64_t> edges, std::uint64_t origin,
                                  std::uint64_t next, bool& level_io, std::size_t& used_io) {
  const blep::Table& table = blep::table();
  const std::size_t last_k = steps.capacity - (kTaps + 1);
  bool level = level_io;
  std::size_t used = used_io;
  std::int32_t* __restrict rising = steps.rising;
  std::int32_t* __restrict settled = steps.settled;
  const std::uint64_t start = next * kUnitsPerSample;
  for (const std::uint64_t t : edges) {
    const auto [k, position] = place_of(t, origin, start, last_k);
    used = std::max(used, k + kTaps + 1);
    const auto phase = static_cast<std::size_t>(position >> kFracBits);
    const auto frac = static_cast<std::int32_t>(position & ((1u << kFracBits) - 1));
    const std::int32_t* __restrict base = table.base[phase];
    const std::int16_t* __restrict slope = table.slope[phase];
    // A branch on the level rather than a branch-free negation: two vector operations fewer
    // for each eight taps, and levels that alternate are predicted.
    std::int32_t* __restrict dst = rising + k;
    if (level) {
      for (int i = 0; i < kTaps; ++i) dst[i] -= base[i] + ((std::int32_t{slope[i]} * frac) >> kFracBits);
      settled[k + kTaps] -= kScale;
    } else {
      for (int i = 0; i < kTaps; ++i) dst[i] += base[i] + ((std::int32_t{slope[i]} * frac) >> kFracBits);
      settled[k + kTaps] += kScale;
    }
    level = !level;
  }
  level_io = level;
  used_io = used;
}

#if defined(__x86_64__)
// The table for one multiply-add a tap: base = high + low, low its 10 low bits, so that
// base + ((slope * frac) >> 10) = high + ((slope * frac + low * 2^10) >> 10), the bracket
// one vpmaddwd of the pair (slope, low) with (frac, 2^10), exact in 32 bits.
struct PairTable {
  alignas(64) std::int16_t pair[kPhases][2 * kTaps];
  alignas(64) std::int32_t high[kPhases][kTaps];
};

const PairTable& pair_table() {
  static const PairTable pairs = [] {
    const blep::Table& table = blep::table();
    PairTable t{};
    for (int p = 0; p < kPhases; ++p) {
      for (int i = 0; i < kTaps; ++i) {
        const std::int32_t low = table.base[p][i] & ((1 << kFracBits) - 1);
        t.pair[p][2 * i] = table.slope[p][i];
        t.pair[p][2 * i + 1] = static_cast<std::int16_t>(low);
        t.high[p][i] = table.base[p][i] - low;
      }
    }
    return t;
  }();
  return pairs;
}

// Adds 16 lanes to the 16 samples from `d` on.
[[gnu::target("avx512f,avx512bw")]] inline void add_block(std::int32_t* d, __m512i lanes) {
  _mm512_storeu_si512(d, _mm512_add_epi32(_mm512_loadu_si512(d), lanes));
}

// The same sums with AVX-512. An edge's 32 taps come out in two 16-lane registers; they are
// moved into the 48 samples from the 16-sample boundary at or before their first, and summed
// there in three registers for as long as the edges stay in that window. A dense tone's
// edges then add up in registers, where the plain loop stores and reloads the same
// overlapping samples edge after edge (and waits for each store to land).
[[gnu::target("avx512f,avx512bw")]] void add_steps_avx512(Steps steps, std::span<const std::uint64_t> edges,
                                                          std::uint64_t origin, std::uint64_t next,
                                                          bool& level_io, std::size_t& used_io) {
  constexpr std::size_t kLanes = 16;
  const PairTable& table = pair_table();
  const std::size_t last_k = steps.capacity - (kTaps + 1);
  bool level = level_io;
  std::size_t used = used_io;
  std::int32_t* rising = steps.rising;
  std::int32_t* settled = steps.settled;
  const std::uint64_t start = next * kUnitsPerSample;
  const __m512i zero = _mm512_setzero_si512();
  const __m512i from = _mm512_setr_epi32(16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
  constexpr std::size_t kNone = ~std::size_t{0};
  __m512i w0 = zero, w1 = zero, w2 = zero;  // samples q .. q + 48, in registers
  std::size_t q = kNone;
  for (const std::uint64_t t : edges) {
    const auto [k, position] = place_of(t, origin, start, last_k);
    used = std::max(used, k + kTaps + 1);
    const auto phase = static_cast<std::size_t>(position >> kFracBits);
    const auto frac = static_cast<std::int32_t>(position & ((1u << kFracBits) - 1));
    const __m512i factors = _mm512_set1_epi32(frac | (1 << (kFracBits + 16)));
    const auto* pairs = reinterpret_cast<const __m512i*>(table.pair[phase]);
    const auto* high = reinterpret_cast<const __m512i*>(table.high[phase]);
    __m512i t0 =
        _mm512_add_epi32(_mm512_srai_epi32(_mm512_madd_epi16(_mm512_load_si512(pairs), factors), kFracBits),
                         _mm512_load_si512(high));
    __m512i t1 = _mm512_add_epi32(
        _mm512_srai_epi32(_mm512_madd_epi16(_mm512_load_si512(pairs + 1), factors), kFracBits),
        _mm512_load_si512(high + 1));
    if (level) {
      t0 = _mm512_sub_epi32(zero, t0);
      t1 = _mm512_sub_epi32(zero, t1);
    }
    settled[k + kTaps] += level ? -kScale : kScale;
    level = !level;
    const std::size_t at = k - k % kLanes;
    if (at + 3 * kLanes > steps.capacity) {
      // Too near the buffer's end for the window: straight into the buffer.
      alignas(64) std::int32_t taps[kTaps];
      _mm512_store_si512(taps, t0);
      _mm512_store_si512(taps + kLanes, t1);
      for (int i = 0; i < kTaps; ++i) rising[k + i] += taps[i];
      continue;
    }
    if (at != q) {
      if (q == kNone) {
      } else if (at == q + kLanes) {
        add_block(rising + q, w0);
        w0 = w1;
        w1 = w2;
        w2 = zero;
      } else {
        add_block(rising + q, w0);
        add_block(rising + q + kLanes, w1);
        add_block(rising + q + 2 * kLanes, w2);
        w0 = w1 = w2 = zero;
      }
      q = at;
    }
    const __m512i index = _mm512_sub_epi32(from, _mm512_set1_epi32(static_cast<int>(k - at)));
    w0 = _mm512_add_epi32(w0, _mm512_permutex2var_epi32(zero, index, t0));
    w1 = _mm512_add_epi32(w1, _mm512_permutex2var_epi32(t0, index, t1));
    w2 = _mm512_add_epi32(w2, _mm512_permutex2var_epi32(t1, index, zero));
  }
  if (q != kNone) {
    add_block(rising + q, w0);
    add_block(rising + q + kLanes, w1);
    add_block(rising + q + 2 * kLanes, w2);
  }
  level_io = level;
  used_io = used;
}
#endif

using AddSteps = void (*)(Steps, std::span<const std::uint64_t>, std::uint64_t, std::uint64_t, bool&,
                          std::size_t&);

AddSteps steps_code([[maybe_unused]] bool portable) {
#if defined(__x86_64__)
  static const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  if (wide && !portable) return add_steps_avx512;
#endif
  return add_steps;
}

}  // namespace

SpeakerSynth::SpeakerSynth(std::uint64_t origin, bool level, Output output)
    : origin_(origin),
      level_(level),
      output_(output),
      transitions_(kGrowth),
      settled_(kGrowth),
      settled_sum_(level ? kScale : 0),
      dc_(std::int64_t{settled_sum_} << kDcBits) {}

void SpeakerSynth::add_edges(std::span<const std::uint64_t> edges) {
  if (edges.empty()) return;
  const std::uint64_t r = edges.back() > origin_ ? edges.back() - origin_ : 0;
  const std::uint64_t n = std::max(r / kUnitsPerSample + kBack, next_ + kLead);
  const auto needed = static_cast<std::size_t>(n - kLead - next_) + kTaps + 1;
  if (transitions_.size() < needed) grow(needed);
  steps_code(portable_steps_)({transitions_.data(), settled_.data(), transitions_.size()}, edges, origin_,
                              next_, level_, used_);
}

void StepBatch::add_edges(std::uint64_t origin, std::span<const std::uint64_t> edges, bool level) {
  first_edge_ = edges.data();
  edge_count_ = edges.size();
  level_before_ = level_after_ = level;
  std::fill_n(rising_.begin(), std::min(used_, rising_.size()), 0);
  std::fill_n(settled_.begin(), std::min(used_, settled_.size()), 0);
  used_ = 0;
  if (edges.empty()) return;
  // Buffer index 0 at the first edge's first tap.
  const auto sample_of = [origin](std::uint64_t t) {
    return (t > origin ? t - origin : 0) / kUnitsPerSample;
  };
  next_ = sample_of(edges.front()) + kBack - kLead;
  const auto needed = static_cast<std::size_t>(sample_of(edges.back()) + kBack - kLead - next_) + kTaps + 1;
  if (rising_.size() < needed) {
    rising_.resize(needed + kGrowth);
    settled_.resize(needed + kGrowth);
  }
  steps_code(false)({rising_.data(), settled_.data(), rising_.size()}, edges, origin, next_, level_after_,
                    used_);
}

void SpeakerSynth::add_edges(std::span<const std::uint64_t> edges, const StepBatch& batch) {
  if (edges.empty()) return;
  if (batch.first_edge_ != edges.data() || batch.edge_count_ != edges.size() ||
      batch.level_before_ != level_ || batch.next_ < next_)
    return add_edges(edges);
  // Batch index i is our index i + offset: both count from their next_ - kBack.
  const auto offset = static_cast<std::size_t>(batch.next_ - next_);
  if (transitions_.size() < offset + batch.used_) grow(offset + batch.used_);
  std::int32_t* rising = transitions_.data() + offset;
  std::int32_t* settled = settled_.data() + offset;
  for (std::size_t i = 0; i < batch.used_; ++i) {
    rising[i] += batch.rising_[i];
    settled[i] += batch.settled_[i];
  }
  used_ = std::max(used_, offset + batch.used_);
  level_ = batch.level_after_;
}

void SpeakerSynth::grow(std::size_t size) {
  const std::size_t grown = std::max(size + kGrowth, transitions_.size() * 2);
  transitions_.resize(grown);
  settled_.resize(grown);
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

std::optional<float> SpeakerSynth::resting_value() const {
  // Nothing pending and the high-pass at its fixed point (it only moves for a difference of
  // 2^10 or more): every sample is an exact zero and the state stays as it is. The level
  // alone is then the settled one throughout.
  if (used_ > kBack) return std::nullopt;
  if (output_ == Output::level) return static_cast<float>(settled_sum_) * kOutputUnit;
  const std::int64_t settled_error = (std::int64_t{settled_sum_} << kDcBits) - dc_;
  if (settled_error >= 0 && settled_error < (std::int64_t{1} << kHighPassShift)) return 0.0f;
  return std::nullopt;
}

void SpeakerSynth::emit(std::uint64_t count, std::vector<float>& out) {
  if (const std::optional<float> value = resting_value()) {
    out.resize(out.size() + static_cast<std::size_t>(count), *value);  // a 32-bit size_t too
    next_ += count;
    return;
  }
  const auto n = static_cast<std::size_t>(count);
  if (transitions_.size() < kBack + n + 1) grow(kBack + n + 1);
  const std::size_t first = out.size();
  out.resize(first + n);
  if (output_ == Output::level) {
    emit_levels(n, out.data() + first);
  } else {
    emit_high_passed(n, out.data() + first);
  }
  retire(n);
}

void SpeakerSynth::emit_levels(std::size_t n, float* out) {
  const std::int32_t* rising = transitions_.data() + kBack;
  const std::int32_t* settled = settled_.data() + kBack;
  // x_i = settled_sum_ + settled[0..i] + rising[i]: a running sum, four lanes at a time as a
  // prefix sum in two shifted adds (SSE2, WebAssembly's SIMD), carried by its last lane.
  using Lanes = std::int32_t __attribute__((vector_size(16)));
  using Floats = float __attribute__((vector_size(16)));
  const Lanes zero = {0, 0, 0, 0};
  Lanes carry = {settled_sum_, settled_sum_, settled_sum_, settled_sum_};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    Lanes v, r;
    std::memcpy(&v, settled + i, sizeof v);
    std::memcpy(&r, rising + i, sizeof r);
    v += __builtin_shufflevector(zero, v, 0, 4, 5, 6);
    v += __builtin_shufflevector(zero, v, 0, 1, 4, 5);
    v += carry;
    carry = __builtin_shufflevector(v, v, 3, 3, 3, 3);
    const Floats x = __builtin_convertvector(v + r, Floats) * kOutputUnit;
    std::memcpy(out + i, &x, sizeof x);
  }
  std::int32_t sum = carry[0];
  for (; i < n; ++i) {
    sum += settled[i];
    out[i] = static_cast<float>(sum + rising[i]) * kOutputUnit;
  }
  settled_sum_ = sum;
}

void SpeakerSynth::emit_high_passed(std::size_t n, float* o) {
  if (scratch_.size() < n) scratch_.resize(n);
  const std::int32_t* rising = transitions_.data() + kBack;
  const std::int32_t* settled = settled_.data() + kBack;
  std::int32_t* d = scratch_.data();

  // The level of sample i is x_i = settled_sum_ + settled[0..i] + rising[i]. The high-pass
  // as it runs, dc += e >> 10 with e = (x << 20) - dc, becomes a recursion on its output
  // alone, e_{i+1} = e_i - (e_i >> 10) + ((x_{i+1} - x_i) << 20), whose chain is two
  // operations a sample instead of three; the level differences come first, vectorised.
  const std::int32_t x0 = settled_sum_ + settled[0] + rising[0];
  std::int32_t settled_total = 0;  // of settled[1..n)
  for (std::size_t i = 1; i < n; ++i) {
    d[i] = rising[i] - rising[i - 1] + settled[i];
    settled_total += settled[i];
  }
  std::int64_t e = (std::int64_t{x0} << kDcBits) - dc_;
  // Rounded to whole tap units (exact zeros at the fixed point), in place of the differences.
  constexpr std::int64_t kHalf = std::int64_t{1} << (kDcBits - 1);
  auto round = [](std::int64_t v) { return static_cast<std::int32_t>((v + kHalf) >> kDcBits); };
  auto step = [&](std::size_t i) {
    d[i] = round(e);
    e = e + (std::int64_t{d[i + 1]} << kDcBits) - (e >> kHighPassShift);
  };
  // Four at a time, so that the loop's own count costs a quarter.
  std::size_t i = 0;
  for (; i + 4 < n; i += 4) {
    step(i);
    step(i + 1);
    step(i + 2);
    step(i + 3);
  }
  for (; i + 1 < n; ++i) step(i);
  d[n - 1] = round(e);
  const std::int32_t x_last = x0 + settled_total + rising[n - 1] - rising[0];
  settled_sum_ += settled[0] + settled_total;
  dc_ = (std::int64_t{x_last} << kDcBits) - e + (e >> kHighPassShift);

  for (std::size_t j = 0; j < n; ++j) o[j] = static_cast<float>(d[j]) * kOutputUnit;
}

void SpeakerSynth::retire(std::size_t n) {
  // Move what is still to come to the front.
  const std::size_t kept = used_ > n ? used_ - n : 0;
  std::copy_n(transitions_.begin() + static_cast<std::ptrdiff_t>(n), kept, transitions_.begin());
  std::copy_n(settled_.begin() + static_cast<std::ptrdiff_t>(n), kept, settled_.begin());
  const std::size_t stale = std::max(used_, kBack + n);
  std::fill(transitions_.begin() + static_cast<std::ptrdiff_t>(kept),
            transitions_.begin() + static_cast<std::ptrdiff_t>(stale), 0);
  std::fill(settled_.begin() + static_cast<std::ptrdiff_t>(kept),
            settled_.begin() + static_cast<std::ptrdiff_t>(stale), 0);
  used_ = kept;
  next_ += n;
}

}  // namespace dsp
