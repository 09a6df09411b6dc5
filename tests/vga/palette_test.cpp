// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the text-mode palette.
#include "vga/palette.h"

#include <gtest/gtest.h>

namespace {

TEST(VgaPalette, SixteenTextColoursWithBrownAndIndicesModuloSixteen) {
  const std::uint32_t want[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                  0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                  0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int i = 0; i < 32; ++i) {
    const vga::Rgb c = vga::text_color(i);
    EXPECT_EQ(static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b), want[i % 16]) << i;
  }
}

}  // namespace
