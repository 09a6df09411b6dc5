#include "frontends/web/frame.h"

#include <string_view>

#include "picture/font.h"
#include "term/palette.h"

namespace web {

namespace {

void fill(std::vector<std::uint8_t>& rgb, int x, int y, int w, int h, term::Rgb c) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) {
      const std::size_t at = (static_cast<std::size_t>(j) * kFrameWidth + static_cast<std::size_t>(i)) * 3;
      rgb[at] = c.r;
      rgb[at + 1] = c.g;
      rgb[at + 2] = c.b;
    }
}

}  // namespace

void draw_frame(const pc::TextScreen& screen, pc::VTime, std::vector<std::uint8_t>& rgb) {
  rgb.resize(std::size_t{kFrameWidth} * kFrameHeight * 3);
  picture::Raster glyph(kCellWidth, kCellHeight, 0);
  for (int row = 0; row < pc::TextScreen::kRows; ++row)
    for (int col = 0; col < pc::TextScreen::kCols; ++col) {
      const pc::Cell cell = screen.at(row, col);
      const int x = col * kCellWidth;
      const int y = row * kCellHeight;
      const term::Rgb fg = term::vga_color(cell.attr & 0x0F);
      fill(rgb, x, y, kCellWidth, kCellHeight, term::vga_color((cell.attr >> 4) & 0x07));
      if (cell.ch > 0x20 && cell.ch < 0x7F) {
        glyph.fill(0, 0, kCellWidth, kCellHeight, 0);
        picture::draw_text(glyph, 2, 4, std::string_view(reinterpret_cast<const char*>(&cell.ch), 1), 1);
        for (int j = 0; j < kCellHeight; ++j)
          for (int i = 0; i < kCellWidth; ++i)
            if (glyph.at(i, j)) fill(rgb, x + i, y + j, 1, 1, fg);
      } else if (cell.ch != 0x00 && cell.ch != 0x20 && cell.ch != 0xFF) {
        fill(rgb, x + 1, y + 6, kCellWidth - 2, 4, fg);
      }
    }
  if (screen.cursor_visible() && pc::TextScreen::inside(screen.cursor_row(), screen.cursor_col())) {
    const pc::Cell cell = screen.at(screen.cursor_row(), screen.cursor_col());
    fill(rgb, screen.cursor_col() * kCellWidth, screen.cursor_row() * kCellHeight + 14, kCellWidth, 2,
         term::vga_color(cell.attr & 0x0F));
  }
}

}  // namespace web
