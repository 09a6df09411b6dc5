// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the program's icon at the sizes desktops look for: the V of the main screen's banner,
// its text cells taken from the demo's own screen and drawn by the VGA rasterizer, scaled
// down by area, written as OUT/hicolor/NxN/apps/vornaby.png.
//
//   vornaby_icon_tool OUT
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "picture/png_file.h"
#include "program/shell/program.h"
#include "session/session.h"
#include "vga/rasterizer.h"
#include "vga/scale.h"

namespace {

// The cells of the banner's V and its shadow on the main screen, and the square of pixels
// around them, at 2 steps, that the icon shows.
constexpr int kFirstRow = 8, kLastRow = 14, kFirstCol = 10, kLastCol = 17;
constexpr int kSide = 2 * vga::kCellWidth * 16;

// The main screen as the demo leaves it waiting for its first key.
pc::TextScreen main_screen() {
  session::Session session;
  try {
    session.run(shell::demo);
  } catch (const pc::NoInput&) {
  }
  return session.machine().screen();
}

// `in` (a square of `side` pixels) reduced to `size`, each pixel the mean of the area it
// covers, in whole numbers: the same bytes on every host.
std::vector<std::uint8_t> reduce(const std::vector<std::uint8_t>& in, int side, int size) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 3);
  // Coordinates in units of 1/size of an input pixel: output pixel i covers [i * side, (i + 1) * side).
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      for (int c = 0; c < 3; ++c) {
        long long sum = 0;
        for (int v = y * side; v < (y + 1) * side;) {
          const int row = v / size, v_end = std::min((row + 1) * size, (y + 1) * side);
          for (int u = x * side; u < (x + 1) * side;) {
            const int col = u / size, u_end = std::min((col + 1) * size, (x + 1) * side);
            const std::size_t i = (static_cast<std::size_t>(row) * side + static_cast<std::size_t>(col)) * 3;
            sum += static_cast<long long>(in[i + static_cast<std::size_t>(c)]) * (v_end - v) * (u_end - u);
            u = u_end;
          }
          v = v_end;
        }
        const long long area = static_cast<long long>(side) * side;
        out[(static_cast<std::size_t>(y) * size + static_cast<std::size_t>(x)) * 3 +
            static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((sum + area / 2) / area);
      }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vornaby_icon_tool OUT\n");
    return 2;
  }
  try {
    const pc::TextScreen demo = main_screen();
    pc::TextScreen icon;
    const pc::Cell blank = demo.at(kFirstRow - 1, kFirstCol);  // the banner's background
    for (int row = 0; row < pc::TextScreen::kRows; ++row)
      for (int col = 0; col < pc::TextScreen::kCols; ++col)
        icon.set(row, col,
                 row >= kFirstRow && row <= kLastRow && col >= kFirstCol && col <= kLastCol
                     ? demo.at(row, col)
                     : blank);
    icon.set_cursor_visible(false);
    vga::Frame frame;
    vga::rasterize(icon, 0, frame);
    const vga::Frame big = vga::scale(frame, 2, false);
    // The square centred on the V's cells.
    const int centre_x = 2 * vga::kCellWidth * (kFirstCol + kLastCol + 1) / 2;
    const int centre_y = 2 * vga::kCellHeight * (kFirstRow + kLastRow + 1) / 2;
    std::vector<std::uint8_t> square(static_cast<std::size_t>(kSide) * kSide * 3);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const vga::Rgb p = big.at(centre_x - kSide / 2 + x, centre_y - kSide / 2 + y);
        const std::size_t i = (static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)) * 3;
        square[i] = p.r;
        square[i + 1] = p.g;
        square[i + 2] = p.b;
      }
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
      const std::string name = std::to_string(size) + "x" + std::to_string(size);
      const std::filesystem::path folder = std::filesystem::path(argv[1]) / "hicolor" / name / "apps";
      std::filesystem::create_directories(folder);
      const std::string png = picture::encode_rgb_png(size, size, reduce(square, kSide, size), "Vornaby");
      std::ofstream out(folder / "vornaby.png", std::ios::binary);
      out << png;
      if (!out.flush()) throw std::runtime_error("cannot write " + (folder / "vornaby.png").string());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vornaby_icon_tool: %s\n", e.what());
    return 1;
  }
  return 0;
}
