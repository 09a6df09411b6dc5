// SPDX-License-Identifier: GPL-3.0-or-later
// A picture of palette indices, and drawing into it.
#pragma once
#include <cstdint>
#include <vector>

#include "vga/palette.h"

namespace picture {

using vga::Rgb;

// A picture of palette indices, row 0 at the top.
struct Raster {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  Raster(int w, int h, std::uint8_t background)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), background) {}

  std::uint8_t at(int x, int y) const { return pixels[index(x, y)]; }
  // Pixels outside the picture are left alone, so labels near an edge clip instead of wrapping.
  void set(int x, int y, std::uint8_t colour) {
    if (x >= 0 && x < width && y >= 0 && y < height) pixels[index(x, y)] = colour;
  }
  void fill(int x, int y, int w, int h, std::uint8_t colour) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) set(i, j, colour);
  }

 private:
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
  }
};

}  // namespace picture
