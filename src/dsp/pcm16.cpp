// SPDX-License-Identifier: GPL-3.0-or-later
// Float samples to 16-bit PCM: AVX2 where the processor has it, else 128-bit vectors.
#include "dsp/pcm16.h"

#include <cmath>
#include <cstring>
#include <limits>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace dsp {

namespace {

constexpr float kFullScale = 32767.0f;
// Just under one half: added with the value's sign before truncation, it rounds halves away
// from zero, and a value just under a half stays below it where 0.5 would carry it up.
constexpr float kJustUnderHalf = 0.49999997f;

// Scaling first and clamping to +-32767 gives what clamping to +-1 first does: the product is
// monotonic and 1 * 32767 is exact. The comparisons are those of the SSE max and min.
std::int16_t convert(float s) {
  float y = s * kFullScale;
  y = y > -kFullScale ? y : -kFullScale;
  y = y < kFullScale ? y : kFullScale;
  return static_cast<std::int16_t>(static_cast<std::int32_t>(y + std::copysign(kJustUnderHalf, y)));
}

}  // namespace

void to_pcm16_baseline(const float* in, std::size_t count, std::int16_t* out) {
  // Four lanes of 32 bits as SSE2 and WebAssembly's SIMD have them, with the operations of
  // convert(). (__builtin_bit_cast: the libc++ of Debian's emscripten has no std::bit_cast.)
  using Floats = float __attribute__((vector_size(16)));
  using Ints = std::int32_t __attribute__((vector_size(16)));
  using Shorts = std::int16_t __attribute__((vector_size(16)));
  auto four = [](const float* at) {
    Floats y;
    std::memcpy(&y, at, sizeof y);
    y *= kFullScale;
    y = -kFullScale < y ? y : -kFullScale;
    y = y < kFullScale ? y : kFullScale;
    const Ints sign = reinterpret_cast<Ints>(y) & std::numeric_limits<std::int32_t>::min();
    const Floats half = reinterpret_cast<Floats>(sign | __builtin_bit_cast(std::int32_t, kJustUnderHalf));
    return reinterpret_cast<Shorts>(__builtin_convertvector(y + half, Ints));
  };
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    // Every value is within +-32767 by now: the low halves of the 32-bit lanes are the values.
    const Shorts packed = __builtin_shufflevector(four(in + i), four(in + i + 4), 0, 2, 4, 6, 8, 10, 12, 14);
    std::memcpy(out + i, &packed, sizeof packed);
  }
  for (; i < count; ++i) out[i] = convert(in[i]);
}

#if defined(__x86_64__)
namespace {

// The same operations on 16 samples at a time.
[[gnu::target("avx2")]] void to_pcm16_avx2(const float* in, std::size_t count, std::int16_t* out) {
  const __m256 scale = _mm256_set1_ps(kFullScale);
  const __m256 low = _mm256_set1_ps(-kFullScale);
  const __m256 sign = _mm256_set1_ps(-0.0f);
  const __m256 half = _mm256_set1_ps(kJustUnderHalf);
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m256i rounded[2];
    for (int h = 0; h < 2; ++h) {
      const __m256 y =
          _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(_mm256_loadu_ps(in + i + 8 * h), scale), low), scale);
      rounded[h] = _mm256_cvttps_epi32(_mm256_add_ps(y, _mm256_or_ps(_mm256_and_ps(y, sign), half)));
    }
    // The pack works within each 128-bit half; the permute puts the four quarters in order.
    const __m256i packed = _mm256_packs_epi32(rounded[0], rounded[1]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute4x64_epi64(packed, 0xD8));
  }
  to_pcm16_baseline(in + i, count - i, out + i);
}

}  // namespace
#endif

void to_pcm16(const float* in, std::size_t count, std::int16_t* out) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return to_pcm16_avx2(in, count, out);
#endif
  to_pcm16_baseline(in, count, out);
}

}  // namespace dsp
