// SPDX-License-Identifier: GPL-3.0-or-later
// User input quoted for messages: controls escaped, long input cut.
#include "session/printable.h"

#include <cstdio>

namespace session {

namespace {

// Length of the UTF-8 sequence of a printable character at the start of `s`, 0 when there is
// none there.
std::size_t printable_sequence(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (b(0) >= 0x20 && b(0) < 0x7F) return 1;
  std::size_t n = 0;
  char32_t cp = 0;
  if ((b(0) & 0xE0) == 0xC0) {
    n = 2;
    cp = b(0) & 0x1Fu;
  } else if ((b(0) & 0xF0) == 0xE0) {
    n = 3;
    cp = b(0) & 0x0Fu;
  } else if ((b(0) & 0xF8) == 0xF0) {
    n = 4;
    cp = b(0) & 0x07u;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i) & 0x3Fu);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool c1 = cp < 0xA0;
  const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
  if (cp < kLeast[n] || c1 || surrogate || cp > 0x10FFFF) return 0;
  return n;
}

}  // namespace

std::string printable(std::string_view text, std::size_t max_bytes) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size() && out.size() < max_bytes) {
    const std::size_t n = printable_sequence(text.substr(i));
    if (n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[i]));
      out += hex;
      ++i;
    }
  }
  if (i < text.size()) out += "...";
  return out;
}

std::string quoted(std::string_view text) { return "\"" + printable(text) + "\""; }

}  // namespace session
