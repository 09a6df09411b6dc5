// SPDX-License-Identifier: GPL-3.0-or-later
// The VGA's 8 x 16 text font, taken from its BIOS at build time.
#pragma once
#include <array>
#include <cstdint>

namespace vga {

// One character of the 8 x 16 text font: row 0 at the top, bit 7 the leftmost pixel. The
// glyphs are the VGA BIOS's own, taken from it at build time.
using Glyph = std::array<std::uint8_t, 16>;

const Glyph& glyph(std::uint8_t ch);

}  // namespace vga
