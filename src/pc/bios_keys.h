// SPDX-License-Identifier: GPL-3.0-or-later
// BIOS key codes: the table every front end turns its keys into, and the key a byte types.
#pragma once
#include <cstdint>
#include <string>

// BIOS key codes as the read-key service (interrupt 0x16, function 0x00) returns them: scan
// code of a US keyboard in the high byte, character in the low byte, 0 for cursor, function
// and Alt keys.
namespace pc::keys {

inline constexpr std::uint16_t kEsc = 0x011B;
inline constexpr std::uint16_t kBackspace = 0x0E08;
inline constexpr std::uint16_t kTab = 0x0F09;
inline constexpr std::uint16_t kShiftTab = 0x0F00;
inline constexpr std::uint16_t kEnter = 0x1C0D;
inline constexpr std::uint16_t kF1 = 0x3B00;  // F1 to F10 follow one scan code apart
inline constexpr std::uint16_t kHome = 0x4700;
inline constexpr std::uint16_t kUp = 0x4800;
inline constexpr std::uint16_t kPageUp = 0x4900;
inline constexpr std::uint16_t kLeft = 0x4B00;
inline constexpr std::uint16_t kRight = 0x4D00;
inline constexpr std::uint16_t kEnd = 0x4F00;
inline constexpr std::uint16_t kDown = 0x5000;
inline constexpr std::uint16_t kAltX = 0x2D00;  // Alt plus a letter: its scan code, character 0
inline constexpr std::uint16_t kPageDown = 0x5100;
inline constexpr std::uint16_t kInsert = 0x5200;
inline constexpr std::uint16_t kDelete = 0x5300;
inline constexpr std::uint16_t kCtrlLeft = 0x7300;
inline constexpr std::uint16_t kCtrlRight = 0x7400;
inline constexpr std::uint16_t kCtrlEnd = 0x7500;
inline constexpr std::uint16_t kCtrlPageDown = 0x7600;
inline constexpr std::uint16_t kCtrlHome = 0x7700;
inline constexpr std::uint16_t kCtrlPageUp = 0x8400;

// A key that types no character, whatever the keyboard or terminal it comes from; each
// front end turns its own key events into these.
enum class Key {
  enter,
  escape,
  backspace,
  tab,
  up,
  down,
  left,
  right,
  home,
  end,
  page_up,
  page_down,
  insert,
  del,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
};

// The modifier keys held with a key.
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The code the BIOS gives for `key` with `held`: Alt counts before Ctrl, Ctrl before Shift,
// as the keyboard interrupt looks at them. Shift leaves the cursor keys as they are (the
// grey keys of the enhanced keyboard); 0 when the BIOS has no code for the combination
// (Alt with a cursor key, Ctrl-Up, F11 and F12, which only the enhanced keyboard's service
// reads).
std::uint16_t key_code(Key key, Modifiers held = {});

// The key that types this byte: printable ASCII with its scan code, control characters as
// Ctrl plus a key (CR and LF as Enter, BS and DEL as Backspace); 0 when no key types it.
std::uint16_t ascii_key(std::uint8_t ch);
// Alt plus the key that types this ASCII character (a letter in either case, a digit, - or
// =), character byte 0; 0 when the BIOS gives no code for it.
std::uint16_t alt_key(std::uint8_t ch);
// A readable name for a key code ("Enter", "Alt-X", "'q'", "0x2C1A").
std::string key_name(std::uint16_t code);

}  // namespace pc::keys
