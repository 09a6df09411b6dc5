// SPDX-License-Identifier: GPL-3.0-or-later
// The font the build takes out of the VGA BIOS image, and the checks that stop the build
// when that image does not hold the font it should.
#include "vga/font.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(VgaFont, GlyphsOfTheBiosTable) {
  EXPECT_EQ(vga::glyph('A'), (vga::Glyph{0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6,
                                         0xC6, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(vga::glyph(' '), vga::Glyph{});
  vga::Glyph full;
  full.fill(0xFF);
  EXPECT_EQ(vga::glyph(0xDB), full);
  // The single lines: vertical through dots 3-4 of every scan line, horizontal on line 7.
  vga::Glyph vertical;
  vertical.fill(0x18);
  EXPECT_EQ(vga::glyph(0xB3), vertical);
  vga::Glyph horizontal{};
  horizontal[7] = 0xFF;
  EXPECT_EQ(vga::glyph(0xC4), horizontal);
  // The middle shade is a checkerboard.
  for (std::size_t line = 0; line < 16; ++line)
    EXPECT_EQ(vga::glyph(0xB1)[line], line % 2 ? 0xAA : 0x55) << line;
}

std::vector<char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TempDir {
  fs::path path = fs::temp_directory_path() / ("vornaby-font-" + std::to_string(getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

struct ToolRun {
  int status = -1;
  std::string error;
};

ToolRun run_tool(const std::string& bios, const std::string& unifont, const std::string& out) {
  const std::string command =
      std::string(VORNABY_FONT_TOOL) + " '" + bios + "' '" + unifont + "' '" + out + "' 2>&1";
  ToolRun run;
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return run;
  char buf[512];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) run.error.append(buf, n);
  const int rc = pclose(p);
  run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return run;
}

TEST(VgaFontTool, ASpoiltFontStopsTheBuildWithOneLineAndNoHeader) {
  const std::vector<char> bios = read_file(VORNABY_VGA_BIOS);
  ASSERT_FALSE(bios.empty());
  const std::string a(reinterpret_cast<const char*>(vga::glyph('A').data()), 16);
  const std::size_t table = std::string(bios.begin(), bios.end()).find(a) - 0x41 * 16;
  struct Case {
    int ch, line;
    std::uint8_t bits;
    const char* message;
  };
  const Case cases[] = {
      {'A', 3, 0x00, "no 8x16 VGA font"},
      {0x20, 9, 0x10, "character 0x20 is not blank"},
      {0xDB, 3, 0xFE, "full block 0xDB"},
      {0xB1, 15, 0x00, "shade 0xB1 does not tile"},
      {0xC9, 15, 0x00, "box-drawing character 0xC9 meets the cell edges"},  // corner no longer goes down
      {0xBF, 7, 0xF1, "box-drawing character 0xBF meets the cell edges"},   // a stub out of the right side
      {0xC3, 15, 0x0C, "box-drawing character 0xC3 leaves the top or bottom edge off the vertical lines"},
  };
  const TempDir dir;
  const std::string out = (dir.path / "font.h").string();
  for (const Case& c : cases) {
    std::vector<char> spoilt = bios;
    spoilt[table + static_cast<std::size_t>(c.ch * 16 + c.line)] = static_cast<char>(c.bits);
    const std::string path = (dir.path / "bios.bin").string();
    std::ofstream(path, std::ios::binary).write(spoilt.data(), static_cast<std::streamsize>(spoilt.size()));
    const ToolRun run = run_tool(path, VORNABY_UNIFONT, out);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_NE(run.error.find(c.message), std::string::npos) << run.error;
    EXPECT_EQ(run.error.find('\n'), run.error.size() - 1) << run.error;
    EXPECT_FALSE(fs::exists(out)) << c.message;
  }
  EXPECT_EQ(run_tool(VORNABY_VGA_BIOS, (dir.path / "none.hex").string(), out).status, 1);
  const ToolRun good = run_tool(VORNABY_VGA_BIOS, VORNABY_UNIFONT, out);
  EXPECT_EQ(good.status, 0) << good.error;
  EXPECT_TRUE(fs::exists(out));
}

}  // namespace
