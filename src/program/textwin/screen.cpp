// SPDX-License-Identifier: GPL-3.0-or-later
// Cells, attributes and the cursor written on the colour text page.
#include "program/textwin/screen.h"

#include <algorithm>

#include "pc/platform.h"

namespace textwin {

void fill_region(int top, int left, int bottom, int right, std::uint8_t ch, std::uint8_t attr) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, pc::TextScreen::kRows - 1);
  right = std::min(right, pc::TextScreen::kCols - 1);
  pc::TextScreen& screen = pc::video();
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) screen.set(r, c, {ch, attr});
}

void print_at(int row, int col, std::uint8_t attr, std::string_view text) {
  for (char ch : text) write_cell(row, col++, {static_cast<std::uint8_t>(ch), attr});
}

void cursor_to(int row, int col) { pc::bios_set_cursor(row, col); }

pc::Cell read_cell(int row, int col) {
  if (!pc::TextScreen::inside(row, col)) return {};
  return pc::video().at(row, col);
}

void write_cell(int row, int col, pc::Cell cell) {
  if (pc::TextScreen::inside(row, col)) pc::video().set(row, col, cell);
}

}  // namespace textwin
