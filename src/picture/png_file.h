#pragma once
#include <span>
#include <string>
#include <string_view>

#include "picture/raster.h"

namespace picture {

// `raster` as the bytes of an 8-bit palette PNG with `title` in a text chunk; they depend on
// nothing else (no time stamp). A file is written through desktop::write_file, which
// replaces an existing one only when the picture is complete.
std::string encode_png(const Raster& raster, std::span<const Rgb> palette, std::string_view title);

}  // namespace picture
