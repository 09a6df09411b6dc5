// SPDX-License-Identifier: GPL-3.0-or-later
// The page's key names and modifiers to the BIOS key codes of a PC keyboard.
#include "frontends/web/keys.h"

#include <optional>

#include "pc/bios_keys.h"

namespace web {

namespace {

using pc::keys::Key;

struct Named {
  std::string_view name;
  Key key;
};

// The browser's names (KeyboardEvent.key) of the keys that type no character.
constexpr Named kNamed[] = {
    {"Enter", Key::enter},    {"Escape", Key::escape},    {"Backspace", Key::backspace},
    {"Tab", Key::tab},        {"ArrowUp", Key::up},       {"ArrowDown", Key::down},
    {"ArrowLeft", Key::left}, {"ArrowRight", Key::right}, {"Home", Key::home},
    {"End", Key::end},        {"PageUp", Key::page_up},   {"PageDown", Key::page_down},
    {"Insert", Key::insert},  {"Delete", Key::del},
};

std::optional<Key> named_key(std::string_view name) {
  for (const Named& k : kNamed)
    if (k.name == name) return k.key;
  // F1 to F12.
  if (name.size() < 2 || name.size() > 3 || name[0] != 'F') return std::nullopt;
  int n = 0;
  for (const char c : name.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 12) return std::nullopt;
  return static_cast<Key>(static_cast<int>(Key::f1) + n - 1);
}

}  // namespace

std::uint16_t bios_key(std::string_view name, unsigned modifiers) {
  const pc::keys::Modifiers held{
      .shift = (modifiers & kShift) != 0, .ctrl = (modifiers & kCtrl) != 0, .alt = (modifiers & kAlt) != 0};
  if (const std::optional<Key> key = named_key(name)) return pc::keys::key_code(*key, held);
  if (name.size() != 1) return 0;
  const auto ch = static_cast<std::uint8_t>(name[0]);
  if (held.alt) return pc::keys::alt_key(ch);
  if (held.ctrl && ch >= 0x20) {
    const auto lower = static_cast<std::uint8_t>(ch | 0x20);
    return lower >= 'a' && lower <= 'z' ? pc::keys::ascii_key(static_cast<std::uint8_t>(lower - 'a' + 1)) : 0;
  }
  return pc::keys::ascii_key(ch);
}

}  // namespace web
