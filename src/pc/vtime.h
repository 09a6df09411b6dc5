// SPDX-License-Identifier: GPL-3.0-or-later
// Virtual time: the emulated PC's unit of time and conversions to and from it.
#pragma once
#include <cstdint>

namespace pc {

// Virtual time of the emulated PC. The unit is chosen so that both an 8254 input clock
// (1,193,181 Hz) and an output sample at 48 kHz are whole numbers of units:
// 1 unit = 1 / 19,090,896,000 s (about 52 ps); 2^64 units last about 30 years.
using VTime = std::uint64_t;

inline constexpr std::uint64_t kPitHz = 1'193'181;
inline constexpr VTime kUnitsPerPitClock = 16'000;
inline constexpr std::uint64_t kUnitsPerSecond = kPitHz * kUnitsPerPitClock;
inline constexpr VTime kUnitsPerMs = kUnitsPerSecond / 1000;
inline constexpr VTime kUnitsPerSample48k = kUnitsPerSecond / 48'000;
static_assert(kUnitsPerSample48k * 48'000 == kUnitsPerSecond);

constexpr double to_seconds(VTime t) { return static_cast<double>(t) / static_cast<double>(kUnitsPerSecond); }
constexpr double to_ms(VTime t) { return static_cast<double>(t) / static_cast<double>(kUnitsPerMs); }
constexpr VTime from_ns(std::uint64_t ns) { return ns * kUnitsPerSecond / 1'000'000'000; }
constexpr VTime from_ms(std::uint64_t ms) { return ms * kUnitsPerMs; }

}  // namespace pc
