// SPDX-License-Identifier: GPL-3.0-or-later
// The VGA rasterizer: text memory to a 720 x 400 frame at a virtual time.
#pragma once
#include "pc/text_screen.h"
#include "pc/vtime.h"
#include "vga/frame.h"

namespace vga {

inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 16;
inline constexpr int kFrameWidth = kCellWidth * pc::TextScreen::kCols;    // 720
inline constexpr int kFrameHeight = kCellHeight * pc::TextScreen::kRows;  // 400
// The cursor is an underline on these scan lines of its cell.
inline constexpr int kCursorFirstLine = 14;
inline constexpr int kCursorLastLine = 15;

// The frame the VGA shows of `screen` at virtual time `now`, into `out` (made 720 x 400).
// Bit 7 of an attribute blinks the character (background from bits 4-6 only); the ninth
// column of a cell repeats the eighth for the line-drawing characters 0xC0-0xDF and is
// background for the others; the cursor, when visible, is drawn in its cell's foreground.
void rasterize(const pc::TextScreen& screen, pc::VTime now, Frame& out);
// Draws again only the cells [first_col, end_col) of `row` in `out`, a frame of `screen`
// rasterized before, and returns their pixels.
Box rasterize_cells(const pc::TextScreen& screen, pc::VTime now, int row, int first_col, int end_col,
                    Frame& out);

}  // namespace vga
