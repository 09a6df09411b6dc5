// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker stage's cascades run over blocks, in vector code where the processor has it.
#include "dsp/block_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace dsp {

namespace {

constexpr int kBlock = BlockFilter::kBlock;
constexpr int kStates = BlockFilter::kStates;
constexpr int kRows = kBlock + kStates;

using Matrix = std::array<std::array<double, kRows>, kRows>;

// Four rows of a matrix column, or of the block's outputs and state: the baseline code's
// lanes (SSE2, WebAssembly's SIMD).
using Quad = float __attribute__((vector_size(16)));
constexpr int kQuads = kRows / 4;

// Rows 4 q to 4 q + 3 of `column`; memcpy, not std::bit_cast, which the libc++ of Debian's
// emscripten lacks, and no 256-bit vector passed by value outside AVX code.
[[gnu::always_inline]] inline Quad quad(const float* column, int q) {
  Quad v;
  std::memcpy(&v, column + 4 * q, sizeof v);
  return v;
}

// Lane i of v in every lane.
template <int i>
[[gnu::always_inline]] inline Quad broadcast(Quad v) {
  return __builtin_shufflevector(v, v, i, i, i, i);
}

// One sample through the cascade in transposed direct form II, in double.
double step(std::span<const Biquad> cascade, std::array<double, kStates>& s, double x) {
  for (std::size_t k = 0; k < cascade.size(); ++k) {
    const Biquad& q = cascade[k];
    const double y = q.b0 * x + s[2 * k];
    s[2 * k] = q.b1 * x - q.a1 * y + s[2 * k + 1];
    s[2 * k + 1] = q.b2 * x - q.a2 * y;
    x = y;
  }
  return x;
}

// Column c of the block step: the response to a unit input at sample c (c < kBlock) or to a
// unit state c - kBlock; the block's outputs, then the state after it.
Matrix block_step(std::span<const Biquad> cascade) {
  Matrix m{};
  for (int c = 0; c < kRows; ++c) {
    std::array<double, kStates> s{};
    if (c >= kBlock) s[c - kBlock] = 1;
    for (int j = 0; j < kBlock; ++j) m[c][j] = step(cascade, s, j == c ? 1.0 : 0.0);
    for (int i = 0; i < kStates; ++i) m[c][kBlock + i] = s[i];
  }
  return m;
}

// The block step in a better basis for each biquad's two states: rotated and scaled for a
// pair of complex poles, one state per pole for real ones. Rounded to float, the direct
// form's step moves poles near z = 1 enough for errors only 80 dB below the signal; these
// are some 600 times smaller (the biquad's own transposed direct form has a companion matrix,
// whose eigenvectors (lambda, -a2) make the change of basis).
Matrix in_modal_basis(const Matrix& m, std::span<const Biquad> cascade) {
  using Block = std::array<std::array<double, 2>, 2>;
  std::array<Block, kStates / 2> t{}, inverse{};
  for (std::size_t k = 0; k < kStates / 2; ++k) {
    t[k] = {{{1, 0}, {0, 1}}};
    if (k < cascade.size() && cascade[k].a2 != 0) {
      const double a1 = cascade[k].a1, a2 = cascade[k].a2;
      const double disc = a1 * a1 / 4 - a2;
      if (disc < 0) {
        t[k] = {{{-a1 / 2, std::sqrt(-disc)}, {-a2, 0}}};
      } else if (disc > 0) {
        const double root = std::sqrt(disc);
        t[k] = {{{-a1 / 2 + root, -a1 / 2 - root}, {-a2, -a2}}};
      }
    }
    const Block& b = t[k];
    const double det = b[0][0] * b[1][1] - b[0][1] * b[1][0];
    inverse[k] = {{{b[1][1] / det, -b[0][1] / det}, {-b[1][0] / det, b[0][0] / det}}};
  }
  // State columns times T, then state rows by T^-1.
  Matrix right = m;
  for (int k = 0; k < kStates / 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int r = 0; r < kRows; ++r)
        right[kBlock + 2 * k + j][r] =
            m[kBlock + 2 * k][r] * t[k][0][j] + m[kBlock + 2 * k + 1][r] * t[k][1][j];
  Matrix out = right;
  for (int c = 0; c < kRows; ++c)
    for (int k = 0; k < kStates / 2; ++k)
      for (int i = 0; i < 2; ++i)
        out[c][kBlock + 2 * k + i] =
            inverse[k][i][0] * right[c][kBlock + 2 * k] + inverse[k][i][1] * right[c][kBlock + 2 * k + 1];
  return out;
}

// Solves a x = b by Gauss-Jordan elimination with partial pivoting.
std::array<double, kStates> solve(std::array<std::array<double, kStates>, kStates> a,
                                  std::array<double, kStates> b) {
  for (int col = 0; col < kStates; ++col) {
    int pivot = col;
    for (int r = col + 1; r < kStates; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    std::swap(a[col], a[pivot]);
    std::swap(b[col], b[pivot]);
    for (int r = 0; r < kStates; ++r) {
      if (r == col) continue;
      const double f = a[r][col] / a[col][col];
      for (int k = col; k < kStates; ++k) a[r][k] -= f * a[col][k];
      b[r] -= f * b[col];
    }
  }
  for (int r = 0; r < kStates; ++r) b[r] /= a[r][r];
  return b;
}

}  // namespace

BlockFilter::BlockFilter(std::span<const Biquad> cascade) : run_(run_portable) {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) run_ = run_avx;
  if (__builtin_cpu_supports("avx512f")) run_ = run_avx512;
#endif
  if (cascade.size() * 2 > kStates) throw std::invalid_argument("BlockFilter: at most three biquads");
  step_ = in_modal_basis(block_step(cascade), cascade);
  const Matrix& m = step_;
  set_gain(1);

  // The state a held unit input settles to: x = A x + B 1, with A and B the block step's
  // state rows.
  std::array<std::array<double, kStates>, kStates> a{};
  std::array<double, kStates> b{};
  for (int i = 0; i < kStates; ++i) {
    for (int k = 0; k < kStates; ++k) a[i][k] = (i == k ? 1.0 : 0.0) - m[kBlock + k][kBlock + i];
    for (int l = 0; l < kBlock; ++l) b[i] += m[l][kBlock + i];
  }
  const std::array<double, kStates> settled = solve(a, b);
  for (int i = 0; i < kStates; ++i) settled_[i] = static_cast<float>(settled[i]);

  // Future outputs from a state x alone are C A^k x for block k: the largest row sum of
  // |C A^k| bounds them per unit of max |x|. The decay is followed until it is a billionth
  // of the largest, or for at most ten seconds.
  std::array<std::array<double, kStates>, kStates> power{};  // A^k, [column][row]
  for (int i = 0; i < kStates; ++i) power[i][i] = 1;
  for (int k = 0; k < 48'000; ++k) {
    double block_max = 0;
    for (int j = 0; j < kBlock; ++j) {
      double row = 0;
      for (int i = 0; i < kStates; ++i) {
        double cji = 0;
        for (int t = 0; t < kStates; ++t) cji += m[kBlock + t][j] * power[i][t];
        row += std::fabs(cji);
      }
      block_max = std::max(block_max, row);
    }
    state_gain_ = std::max(state_gain_, block_max);
    if (k > 0 && block_max < 1e-9 * state_gain_) break;
    std::array<std::array<double, kStates>, kStates> next{};
    for (int i = 0; i < kStates; ++i)
      for (int r = 0; r < kStates; ++r)
        for (int t = 0; t < kStates; ++t) next[i][r] += m[kBlock + t][kBlock + r] * power[i][t];
    power = next;
  }
}

void BlockFilter::set_gain(double gain) {
  gain_ = gain;
  for (int c = 0; c < kRows; ++c) {
    Vec* column = c < kBlock ? input_[c] : from_state_[c - kBlock];
    for (int r = 0; r < kRows; ++r)
      column[r / 8][r % 8] = static_cast<float>(r < kBlock ? gain * step_[c][r] : step_[c][r]);
  }
  for (int r = 0; r < kRows; ++r) {
    double sum = 0;
    for (int c = 0; c < kBlock; ++c) sum += step_[c][r];
    input_sum_[r / 8][r % 8] = static_cast<float>(r < kBlock ? gain * sum : sum);
  }
}

// The block step on four 128-bit vectors of four rows each (SSE2, WebAssembly's SIMD), with
// the same multiplies and adds on every row in the same order as the AVX2 code. The matrix is
// taken into locals first, so that the compiler knows that the outputs do not change it; the
// state stays in the vectors of the last block's rows 8 to 15 and goes to the next block as
// broadcast lanes, where a store and a reload of it would wait on the store. Taking the
// matrix in costs as much as a few blocks, so a run of zeros until the filter rests goes in
// one call too (kUntilRest: a block at a time, the bound checked after each), not a call a
// block; it returns the blocks it ran.
template <bool kUntilRest>
std::size_t BlockFilter::step_portable(BlockFilter& f, const float* in, float* out, std::size_t blocks,
                                       float offset, double rest_bound) {
  static_assert(kRows == 16 && kBlock == 10);
  const auto* input = reinterpret_cast<const float(*)[kRows]>(f.input_);
  const auto* from_state = reinterpret_cast<const float(*)[kRows]>(f.from_state_);
  Quad m[kBlock][kQuads], s[kStates][kQuads], o[kQuads];  // inputs, states, offset
  for (int q = 0; q < kQuads; ++q) {
    for (int l = 0; l < kBlock; ++l) m[l][q] = quad(input[l], q);
    for (int i = 0; i < kStates; ++i) s[i][q] = quad(from_state[i], q);
    o[q] = quad(reinterpret_cast<const float*>(f.input_sum_), q) * -offset;
  }
  // Rows 8 to 11 and 12 to 15: the state is rows 10 to 15.
  Quad rows8 = {0, 0, f.state_[0], f.state_[1]};
  Quad rows12 = {f.state_[2], f.state_[3], f.state_[4], f.state_[5]};
  // Rows 4 q on: the offset, then the inputs (8 and 9 only for rows 8 on, which the AVX2
  // code's second vector holds).
  const auto inputs = [&](const float* x, int q) {
    Quad a = o[q] + m[0][q] * x[0];
    for (int l = 1; l < kBlock; ++l)
      if (l < 8 || q >= 2) a += m[l][q] * x[l];
    return a;
  };
  // Then the state, as a tree of sums; the block's outputs stored, the next state kept.
  const auto finish = [&](Quad(&acc)[kQuads], float* y) {
    const Quad x[kStates] = {broadcast<2>(rows8),  broadcast<3>(rows8),  broadcast<0>(rows12),
                             broadcast<1>(rows12), broadcast<2>(rows12), broadcast<3>(rows12)};
#pragma GCC unroll 4
    for (int q = 0; q < kQuads; ++q) {
      const Quad left = (acc[q] + s[0][q] * x[0]) + (s[1][q] * x[1] + s[2][q] * x[2]);
      const Quad right = (s[3][q] * x[3] + s[4][q] * x[4]) + s[5][q] * x[5];
      acc[q] = left + right;
    }
    std::memcpy(y, &acc[0], sizeof acc[0]);
    std::memcpy(y + 4, &acc[1], sizeof acc[1]);
    using Halves = std::uint64_t __attribute__((vector_size(16)));
    const std::uint64_t outputs8 = reinterpret_cast<Halves>(acc[2])[0];  // rows 8 and 9
    std::memcpy(y + 8, &outputs8, sizeof outputs8);
    rows8 = acc[2];
    rows12 = acc[3];
  };
  std::size_t b = 0;
  bool rested = false;
  if constexpr (kUntilRest) {
    while (b < blocks && !rested) {
      Quad acc[kQuads];
#pragma GCC unroll 4
      for (int q = 0; q < kQuads; ++q) acc[q] = inputs(in, q);
      finish(acc, out);
      out += kBlock;
      ++b;
      rested = f.bound_of({rows8[2], rows8[3], rows12[0], rows12[1], rows12[2], rows12[3]}) < rest_bound;
    }
    blocks = b;
  }
  // Two blocks at a time: the second's inputs do not wait on the first, and each coefficient
  // taken serves both.
  for (; b + 2 <= blocks; b += 2, in += 2 * kBlock, out += 2 * kBlock) {
    Quad first[kQuads], second[kQuads];
#pragma GCC unroll 4
    for (int q = 0; q < kQuads; ++q) {
      first[q] = inputs(in, q);
      second[q] = inputs(in + kBlock, q);
    }
    finish(first, out);
    finish(second, out + kBlock);
  }
  if (b < blocks) {
    Quad acc[kQuads];
#pragma GCC unroll 4
    for (int q = 0; q < kQuads; ++q) acc[q] = inputs(in, q);
    finish(acc, out);
    out += kBlock;
  }
  for (int i = 0; i < kStates; ++i) f.state_[i] = i < 2 ? rows8[2 + i] : rows12[i - 2];
  out -= blocks * kBlock;
  // Clamped in a pass of its own, over what is still in the cache.
  f.clipped_ += clamp_counting(out, blocks * kBlock);
  if (rested) f.rest();
  return blocks;
}

void BlockFilter::run_portable(BlockFilter& f, const float* in, float* out, std::size_t blocks,
                               float offset) {
  step_portable<false>(f, in, out, blocks, offset, 0);
}

std::size_t BlockFilter::run_zeros(float* out, std::size_t blocks, double rest_bound) {
  static constexpr float kZeros[kBlock] = {};
  if (run_ == run_portable) return step_portable<true>(*this, kZeros, out, blocks, 0, rest_bound);
  for (std::size_t b = 0; b < blocks; ++b) {
    run_(*this, kZeros, out + b * kBlock, 1, 0);
    if (bound() < rest_bound) {
      rest();
      return b + 1;
    }
  }
  return blocks;
}

#if defined(__x86_64__)
// The block step on two 256-bit vectors of eight rows each.
void BlockFilter::run_avx(BlockFilter& f, const float* in, float* out, std::size_t blocks, float offset) {
  std::array<float, kStates> x = f.state_;
  for (std::size_t b = 0; b < blocks; ++b, in += kBlock, out += kBlock) {
    // Inputs first: they do not wait on the previous block. Rows of outputs before an
    // input's own sample have zero coefficients and are left out a vector at a time. The
    // offset goes first (-0 + y is y, so that no offset changes nothing).
    Vec acc[kVecs];
    for (int r = 0; r < kVecs; ++r) acc[r] = f.input_sum_[r] * -offset + f.input_[0][r] * in[0];
    for (int l = 1; l < kBlock; ++l)
      for (int r = l / 8; r < kVecs; ++r) acc[r] += f.input_[l][r] * in[l];
    // The state as a tree of sums, so that the chain from one block's state to the next is
    // one multiply and three adds.
    for (int r = 0; r < kVecs; ++r) {
      const Vec left =
          (acc[r] + f.from_state_[0][r] * x[0]) + (f.from_state_[1][r] * x[1] + f.from_state_[2][r] * x[2]);
      const Vec right =
          (f.from_state_[3][r] * x[3] + f.from_state_[4][r] * x[4]) + f.from_state_[5][r] * x[5];
      acc[r] = left + right;
    }
    for (int j = 0; j < kBlock; ++j) out[j] = acc[j / 8][j % 8];
    for (int i = 0; i < kStates; ++i) x[i] = acc[(kBlock + i) / 8][(kBlock + i) % 8];
  }
  f.state_ = x;
  out -= blocks * kBlock;
  // Clamped in a pass of its own, over what is still in the cache.
  f.clipped_ += clamp_counting(out, blocks * kBlock);
}

// The same step with all 16 rows in one 512-bit vector: the same multiplies and adds on every
// lane in the same order, half the instructions. Rows an input cannot reach are left out by
// a mask, as the AVX2 code leaves out their vector.
void BlockFilter::run_avx512(BlockFilter& f, const float* in, float* out, std::size_t blocks, float offset) {
  static_assert(kRows == 16 && kBlock > 8);
  __m512 input[kBlock], from_state[kStates];
  for (int l = 0; l < kBlock; ++l) input[l] = _mm512_loadu_ps(reinterpret_cast<const float*>(&f.input_[l]));
  for (int i = 0; i < kStates; ++i)
    from_state[i] = _mm512_loadu_ps(reinterpret_cast<const float*>(&f.from_state_[i]));
  const __m512 offset_row =
      _mm512_mul_ps(_mm512_loadu_ps(reinterpret_cast<const float*>(&f.input_sum_)), _mm512_set1_ps(-offset));
  constexpr __mmask16 kLaterRows = 0xFF00;
  __m512 x[kStates];
  for (int i = 0; i < kStates; ++i) x[i] = _mm512_set1_ps(f.state_[i]);
  for (std::size_t b = 0; b < blocks; ++b, in += kBlock, out += kBlock) {
    __m512 acc = _mm512_add_ps(offset_row, _mm512_mul_ps(input[0], _mm512_set1_ps(in[0])));
    for (int l = 1; l < 8; ++l) acc = _mm512_add_ps(acc, _mm512_mul_ps(input[l], _mm512_set1_ps(in[l])));
    for (int l = 8; l < kBlock; ++l)
      acc = _mm512_mask_add_ps(acc, kLaterRows, acc, _mm512_mul_ps(input[l], _mm512_set1_ps(in[l])));
    const __m512 left =
        _mm512_add_ps(_mm512_add_ps(acc, _mm512_mul_ps(from_state[0], x[0])),
                      _mm512_add_ps(_mm512_mul_ps(from_state[1], x[1]), _mm512_mul_ps(from_state[2], x[2])));
    const __m512 right =
        _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(from_state[3], x[3]), _mm512_mul_ps(from_state[4], x[4])),
                      _mm512_mul_ps(from_state[5], x[5]));
    acc = _mm512_add_ps(left, right);
    _mm512_mask_storeu_ps(out, (1u << kBlock) - 1, acc);
    for (int i = 0; i < kStates; ++i) x[i] = _mm512_permutexvar_ps(_mm512_set1_epi32(kBlock + i), acc);
  }
  for (int i = 0; i < kStates; ++i) f.state_[i] = _mm512_cvtss_f32(x[i]);
  out -= blocks * kBlock;
  // Clamped in a pass of its own, over what is still in the cache.
  f.clipped_ += clamp_counting(out, blocks * kBlock);
}
#endif

void BlockFilter::hold(float level) {
  for (int i = 0; i < kStates; ++i) state_[i] -= level * settled_[i];
}

double BlockFilter::bound_of(const std::array<float, kStates>& state) const {
  double largest = 0;
  for (float s : state) largest = std::max(largest, double{std::fabs(s)});
  return gain_ * state_gain_ * largest;
}

bool BlockFilter::at_rest() const {
  return std::all_of(state_.begin(), state_.end(), [](float s) { return s == 0; });
}

}  // namespace dsp
