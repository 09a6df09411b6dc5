// SPDX-License-Identifier: GPL-3.0-or-later
// Conversion of float samples to 16-bit PCM.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dsp {

// Samples as 16-bit PCM values: clamped to +-1, scaled by 32767 and rounded to nearest,
// halves away from zero, bit for bit as std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f)
// gives them (NaN aside), but 16 at a time with AVX2 where the processor has it, eight with
// SSE2, and no library call.
void to_pcm16(const float* in, std::size_t count, std::int16_t* out);
// The same with the baseline code, whatever the processor: the two give the same values.
void to_pcm16_baseline(const float* in, std::size_t count, std::int16_t* out);

}  // namespace dsp
