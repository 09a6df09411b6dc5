#include "frontends/web/keys.h"

#include "term/bios_keys.h"

namespace web {

namespace {

struct Named {
  std::string_view name;
  std::uint16_t plain;
  std::uint16_t with_ctrl;  // 0: as plain
};

constexpr Named kNamed[] = {
    {"Escape", term::keys::kEsc, 0},
    {"Backspace", term::keys::kBackspace, 0},
    {"Enter", term::keys::kEnter, 0},
    {"Home", term::keys::kHome, term::keys::kCtrlHome},
    {"End", term::keys::kEnd, term::keys::kCtrlEnd},
    {"ArrowUp", term::keys::kUp, 0},
    {"ArrowDown", term::keys::kDown, 0},
    {"ArrowLeft", term::keys::kLeft, term::keys::kCtrlLeft},
    {"ArrowRight", term::keys::kRight, term::keys::kCtrlRight},
    {"PageUp", term::keys::kPageUp, term::keys::kCtrlPageUp},
    {"PageDown", term::keys::kPageDown, term::keys::kCtrlPageDown},
    {"Insert", term::keys::kInsert, 0},
    {"Delete", term::keys::kDelete, 0},
};

}  // namespace

std::uint16_t bios_key(std::string_view name, unsigned modifiers) {
  if (name.size() == 1) {
    const auto ch = static_cast<std::uint8_t>(name[0]);
    return (modifiers & kAlt) ? term::keys::alt_key(ch) : term::keys::ascii_key(ch);
  }
  if (name == "Tab") return (modifiers & kShift) ? term::keys::kShiftTab : term::keys::kTab;
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int n = 0;
    for (const char c : name.substr(1)) {
      if (c < '0' || c > '9') return 0;
      n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 10) return 0;
    return static_cast<std::uint16_t>(term::keys::kF1 + ((n - 1) << 8));
  }
  for (const Named& k : kNamed)
    if (k.name == name) return (modifiers & kCtrl) && k.with_ctrl ? k.with_ctrl : k.plain;
  return 0;
}

}  // namespace web
