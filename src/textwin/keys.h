#pragma once
#include <cstdint>

// BIOS key codes: scan code in the high byte, character in the low byte (0 for cursor and
// Alt keys).
namespace textwin::keys {

inline constexpr std::uint16_t kEsc = 0x011B;
inline constexpr std::uint16_t kEnter = 0x1C0D;
inline constexpr std::uint16_t kHome = 0x4700;
inline constexpr std::uint16_t kUp = 0x4800;
inline constexpr std::uint16_t kLeft = 0x4B00;
inline constexpr std::uint16_t kRight = 0x4D00;
inline constexpr std::uint16_t kEnd = 0x4F00;
inline constexpr std::uint16_t kDown = 0x5000;
inline constexpr std::uint16_t kAltX = 0x2D00;

}  // namespace textwin::keys
