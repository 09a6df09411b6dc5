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

// Eight lanes as two 128-bit vectors, for the baseline code (SSE2, WebAssembly's SIMD): the
// same operation on every lane as BlockFilter::Vec, which compilers split badly themselves.
struct Pair {
  using Half = float __attribute__((vector_size(16)));
  Half low, high;

  friend Pair operator*(const Pair& a, float b) { return {a.low * b, a.high * b}; }
  friend Pair operator+(const Pair& a, const Pair& b) { return {a.low + b.low, a.high + b.high}; }
  Pair& operator+=(const Pair& b) { return *this = *this + b; }
  float operator[](int lane) const { return lane < 4 ? low[lane] : high[lane - 4]; }
};

// A matrix column's eight rows as the kernel's lanes; by reference where they are the same
// type, so that no 256-bit vector is passed by value outside AVX code.
using Vec8 = float __attribute__((vector_size(32)));
template <class Lanes>
struct Load;
template <>
struct Load<Vec8> {
  static const Vec8& from(const Vec8& v) { return v; }
};
template <>
struct Load<Pair> {
  // memcpy, not std::bit_cast, which the libc++ of Debian's emscripten lacks.
  static Pair from(const Vec8& v) {
    Pair p;
    std::memcpy(&p, &v, sizeof p);
    return p;
  }
};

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

// Inlined into both run_portable and run_avx, each compiling it for its instruction set.
template <class Lanes>
[[gnu::always_inline]] inline void BlockFilter::step_blocks(BlockFilter& f, const float* in, float* out,
                                                            std::size_t blocks, float offset) {
  std::array<float, kStates> x = f.state_;
  for (std::size_t b = 0; b < blocks; ++b, in += kBlock, out += kBlock) {
    // Inputs first: they do not wait on the previous block. Rows of outputs before an
    // input's own sample have zero coefficients and are left out a vector at a time. The
    // offset goes first (-0 + y is y, so that no offset changes nothing).
    Lanes acc[kVecs];
    for (int r = 0; r < kVecs; ++r)
      acc[r] = Load<Lanes>::from(f.input_sum_[r]) * -offset + Load<Lanes>::from(f.input_[0][r]) * in[0];
    for (int l = 1; l < kBlock; ++l)
      for (int r = l / 8; r < kVecs; ++r) acc[r] += Load<Lanes>::from(f.input_[l][r]) * in[l];
    // The state as a tree of sums, so that the chain from one block's state to the next is
    // one multiply and three adds.
    for (int r = 0; r < kVecs; ++r) {
      const Lanes left =
          (acc[r] + Load<Lanes>::from(f.from_state_[0][r]) * x[0]) +
          (Load<Lanes>::from(f.from_state_[1][r]) * x[1] + Load<Lanes>::from(f.from_state_[2][r]) * x[2]);
      const Lanes right =
          (Load<Lanes>::from(f.from_state_[3][r]) * x[3] + Load<Lanes>::from(f.from_state_[4][r]) * x[4]) +
          Load<Lanes>::from(f.from_state_[5][r]) * x[5];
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

void BlockFilter::run_portable(BlockFilter& f, const float* in, float* out, std::size_t blocks,
                               float offset) {
  step_blocks<Pair>(f, in, out, blocks, offset);
}

#if defined(__x86_64__)
void BlockFilter::run_avx(BlockFilter& f, const float* in, float* out, std::size_t blocks, float offset) {
  step_blocks<Vec>(f, in, out, blocks, offset);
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

double BlockFilter::bound() const {
  double largest = 0;
  for (float s : state_) largest = std::max(largest, double{std::fabs(s)});
  return gain_ * state_gain_ * largest;
}

bool BlockFilter::at_rest() const {
  return std::all_of(state_.begin(), state_.end(), [](float s) { return s == 0; });
}

}  // namespace dsp
