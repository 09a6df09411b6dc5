// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "picture/raster.h"

namespace picture {

// Writes `raster` as an 8-bit palette PNG with `title` in a text chunk; the bytes depend
// on nothing else (no time stamp). Throws std::runtime_error with one line naming the file
// when it cannot be written, and leaves no file behind (a regular file it made or
// truncated is removed).
void write_png(const std::string& path, const Raster& raster, std::span<const Rgb> palette,
               std::string_view title);

// The same for an 8-bit RGB picture, 3 bytes a pixel, row 0 at the top.
void write_rgb_png(const std::string& path, int width, int height, std::span<const std::uint8_t> rgb,
                   std::string_view title);

}  // namespace picture
