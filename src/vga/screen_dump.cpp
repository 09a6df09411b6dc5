// SPDX-License-Identifier: GPL-3.0-or-later
// The screen written out as text, attributes and cursor.
#include "vga/screen_dump.h"

#include "vga/cp437.h"

namespace vga {

std::string dump_screen(const pc::TextScreen& screen) {
  using pc::TextScreen;
  std::string out;
  for (int r = 0; r < TextScreen::kRows; ++r) {
    for (int c = 0; c < TextScreen::kCols; ++c) append_utf8(out, cp437_to_unicode(screen.at(r, c).ch));
    out += '\n';
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int r = 0; r < TextScreen::kRows; ++r) {
    for (int c = 0; c < TextScreen::kCols; ++c) {
      const std::uint8_t a = screen.at(r, c).attr;
      out += kHex[a >> 4];
      out += kHex[a & 15];
    }
    out += '\n';
  }
  out += "cursor " + std::to_string(screen.cursor_row()) + " " + std::to_string(screen.cursor_col()) + "\n";
  return out;
}

}  // namespace vga
