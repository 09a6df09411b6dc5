// SPDX-License-Identifier: GPL-3.0-or-later
// PNG bytes through libpng: palette and RGB pictures with a title.
#include "picture/png_file.h"

#include <png.h>

#include <cstdio>
#include <new>
#include <stdexcept>

namespace picture {

namespace {

struct Failure {
  char message[160] = "";
};

void on_error(png_structp png, png_const_charp message) {
  auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp: nothing may throw through it.
void append(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  try {
    out->append(reinterpret_cast<const char*>(data), size);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void no_flush(png_structp) {}

// What one PNG holds: rows of `row_bytes` from `pixels`, palette indices when `palette` is
// not empty, else 8-bit RGB.
struct Image {
  int width, height;
  const std::uint8_t* pixels;
  std::size_t row_bytes;
  std::span<const Rgb> palette;
};

// Nothing here may own resources that need destructors; the caller keeps the strings.
bool encode(std::string& out, const Image& image, const char* title, Failure& failure) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_error, on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(failure.message, sizeof failure.message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, append, no_flush);
  const bool indexed = !image.palette.empty();
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[256];
  if (indexed) {
    const int count = static_cast<int>(image.palette.size());
    for (int i = 0; i < count; ++i) {
      const Rgb c = image.palette[static_cast<std::size_t>(i)];
      colours[i] = {c.r, c.g, c.b};
    }
    png_set_PLTE(png, info, colours, count);
  }
  char key[] = "Title";
  png_text text{};
  text.compression = PNG_TEXT_COMPRESSION_NONE;
  text.key = key;
  text.text = const_cast<char*>(title);
  png_set_text(png, info, &text, 1);
  // Palette pictures of flat areas pack best unfiltered and fully deflated; RGB ones keep
  // libpng's adaptive filters.
  if (indexed) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, image.pixels + static_cast<std::size_t>(y) * image.row_bytes);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::string encode_image(const Image& image, std::string_view title) {
  const std::string title_text(title);
  std::string out;
  Failure failure;
  if (!encode(out, image, title_text.c_str(), failure))
    throw std::runtime_error(std::string("cannot make the PNG picture: ") + failure.message);
  return out;
}

}  // namespace

std::string encode_png(const Raster& raster, std::span<const Rgb> palette, std::string_view title) {
  if (palette.empty() || palette.size() > 256)
    throw std::invalid_argument("a PNG palette holds 1 to 256 colours");
  return encode_image(
      {raster.width, raster.height, raster.pixels.data(), static_cast<std::size_t>(raster.width), palette},
      title);
}

std::string encode_rgb_png(int width, int height, std::span<const std::uint8_t> rgb, std::string_view title) {
  if (width <= 0 || height <= 0 ||
      rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
    throw std::invalid_argument("an RGB picture holds 3 bytes for each of its width x height pixels");
  return encode_image({width, height, rgb.data(), static_cast<std::size_t>(width) * 3, {}}, title);
}

}  // namespace picture
