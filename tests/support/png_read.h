// SPDX-License-Identifier: GPL-3.0-or-later
// PNG files read back through libpng.
#pragma once
#include <string>
#include <vector>

#include "picture/raster.h"

namespace testing_support {

// A PNG file read back through libpng as 8-bit RGB; width 0 when libpng rejects the file.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<picture::Rgb> pixels;
  std::string error;

  const picture::Rgb& at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};
RgbPicture read_png(const std::string& path);

}  // namespace testing_support
