// SPDX-License-Identifier: GPL-3.0-or-later
// The logo's lines in code page 437.
#include "program/shell/banner.h"

#include <array>
#include <string_view>

namespace shell {

namespace {

// The lettering as it looks on the screen; each glyph is stored as its code page 437 byte.
constexpr std::array<std::string_view, 12> kDrawing{{
    "╔══════════════════════════════════════════════════════════════╗",
    "║                                                              ║",
    "║   ██   ██  ▄███▄  █████▄  ██▄  ██  ▄███▄  █████▄  ██   ██    ║",
    "║   ██   ██▒██   ██ ██   ██ ███▄ ██▒██   ██ ██   ██ ██   ██▒   ║",
    "║   ██   ██▒██   ██▒██▄▄▄█▀▒██▀█▄██▒██▄▄▄██▒██▄▄█▀▒▒ ██ ██▒▒   ║",
    "║   ██   ██▒██   ██▒██▀██▒▒▒██ ▀███▒██▀▀▀██▒██▀▀▀█▄   ▀█▀▒▒    ║",
    "║    ██ ██▒▒██   ██▒██  ██  ██  ▀██▒██   ██▒██   ██▒   █▒▒     ║",
    "║     ▀█▀▒▒  ▀███▀▒▒██   ██ ██   ██▒██   ██▒█████▀▒▒   █▒      ║",
    "║      ▒▒▒    ▒▒▒▒▒  ▒▒   ▒▒ ▒▒   ▒▒ ▒▒   ▒▒ ▒▒▒▒▒▒     ▒      ║",
    "║                                                              ║",
    "║  ──────────────────────────────────────────────────────────  ║",
    "╚══════════════════════════════════════════════════════════════╝",
}};

constexpr std::string_view kSubtitle = "for 486 Systems    (Beta Release, June 1993)";

struct Glyph {
  std::string_view utf8;
  char cp437;
};

constexpr Glyph kGlyphs[] = {
    {"█", '\xDB'}, {"▀", '\xDF'}, {"▄", '\xDC'}, {"▒", '\xB1'}, {"═", '\xCD'}, {"║", '\xBA'},
    {"╔", '\xC9'}, {"╗", '\xBB'}, {"╚", '\xC8'}, {"╝", '\xBC'}, {"─", '\xC4'},
};

void append_cp437(std::string& out, std::string_view line) {
  while (!line.empty()) {
    bool found = false;
    for (const Glyph& g : kGlyphs) {
      if (line.starts_with(g.utf8)) {
        out += g.cp437;
        line.remove_prefix(g.utf8.size());
        found = true;
        break;
      }
    }
    if (!found) {
      out += line.front();
      line.remove_prefix(1);
    }
  }
}

std::string build() {
  std::string text;
  for (std::string_view line : kDrawing) {
    append_cp437(text, line);
    text += '\n';
  }
  text.append(kBannerWidth, ' ');
  text += '\n';
  text.append(11, ' ');
  text += kSubtitle;
  text.append(9, ' ');
  return text;
}

}  // namespace

const std::string& banner() {
  static const std::string text = build();
  return text;
}

}  // namespace shell
