#include "dsp/block_filter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace dsp {

namespace {

constexpr int kBlock = BlockFilter::kBlock;
constexpr int kStates = BlockFilter::kStates;
constexpr int kRows = kBlock + kStates;

using Matrix = std::array<std::array<double, kRows>, kRows>;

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
#endif
  if (cascade.size() * 2 > kStates) throw std::invalid_argument("BlockFilter: at most three biquads");
  step_ = block_step(cascade);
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
  settled_ = solve(a, b);
  settled_output_ = 0;
  for (int l = 0; l < kBlock; ++l) settled_output_ += m[l][0];
  for (int i = 0; i < kStates; ++i) settled_output_ += m[kBlock + i][0] * settled_[i];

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
[[gnu::always_inline]] inline void BlockFilter::step_blocks(BlockFilter& f, const float* in, float* out,
                                                            std::size_t blocks) {
  std::array<float, kStates> x = f.state_;
  for (std::size_t b = 0; b < blocks; ++b, in += kBlock, out += kBlock) {
    // Inputs first: they do not wait on the previous block. Rows of outputs before an
    // input's own sample have zero coefficients and are left out a vector at a time.
    Vec acc[kVecs];
    for (int r = 0; r < kVecs; ++r) acc[r] = f.input_[0][r] * in[0];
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
  // Outputs beyond full scale are clamped and counted, in a pass of its own over what is
  // still in the cache: without branches, it runs as vector minimum and maximum.
  out -= blocks * kBlock;
  std::uint32_t clipped = 0;
  for (std::size_t i = 0; i < blocks * kBlock; ++i) {
    const float y = out[i];
    const float c = std::min(std::max(y, -1.0f), 1.0f);
    clipped += c != y;
    out[i] = c;
  }
  f.clipped_ += clipped;
}

void BlockFilter::set_gain(double gain) {
  gain_ = gain;
  for (int c = 0; c < kRows; ++c) {
    Vec* column = c < kBlock ? input_[c] : from_state_[c - kBlock];
    for (int r = 0; r < kRows; ++r)
      column[r / 8][r % 8] = static_cast<float>(r < kBlock ? gain * step_[c][r] : step_[c][r]);
  }
}

void BlockFilter::run_portable(BlockFilter& f, const float* in, float* out, std::size_t blocks) {
  step_blocks(f, in, out, blocks);
}

#if defined(__x86_64__)
void BlockFilter::run_avx(BlockFilter& f, const float* in, float* out, std::size_t blocks) {
  step_blocks(f, in, out, blocks);
}
#endif

double BlockFilter::bound_if_held(float held) const {
  double deviation = 0;
  for (int i = 0; i < kStates; ++i)
    deviation = std::max(deviation, std::fabs(state_[i] - held * settled_[i]));
  return gain_ * (state_gain_ * deviation + std::fabs(held * settled_output_));
}

bool BlockFilter::at_rest() const {
  return std::all_of(state_.begin(), state_.end(), [](float s) { return s == 0; });
}

}  // namespace dsp
