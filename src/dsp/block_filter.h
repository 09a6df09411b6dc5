// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker stage's filters run over blocks of samples, and the clamp after them.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "dsp/biquad.h"

namespace dsp {

// Clamps samples beyond full scale and counts them. Without branches, it runs as vector
// minimum and maximum in the caller's instruction set.
[[gnu::always_inline]] inline std::uint32_t clamp_counting(float* samples, std::size_t n) {
  std::uint32_t clipped = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const float y = samples[i];
    const float c = std::min(std::max(y, -1.0f), 1.0f);
    clipped += c != y;
    samples[i] = c;
  }
  return clipped;
}

// A cascade of up to three biquads and a gain, run on blocks of kBlock samples at a time as
// one linear step: the block's outputs and the state after it are a fixed matrix times the
// state before it and the block's inputs. A biquad run sample by sample waits on its own
// last output at every sample (a multiply and two adds, about 4 ns for three of them); the
// block step has no such chain inside a block, and its 16 x 16 matrix runs as 8-wide vector
// multiplies and adds: 0.9 ns a sample with AVX2 where the processor has it (0.7 ns with
// AVX-512's 16-wide ones), 2.8 ns with the baseline code.
//
// The matrix is worked out in double from the biquads (by running them on unit inputs and
// states), taken to a modal basis for each biquad's states, and rounded to float once. Every output is summed
// in a fixed order with no fused multiply-add, so the same input gives the same bits on every host and in
// WebAssembly; and blocks always start at multiples of kBlock samples from the first, so the bits do not
// depend on how the input is cut into pieces either.
class BlockFilter {
 public:
  static constexpr int kBlock = 10;
  static constexpr int kStates = 6;  // two per biquad

  // The cascade at unit gain. Working out the bound below takes a fraction of a
  // millisecond, so a filter is best made once and copied.
  explicit BlockFilter(std::span<const Biquad> cascade);

  // Scales every output by `gain` from now on.
  void set_gain(double gain);
  // Runs the baseline code even where AVX2 is present: the two give the same bits, and
  // this is how to check it.
  void use_baseline() { run_ = run_portable; }
#if defined(__x86_64__)
  // The same for the AVX2 code where AVX-512 is present.
  void use_avx2() { run_ = run_avx; }
#endif

  // Filters `blocks` blocks of kBlock samples from `in`, less `offset` (a level the rest
  // stands for), into `out` (which may be `in`). Outputs beyond +-1 come out as +-1 and are
  // counted in clipped().
  void run(const float* in, float* out, std::size_t blocks, float offset = 0) {
    run_(*this, in, out, blocks, offset);
  }

  // Filters blocks of zeros into `out`, as run() would a block at a time, until the filter
  // rests: after the first block that leaves bound() below `rest_bound`, rest(). Returns the
  // blocks it filtered, `blocks` unless it came to rest sooner.
  std::size_t run_zeros(float* out, std::size_t blocks, double rest_bound);

  // From now on the input stays at `level` for ever: the state is moved by what that level
  // held since ever would have made of it, so that zeros stand for the level. A high-pass
  // then decays from where it is, as with the level held, but to exact zeros rather than
  // to the rounding noise of a level cancelled in float.
  void hold(float level);
  // An upper bound of |output| from now on if the input is all zeros.
  double bound() const { return bound_of(state_); }
  // Whether the state is exactly zero; rest() makes it so.
  bool at_rest() const;
  std::uint64_t clipped() const { return clipped_; }
  void rest() { state_.fill(0); }

 private:
  // Eight rows of a matrix column, one 256-bit vector for AVX2; the baseline code takes them
  // as two 128-bit ones (SSE2, WebAssembly's SIMD), with the same operations on every row.
  using Vec = float __attribute__((vector_size(32)));
  static constexpr int kRows = kBlock + kStates;  // the block's outputs, then the next state
  static constexpr int kVecs = kRows / 8;
  static_assert(kRows % 8 == 0);

  // The same step for the baseline instruction set and, on x86-64, for AVX2 and AVX-512.
  static void run_portable(BlockFilter& f, const float* in, float* out, std::size_t blocks, float offset);
  template <bool kUntilRest>
  static std::size_t step_portable(BlockFilter& f, const float* in, float* out, std::size_t blocks,
                                   float offset, double rest_bound);
#if defined(__x86_64__)
  [[gnu::target("avx2")]] static void run_avx(BlockFilter& f, const float* in, float* out, std::size_t blocks,
                                              float offset);
  [[gnu::target("avx512f")]] static void run_avx512(BlockFilter& f, const float* in, float* out,
                                                    std::size_t blocks, float offset);
#endif

  using Matrix = std::array<std::array<double, kRows>, kRows>;  // [column][row]

  double bound_of(const std::array<float, kStates>& state) const;

  Matrix step_{};  // the block step in double, at unit gain
  double gain_ = 1;
  alignas(32) Vec input_[kBlock][kVecs];  // column l: what input l adds to every row
  alignas(32) Vec from_state_[kStates][kVecs];
  alignas(32) Vec input_sum_[kVecs];  // what a unit level on every input adds
  void (*run_)(BlockFilter&, const float*, float*, std::size_t, float);
  std::array<float, kStates> state_{};
  std::uint64_t clipped_ = 0;
  std::array<float, kStates> settled_{};  // the state that a unit input held for ever settles to
  double state_gain_ = 0;                 // largest future |output| per unit of max |state|, at unit gain
};

}  // namespace dsp
