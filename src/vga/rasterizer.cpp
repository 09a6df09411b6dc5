// SPDX-License-Identifier: GPL-3.0-or-later
// Text memory to the 720 x 400 frame: glyphs, colours, blink and the cursor.
#include "vga/rasterizer.h"

#include <array>
#include <cstring>

#include "vga/blink.h"
#include "vga/font.h"

namespace vga {

namespace {

constexpr std::size_t kRowBytes = static_cast<std::size_t>(kFrameWidth) * 3;

// A glyph row as the 9 dots of a cell, bit 8 the leftmost. The ninth dot repeats the eighth
// for the line-drawing characters, so their lines run on into the next cell.
std::uint32_t dots(std::uint8_t ch, int line) {
  const std::uint32_t bits = glyph(ch)[static_cast<std::size_t>(line)];
  const bool line_drawing = ch >= 0xC0 && ch <= 0xDF;
  return bits << 1 | (line_drawing ? bits & 1 : 0);
}

// The two colours of a cell as the bytes each of its dots takes in the frame.
struct Ink {
  std::array<std::uint8_t, 3> fg, bg;
};

std::array<std::uint8_t, 3> bytes_of(int index) {
  const Rgb c = text_color(index);
  return {c.r, c.g, c.b};
}

void draw_dots(std::uint8_t* p, std::uint32_t mask, const Ink& ink) {
  for (int x = 0; x < kCellWidth; ++x, p += 3)
    std::memcpy(p, (mask >> (kCellWidth - 1 - x) & 1) ? ink.fg.data() : ink.bg.data(), 3);
}

// Cells [first_col, end_col) of `row`, at `now`.
void draw_cells(const pc::TextScreen& screen, pc::VTime now, int row, int first_col, int end_col,
                Frame& out) {
  const bool text_shown = text_blink_shown(now);
  const bool cursor_shown = screen.cursor_visible() && cursor_blink_shown(now) &&
                            pc::TextScreen::inside(screen.cursor_row(), screen.cursor_col());
  for (int col = first_col; col < end_col; ++col) {
    const pc::Cell cell = screen.at(row, col);
    const int bg = cell.attr >> 4 & 7;
    const bool hidden = (cell.attr & 0x80) && !text_shown;
    const Ink ink{bytes_of(cell.attr & 15), bytes_of(bg)};
    const bool cursor_here = cursor_shown && row == screen.cursor_row() && col == screen.cursor_col();
    std::uint8_t* p = out.rgb.data() + static_cast<std::size_t>(row * kCellHeight) * kRowBytes +
                      static_cast<std::size_t>(col * kCellWidth) * 3;
    for (int line = 0; line < kCellHeight; ++line, p += kRowBytes) {
      std::uint32_t mask = hidden ? 0 : dots(cell.ch, line);
      if (cursor_here && line >= kCursorFirstLine && line <= kCursorLastLine) mask = 0x1FF;
      draw_dots(p, mask, ink);
    }
  }
}

}  // namespace

void rasterize(const pc::TextScreen& screen, pc::VTime now, Frame& out) {
  if (out.width != kFrameWidth || out.height != kFrameHeight) out = Frame(kFrameWidth, kFrameHeight);
  for (int row = 0; row < pc::TextScreen::kRows; ++row)
    draw_cells(screen, now, row, 0, pc::TextScreen::kCols, out);
}

Box rasterize_cells(const pc::TextScreen& screen, pc::VTime now, int row, int first_col, int end_col,
                    Frame& out) {
  draw_cells(screen, now, row, first_col, end_col, out);
  return {first_col * kCellWidth, row * kCellHeight, end_col * kCellWidth, (row + 1) * kCellHeight};
}

}  // namespace vga
