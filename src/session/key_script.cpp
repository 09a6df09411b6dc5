// SPDX-License-Identifier: GPL-3.0-or-later
// The key-list parser: names, characters, codes and times.
#include "session/key_script.h"

#include <cctype>
#include <charconv>
#include <stdexcept>
#include <string>

#include "pc/bios_keys.h"
#include "session/printable.h"

namespace session {

namespace {

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

struct Named {
  std::string_view name;
  std::uint16_t code;
};
constexpr Named kNames[] = {
    {"Enter", pc::keys::kEnter},         {"Esc", pc::keys::kEsc},   {"Up", pc::keys::kUp},
    {"Down", pc::keys::kDown},           {"Left", pc::keys::kLeft}, {"Right", pc::keys::kRight},
    {"Home", pc::keys::kHome},           {"End", pc::keys::kEnd},   {"Tab", pc::keys::kTab},
    {"Backspace", pc::keys::kBackspace}, {"Space", 0x3920},
};

std::uint16_t named_key(std::string_view token) {
  for (const Named& n : kNames)
    if (same_name(token, n.name)) return n.code;
  if (token.size() == 5 && same_name(token.substr(0, 4), "Alt-"))
    return pc::keys::alt_key(static_cast<std::uint8_t>(token[4]));
  if (token.size() == 1) return pc::keys::ascii_key(static_cast<std::uint8_t>(token[0]));
  if (token.size() > 2 && token.size() <= 6 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
    unsigned value = 0;
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data() + 2, end, value, 16);
    if (ec == std::errc{} && ptr == end) return static_cast<std::uint16_t>(value);
  }
  return 0;
}

[[noreturn]] void bad(std::string_view token, const char* why) {
  throw std::invalid_argument("key list: \"" + session::printable(token) + "\" " + why);
}

}  // namespace

std::vector<std::string_view> key_names() {
  std::vector<std::string_view> names;
  for (const Named& n : kNames) names.push_back(n.name);
  return names;
}

std::vector<ScriptKey> parse_key_script(std::string_view script) {
  std::vector<ScriptKey> keys;
  bool timed = false;
  pc::VTime delay = 0;
  std::string_view timing;
  std::size_t i = 0;
  while (i < script.size()) {
    if (std::isspace(static_cast<unsigned char>(script[i]))) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < script.size() && !std::isspace(static_cast<unsigned char>(script[j]))) ++j;
    const std::string_view token = script.substr(i, j - i);
    i = j;
    if (token.size() > 1 && token[0] == '@') {
      if (timed) bad(token, "follows another @ with no key between");
      unsigned long ms = 0;
      const char* end = token.data() + token.size();
      const auto [ptr, ec] = std::from_chars(token.data() + 1, end, ms);
      if (ec != std::errc{} || ptr != end || ms > 86'400'000)
        bad(token, "is not a time in milliseconds (@0 to @86400000)");
      timed = true;
      delay = pc::from_ms(ms);
      timing = token;
      continue;
    }
    const std::uint16_t code = named_key(token);
    if (code == 0)
      bad(token,
          "is not a key (Enter Esc Up Down Left Right Home End Tab Backspace Space, Alt-X, a character, "
          "0xNNNN)");
    keys.push_back(ScriptKey{code, timed, delay});
    timed = false;
    delay = 0;
  }
  if (timed) bad(timing, "at the end has no key to time");
  return keys;
}

}  // namespace session
