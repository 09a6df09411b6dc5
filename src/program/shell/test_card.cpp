// SPDX-License-Identifier: GPL-3.0-or-later
// The test card: what the screen and keyboard of the emulated PC can show and send.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "pc/bios_keys.h"
#include "pc/platform.h"
#include "program/shell/program.h"

namespace shell {

namespace {

constexpr std::uint8_t kTitle = 0x70;
constexpr std::uint8_t kLabel = 0x07;
constexpr std::uint8_t kBox = 0x1F;

void put(int row, int col, std::string_view text, std::uint8_t attr) {
  for (char c : text) {
    if (!pc::TextScreen::inside(row, col)) return;
    pc::video().set(row, col++, pc::Cell{static_cast<std::uint8_t>(c), attr});
  }
}

char hex_digit(int v) { return "0123456789ABCDEF"[v & 15]; }

// Every attribute: background (and blink) down, foreground across, each cell its own code.
void attribute_table(int top, int left) {
  put(top - 1, left, "attributes", kLabel);
  for (int bg = 0; bg < 16; ++bg)
    for (int fg = 0; fg < 16; ++fg) {
      const auto attr = static_cast<std::uint8_t>(bg << 4 | fg);
      put(top + bg, left + 2 * fg, std::string{hex_digit(bg), hex_digit(fg)}, attr);
    }
}

// Every character, row n holding 0xn0 to 0xnF.
void character_table(int top, int left) {
  put(top - 1, left, "code page 437  0 1 2 3 4 5 6 7 8 9 A B C D E F", kLabel);
  for (int hi = 0; hi < 16; ++hi) {
    put(top + hi, left + 13, std::string{hex_digit(hi), '_'}, kLabel);
    for (int lo = 0; lo < 16; ++lo)
      pc::video().set(top + hi, left + 15 + 2 * lo, pc::Cell{static_cast<std::uint8_t>(hi << 4 | lo), 0x0F});
  }
}

// A 5 x 5 box with a cross inside, from the nine characters of one line style:
// corners, tees and cross in reading order, then the horizontal and the vertical line.
void box(int top, int left, std::string_view joints, char horizontal, char vertical) {
  const std::string_view rows[3] = {joints.substr(0, 3), joints.substr(3, 3), joints.substr(6, 3)};
  for (int r = 0; r < 5; ++r) {
    std::string line;
    if (r % 2 == 0) {
      const std::string_view j = rows[r / 2];
      line = {j[0], horizontal, j[1], horizontal, j[2]};
    } else {
      line = {vertical, ' ', vertical, ' ', vertical};
    }
    put(top + r, left, line, kBox);
  }
}

void boxes(int top) {
  box(top, 1, "\xDA\xC2\xBF\xC3\xC5\xB4\xC0\xC1\xD9", '\xC4', '\xB3');   // single
  box(top, 8, "\xC9\xCB\xBB\xCC\xCE\xB9\xC8\xCA\xBC", '\xCD', '\xBA');   // double
  box(top, 15, "\xD5\xD1\xB8\xC6\xD8\xB5\xD4\xCF\xBE", '\xCD', '\xB3');  // double across, single down
  box(top, 22, "\xD6\xD2\xB7\xC7\xD7\xB6\xD3\xD0\xBD", '\xC4', '\xBA');  // single across, double down
  put(top, 30, "blocks \xB0\xB0 \xB1\xB1 \xB2\xB2 \xDB\xDB \xDC\xDC \xDF\xDF \xDD\xDD \xDE\xDE \xFE", 0x1E);
  put(top + 2, 30, "blink", 0x8E);
  put(top + 2, 36, "brown on grey", 0x76);
  put(top + 4, 30, "Type keys; Esc leaves.", kLabel);
}

void draw() {
  pc::bios_set_cursor(0, 0);
  pc::bios_write_char_attr(' ', kTitle, pc::TextScreen::kCols);
  put(0, 1, "Vornaby screen test: 80 x 25 text, code page 437, PC colours", kTitle);
  attribute_table(2, 1);
  character_table(2, 32);
  boxes(19);
  pc::bios_set_cursor(24, 0);
  pc::bios_write_char_attr(' ', kTitle, pc::TextScreen::kCols);
}

// The last keys typed, newest first, each as its BIOS code and name.
void show_keys(const std::string& history) {
  put(24, 0, std::string(pc::TextScreen::kCols, ' '), kTitle);
  put(24, 1, "keys:", kTitle);
  put(24, 7, history.substr(0, pc::TextScreen::kCols - 8), kTitle);
  const int end = 7 + static_cast<int>(std::min<std::size_t>(history.size(), pc::TextScreen::kCols - 8));
  pc::bios_set_cursor(24, std::min(end, pc::TextScreen::kCols - 1));
}

}  // namespace

void draw_test_card() {
  draw();
  show_keys("");
}

void test_card() {
  draw_test_card();
  std::string history;
  for (;;) {
    const std::uint16_t code = pc::bios_read_key();
    if (code == pc::keys::kEsc) return;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X ", code);
    history = hex + pc::keys::key_name(code) + "  " + history;
    show_keys(history);
  }
}

}  // namespace shell
