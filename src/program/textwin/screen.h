// SPDX-License-Identifier: GPL-3.0-or-later
// Direct output to the colour text page: cells, attributes and the hardware cursor.
#pragma once
#include <cstdint>
#include <string_view>

#include "pc/text_screen.h"

// Direct output to the colour text page: the layer writes cells straight into text memory
// and moves the hardware cursor through the BIOS.
namespace textwin {

// An inclusive rectangle of screen cells.
struct Rect {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Prepares the layer: the adapter is the colour 80 x 25 text page, whose mode and contents
// are left as they are; no window is open and no menu is defined afterwards.
void video_init();

void fill_region(int top, int left, int bottom, int right, std::uint8_t ch, std::uint8_t attr);
// Characters go to consecutive cells of the row, none treated as a control; those past the
// last column are dropped. The cursor does not move.
void print_at(int row, int col, std::uint8_t attr, std::string_view text);
// Moves the hardware cursor of page 0.
void cursor_to(int row, int col);

// Cell access for the rest of the layer; cells off the screen read blank and are not written.
pc::Cell read_cell(int row, int col);
void write_cell(int row, int col, pc::Cell cell);

}  // namespace textwin
