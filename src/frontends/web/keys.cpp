// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/web/keys.h"

#include "pc/bios_keys.h"

namespace web {

namespace {

namespace keys = pc::keys;

struct Named {
  std::string_view name;
  std::uint16_t plain;
  std::uint16_t with_ctrl;  // 0: as plain
};

// The browser's names of the keys that type no character.
constexpr Named kNamed[] = {
    {"Escape", keys::kEsc, 0},
    {"Backspace", keys::kBackspace, 0},
    {"Enter", keys::kEnter, 0},
    {"Home", keys::kHome, keys::kCtrlHome},
    {"End", keys::kEnd, keys::kCtrlEnd},
    {"ArrowUp", keys::kUp, 0},
    {"ArrowDown", keys::kDown, 0},
    {"ArrowLeft", keys::kLeft, keys::kCtrlLeft},
    {"ArrowRight", keys::kRight, keys::kCtrlRight},
    {"PageUp", keys::kPageUp, keys::kCtrlPageUp},
    {"PageDown", keys::kPageDown, keys::kCtrlPageDown},
    {"Insert", keys::kInsert, 0},
    {"Delete", keys::kDelete, 0},
};

}  // namespace

std::uint16_t bios_key(std::string_view name, unsigned modifiers) {
  if (name.size() == 1) {
    const auto ch = static_cast<std::uint8_t>(name[0]);
    return (modifiers & kAlt) ? keys::alt_key(ch) : keys::ascii_key(ch);
  }
  if (name == "Tab") return (modifiers & kShift) ? keys::kShiftTab : keys::kTab;
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int n = 0;
    for (const char c : name.substr(1)) {
      if (c < '0' || c > '9') return 0;
      n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 10) return 0;
    return static_cast<std::uint16_t>(keys::kF1 + ((n - 1) << 8));
  }
  for (const Named& k : kNamed)
    if (k.name == name) return (modifiers & kCtrl) && k.with_ctrl ? k.with_ctrl : k.plain;
  return 0;
}

}  // namespace web
