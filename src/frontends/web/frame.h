#pragma once
#include <cstdint>
#include <vector>

#include "pc/text_screen.h"
#include "pc/vtime.h"

namespace web {

inline constexpr int kFrameWidth = 720;  // 80 cells of 9 x 16 pixels
inline constexpr int kFrameHeight = 400;
inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 16;

// Draws the text screen as the page shows it into `rgb` (kFrameWidth * kFrameHeight * 3
// bytes, row 0 at the top). A stand-in until the VGA rasterizer is linked: each cell is its
// background colour with printable ASCII in a 5 x 7 font and other characters as a bar of
// the foreground colour; the cursor is a steady underline. Depends only on the screen, so a
// frame drawn natively and one drawn in the page are equal.
void draw_frame(const pc::TextScreen& screen, pc::VTime now, std::vector<std::uint8_t>& rgb);

}  // namespace web
