// SPDX-License-Identifier: GPL-3.0-or-later
// The timer and speaker port numbers and control words the program uses.
#pragma once
#include <cstdint>

// The timer and speaker ports and commands the program uses.
namespace tones::port {

inline constexpr std::uint16_t counter0 = 0x40;
inline constexpr std::uint16_t counter2 = 0x42;
inline constexpr std::uint16_t control = 0x43;
inline constexpr std::uint16_t system = 0x61;  // bit 0 gates counter 2, bit 1 feeds the speaker

inline constexpr std::uint8_t square_wave_counter2 = 0xB6;  // counter 2, low then high byte, mode 3, binary
inline constexpr std::uint8_t latch_counter0 = 0x00;
inline constexpr std::uint8_t speaker_bits = 0x03;

}  // namespace tones::port
