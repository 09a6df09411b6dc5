// SPDX-License-Identifier: GPL-3.0-or-later
// The output stream: its sample rate and its time unit.
#pragma once
#include <chrono>
#include <cstdint>

namespace dsp {

// The output stream: 48 kHz mono. Time is counted in the emulated PC's unit of
// 1/19,090,896,000 s, in which one 48 kHz sample lasts exactly 397,727 units.
inline constexpr int kSampleRate = 48'000;
inline constexpr std::uint64_t kUnitsPerSample = 397'727;
inline constexpr std::uint64_t kUnitsPerSecond = kUnitsPerSample * kSampleRate;

// How long `samples` last.
constexpr std::chrono::nanoseconds duration_of(std::uint64_t samples) {
  constexpr std::uint64_t kRate = kSampleRate;
  return std::chrono::nanoseconds((samples / kRate) * 1'000'000'000 +
                                  (samples % kRate) * 1'000'000'000 / kRate);
}

}  // namespace dsp
