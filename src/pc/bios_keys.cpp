// SPDX-License-Identifier: GPL-3.0-or-later
// The BIOS key-code table: keys by name, characters and their scan codes, Alt keys.
#include "pc/bios_keys.h"

#include <array>
#include <cstdio>
#include <iterator>

namespace pc::keys {

namespace {

// US keyboard scan code of each printable ASCII character, shifted or not, by rows of 16
// from 0x20.
constexpr std::array<std::uint8_t, 95> kPrintableScan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // 20
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 30
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // 40
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // 50
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // 60
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // 70
};

std::uint16_t code(std::uint8_t scan, std::uint8_t ch) { return static_cast<std::uint16_t>(scan << 8 | ch); }
std::uint8_t scan_of(std::uint8_t printable) { return kPrintableScan[printable - 0x20u]; }

// The codes of the keys that type no character: alone, with Shift, with Ctrl, with Alt.
struct Codes {
  std::uint16_t plain, shift, ctrl, alt;
};
constexpr Codes kKeyCodes[] = {
    {kEnter, kEnter, 0x1C0A, 0},          // enter
    {kEsc, kEsc, kEsc, 0},                // escape
    {kBackspace, kBackspace, 0x0E7F, 0},  // backspace
    {kTab, kShiftTab, 0, 0},              // tab
    {kUp, kUp, 0, 0},
    {kDown, kDown, 0, 0},
    {kLeft, kLeft, kCtrlLeft, 0},
    {kRight, kRight, kCtrlRight, 0},
    {kHome, kHome, kCtrlHome, 0},
    {kEnd, kEnd, kCtrlEnd, 0},
    {kPageUp, kPageUp, kCtrlPageUp, 0},
    {kPageDown, kPageDown, kCtrlPageDown, 0},
    {kInsert, kInsert, 0, 0},
    {kDelete, kDelete, 0, 0},
};
static_assert(std::size(kKeyCodes) == static_cast<std::size_t>(Key::f1));
// F1 to F10 alone, with Shift, Ctrl and Alt: four runs of ten scan codes.
constexpr std::uint8_t kFunctionScan[] = {0x3B, 0x54, 0x5E, 0x68};

}  // namespace

std::uint16_t key_code(Key key, Modifiers held) {
  const int mode = held.alt ? 3 : held.ctrl ? 2 : held.shift ? 1 : 0;
  if (key >= Key::f1) {
    const int n = static_cast<int>(key) - static_cast<int>(Key::f1);
    if (n >= 10) return 0;
    return code(static_cast<std::uint8_t>(kFunctionScan[mode] + n), 0);
  }
  const Codes& c = kKeyCodes[static_cast<int>(key)];
  const std::uint16_t codes[] = {c.plain, c.shift, c.ctrl, c.alt};
  return codes[mode];
}

std::uint16_t ascii_key(std::uint8_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return code(scan_of(ch), ch);
  switch (ch) {
    case 0x00:
      return code(0x03, 0x00);  // Ctrl-2
    case 0x08:
    case 0x7F:
      return kBackspace;
    case 0x09:
      return kTab;
    case 0x0A:
    case 0x0D:
      return kEnter;
    case 0x1B:
      return kEsc;
    case 0x1C:
      return code(0x2B, ch);  // Ctrl-backslash
    case 0x1D:
      return code(0x1B, ch);  // Ctrl-]
    case 0x1E:
      return code(0x07, ch);  // Ctrl-6
    case 0x1F:
      return code(0x0C, ch);  // Ctrl-minus
    default:
      break;
  }
  if (ch >= 0x01 && ch <= 0x1A) return code(scan_of(static_cast<std::uint8_t>('a' + ch - 1)), ch);
  return 0;
}

std::uint16_t alt_key(std::uint8_t ch) {
  if (ch >= 'A' && ch <= 'Z') ch = static_cast<std::uint8_t>(ch - 'A' + 'a');
  if (ch >= 'a' && ch <= 'z') return code(scan_of(ch), 0);
  // Alt with the top row's keys has codes of its own: Alt-1 0x7800 to Alt-= 0x8300.
  if (ch >= '1' && ch <= '9') return code(static_cast<std::uint8_t>(0x78 + ch - '1'), 0);
  if (ch == '0') return 0x8100;
  if (ch == '-') return 0x8200;
  if (ch == '=') return 0x8300;
  return 0;
}

std::string key_name(std::uint16_t c) {
  struct Named {
    std::uint16_t code;
    const char* name;
  };
  static constexpr Named kNamed[] = {
      {kEsc, "Esc"},
      {kBackspace, "Backspace"},
      {kTab, "Tab"},
      {kShiftTab, "Shift-Tab"},
      {kEnter, "Enter"},
      {kHome, "Home"},
      {kUp, "Up"},
      {kPageUp, "PgUp"},
      {kLeft, "Left"},
      {kRight, "Right"},
      {kEnd, "End"},
      {kDown, "Down"},
      {kPageDown, "PgDn"},
      {kInsert, "Ins"},
      {kDelete, "Del"},
      {kCtrlLeft, "Ctrl-Left"},
      {kCtrlRight, "Ctrl-Right"},
      {kCtrlEnd, "Ctrl-End"},
      {kCtrlPageDown, "Ctrl-PgDn"},
      {kCtrlHome, "Ctrl-Home"},
      {kCtrlPageUp, "Ctrl-PgUp"},
  };
  for (const Named& n : kNamed)
    if (n.code == c) return n.name;
  const std::uint8_t scan = static_cast<std::uint8_t>(c >> 8);
  const std::uint8_t ch = static_cast<std::uint8_t>(c);
  char buf[16];
  if (ch == 0 && scan >= 0x3B && scan <= 0x44) {
    std::snprintf(buf, sizeof buf, "F%d", scan - 0x3B + 1);
    return buf;
  }
  if (ch == 0 && scan >= 0x54 && scan <= 0x71) {
    static constexpr const char* kHeld[] = {"Shift", "Ctrl", "Alt"};
    std::snprintf(buf, sizeof buf, "%s-F%d", kHeld[(scan - 0x54) / 10], (scan - 0x54) % 10 + 1);
    return buf;
  }
  if (ch >= 0x20 && ch < 0x7F && ascii_key(ch) == c) return std::string{'\'', static_cast<char>(ch), '\''};
  if (ch >= 0x01 && ch <= 0x1A && ascii_key(ch) == c)
    return std::string{"Ctrl-"} + static_cast<char>('A' + ch - 1);
  if (ch == 0)
    for (int a = 0x20; a < 0x7F; ++a)
      if (alt_key(static_cast<std::uint8_t>(a)) == c) return std::string{"Alt-"} + static_cast<char>(a);
  std::snprintf(buf, sizeof buf, "0x%04X", c);
  return buf;
}

}  // namespace pc::keys
