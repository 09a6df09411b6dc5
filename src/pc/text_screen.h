// SPDX-License-Identifier: GPL-3.0-or-later
// Colour text memory (80 x 25 cells) and the hardware cursor.
#pragma once
#include <array>
#include <cstdint>

namespace pc {

// One character cell of colour text memory: a code page 437 character and a PC attribute
// (background in bits 4-6, foreground in bits 0-3, bit 7 blink).
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(Cell, Cell) = default;
};

// The 80 x 25 text page the demo writes directly, and the hardware cursor.
class TextScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  Cell at(int row, int col) const { return cells_[index(row, col)]; }
  void set(int row, int col, Cell cell) {
    Cell& c = cells_[index(row, col)];
    if (c == cell) return;
    c = cell;
    ++version_;
  }
  static bool inside(int row, int col) { return row >= 0 && row < kRows && col >= 0 && col < kCols; }

  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  bool cursor_visible() const { return cursor_visible_; }
  void set_cursor(int row, int col) {
    cursor_row_ = row;
    cursor_col_ = col;
    ++version_;
  }
  void set_cursor_visible(bool visible) {
    cursor_visible_ = visible;
    ++version_;
  }

  // Changes with every change of a cell or the cursor, so a presenter knows when to redraw.
  std::uint64_t version() const { return version_; }

 private:
  static int index(int row, int col) { return row * kCols + col; }

  std::array<Cell, kRows * kCols> cells_{};
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  bool cursor_visible_ = true;
  std::uint64_t version_ = 0;
};

}  // namespace pc
