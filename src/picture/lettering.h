// SPDX-License-Identifier: GPL-3.0-or-later
// The 5 x 7 lettering of the spectrogram chart's titles and axes.
#pragma once
#include <cstdint>
#include <string_view>

#include "picture/raster.h"

namespace picture {

// A 5 x 7 pixel font of printable ASCII, one blank column between characters; the cell is
// one row deeper for the descenders.
inline constexpr int kGlyphWidth = 5;
inline constexpr int kCapHeight = 7;
inline constexpr int kGlyphHeight = 8;
inline constexpr int kAdvance = kGlyphWidth + 1;

// Width in pixels of `text` drawn with the font, without the trailing blank column.
int text_width(std::string_view text);
// Draws `text` with its top left corner at (x, y); characters outside printable ASCII show
// as '?'.
void draw_text(Raster& raster, int x, int y, std::string_view text, std::uint8_t colour);

}  // namespace picture
