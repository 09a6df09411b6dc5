// SPDX-License-Identifier: GPL-3.0-or-later
// PNG pictures as bytes: palette and RGB.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "picture/raster.h"

// PNG pictures as bytes; they depend on nothing but the picture and its title (no time
// stamp). A file is written through desktop::write_file, which replaces an existing one
// only when the picture is complete. Both throw std::runtime_error with one line when the
// picture cannot be made.
namespace picture {

// `raster` as an 8-bit palette PNG with `title` in a text chunk.
std::string encode_png(const Raster& raster, std::span<const Rgb> palette, std::string_view title);

// An 8-bit RGB picture, 3 bytes a pixel, row 0 at the top.
std::string encode_rgb_png(int width, int height, std::span<const std::uint8_t> rgb, std::string_view title);

}  // namespace picture
