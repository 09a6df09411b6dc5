// SPDX-License-Identifier: GPL-3.0-or-later
// An RGB frame: the VGA picture or a scaled copy of it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vga/palette.h"

namespace vga {

// A rectangle of a frame's pixels: columns [x0, x1), rows [y0, y1).
struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  friend bool operator==(const Box&, const Box&) = default;
};

// An RGB picture, 3 bytes a pixel, row 0 at the top: the VGA's 720 x 400 frame or a scaled
// copy of it.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  Frame() = default;
  Frame(int w, int h)
      : width(w), height(h), rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3) {}

  Rgb at(int x, int y) const {
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

}  // namespace vga
