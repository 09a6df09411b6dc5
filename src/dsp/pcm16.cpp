// SPDX-License-Identifier: GPL-3.0-or-later
// Float samples to 16-bit PCM, with AVX2 and SSE2 paths and the baseline.
#include "dsp/pcm16.h"

#include <cmath>
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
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
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128 scale = _mm_set1_ps(kFullScale);
  const __m128 low = _mm_set1_ps(-kFullScale);
  const __m128 sign = _mm_set1_ps(-0.0f);
  const __m128 half = _mm_set1_ps(kJustUnderHalf);
  auto four = [&](const float* at) {
    __m128 y = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(at), scale), low), scale);
    return _mm_cvttps_epi32(_mm_add_ps(y, _mm_or_ps(_mm_and_ps(y, sign), half)));
  };
  for (; i + 8 <= count; i += 8) {
    // Every value is within +-32767 by now, so the saturating pack is a plain narrowing.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(four(in + i), four(in + i + 4)));
  }
#endif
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
