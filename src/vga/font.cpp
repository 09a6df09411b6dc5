// SPDX-License-Identifier: GPL-3.0-or-later
// The 8 x 16 glyphs the build took from the VGA BIOS.
#include "vga/font.h"

#include "vga/font_glyphs.h"

namespace vga {

const Glyph& glyph(std::uint8_t ch) { return generated::kGlyphs[ch]; }

}  // namespace vga
