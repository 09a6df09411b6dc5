// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/png_file.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

// libpng reports errors by longjmp, so nothing here may own resources that need
// destructors; the caller keeps the strings and the file.
bool encode(std::FILE* file, const Raster& raster, std::span<const Rgb> palette, const char* title,
            Failure& failure) {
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
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(raster.width), static_cast<png_uint_32>(raster.height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color colours[256];
  const int count = static_cast<int>(palette.size());
  for (int i = 0; i < count; ++i)
    colours[i] = {palette[static_cast<std::size_t>(i)].r, palette[static_cast<std::size_t>(i)].g,
                  palette[static_cast<std::size_t>(i)].b};
  png_set_PLTE(png, info, colours, count);
  char key[] = "Title";
  png_text text{};
  text.compression = PNG_TEXT_COMPRESSION_NONE;
  text.key = key;
  text.text = const_cast<char*>(title);
  png_set_text(png, info, &text, 1);
  // Palette pictures of flat areas pack best unfiltered and fully deflated.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  for (int y = 0; y < raster.height; ++y)
    png_write_row(
        png, raster.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(raster.width));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void write_png(const std::string& path, const Raster& raster, std::span<const Rgb> palette,
               std::string_view title) {
  if (palette.empty() || palette.size() > 256)
    throw std::invalid_argument("a PNG palette holds 1 to 256 colours");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  // Only a regular file is removed on failure: a device or pipe named on the command line
  // is not ours to delete.
  struct stat st {};
  const bool regular = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
  const std::string title_text(title);
  Failure failure;
  bool ok = encode(file, raster, palette, title_text.c_str(), failure);
  if (ok && std::fflush(file) != 0) {
    ok = false;
    std::snprintf(failure.message, sizeof failure.message, "%s", std::strerror(errno));
  }
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    std::snprintf(failure.message, sizeof failure.message, "%s", std::strerror(errno));
  }
  if (!ok) {
    if (regular) std::remove(path.c_str());
    throw std::runtime_error("cannot write " + path + ": " + failure.message);
  }
}

}  // namespace picture
