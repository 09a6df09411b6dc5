// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the presenter, its output parsed into a model terminal.
#include "frontends/terminal/presenter.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "frontends/terminal/colors.h"
#include "vga/cp437.h"
#include "vt_grid.h"

namespace {

using pc::TextScreen;
using terminal::ColorMode;

std::string utf8(std::uint8_t ch) {
  std::string s;
  vga::append_utf8(s, vga::cp437_to_unicode(ch));
  return s;
}

std::string sgr_params(std::uint8_t attr, ColorMode mode) {
  std::string s;
  terminal::append_sgr(s, attr, mode);
  return s.substr(2, s.size() - 3);  // without ESC [ and m
}

// The terminal holds every cell of the screen in its colours, and the cursor.
void expect_shows(const VtGrid& vt, const TextScreen& screen, ColorMode mode) {
  for (int r = 0; r < TextScreen::kRows; ++r)
    for (int c = 0; c < TextScreen::kCols; ++c) {
      const pc::Cell cell = screen.at(r, c);
      ASSERT_EQ(vt.at(r, c).glyph, utf8(cell.ch)) << r << "," << c;
      ASSERT_EQ(vt.at(r, c).sgr, sgr_params(cell.attr, mode)) << r << "," << c;
    }
  EXPECT_EQ(vt.cursor_visible, screen.cursor_visible());
  if (screen.cursor_visible()) {
    EXPECT_EQ(vt.row, screen.cursor_row());
    EXPECT_EQ(vt.col, screen.cursor_col());
  }
}

TEST(Presenter, DrawsOnlyWhatChangedAndTheTerminalAlwaysMatches) {
  TextScreen screen;
  screen.set(0, 0, pc::Cell{'a', 0x00});  // black on black is a colour, not the terminal's default
  terminal::Presenter p(ColorMode::xterm256, true);
  VtGrid vt(30, 100);
  ASSERT_TRUE(vt.feed(p.update(screen, 30, 100)));
  expect_shows(vt, screen, ColorMode::xterm256);
  EXPECT_EQ(p.update(screen, 30, 100), "");

  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    const int changes = static_cast<int>(rng() % 6);
    for (int i = 0; i < changes; ++i) {
      // Bias towards the last column and row, where wrapping would misplace the next cell.
      const int r = rng() % 4 == 0 ? TextScreen::kRows - 1 : static_cast<int>(rng() % TextScreen::kRows);
      const int c = rng() % 3 == 0 ? TextScreen::kCols - 1 : static_cast<int>(rng() % TextScreen::kCols);
      screen.set(r, c, pc::Cell{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())});
    }
    if (rng() % 5 == 0) screen.set_cursor(static_cast<int>(rng() % 25), static_cast<int>(rng() % 80));
    if (rng() % 9 == 0) screen.set_cursor_visible(!screen.cursor_visible());
    const std::string out = p.update(screen, 30, 100);
    ASSERT_TRUE(vt.feed(out)) << "round " << round;
    expect_shows(vt, screen, ColorMode::xterm256);
    // A cell costs a cursor move, a colour and a glyph: a handful of changes stay small.
    EXPECT_LT(out.size(), 20u + 40u * static_cast<unsigned>(changes)) << "round " << round;
  }
}

TEST(Presenter, CursorMovesAloneCostOnlyACursorMove) {
  TextScreen screen;
  terminal::Presenter p(ColorMode::ansi16, true);
  p.update(screen, 25, 80);
  screen.set_cursor(24, 0);
  EXPECT_EQ(p.update(screen, 25, 80), "\x1b[25;1H");
  screen.set_cursor_visible(false);
  EXPECT_EQ(p.update(screen, 25, 80), "\x1b[?25l");
}

// The request is wrapped at spaces to the width, so no terminal wraps it by itself; joined,
// its lines are the whole request.
TEST(Presenter, SmallTerminalGetsTheRequestWrappedToItsWidthAndTheScreenComesBack) {
  TextScreen screen;
  screen.set(0, 0, pc::Cell{' ', 0x00});
  screen.set(3, 4, pc::Cell{0xC9, 0x1F});
  const std::string request =
      "Vornaby needs a terminal of 80x25; this one is 70x20. Please enlarge it, or press Esc to leave.";
  for (const auto& [rows, cols, lines] :
       {std::tuple{24, 100, 1}, std::tuple{20, 79, 2}, std::tuple{20, 70, 2}, std::tuple{24, 30, 4}}) {
    terminal::Presenter p(ColorMode::xterm256, true);
    VtGrid small(rows, cols);
    ASSERT_TRUE(small.feed(p.update(screen, rows, cols)));
    EXPECT_TRUE(p.asking_to_enlarge());
    std::string joined;
    int used = 0;
    for (int r = 0; r < rows; ++r) {
      std::string line;
      for (int c = 0; c < cols; ++c) line += small.at(r, c).glyph;
      line.erase(line.find_last_not_of(' ') + 1);
      if (line.empty()) continue;
      ++used;
      joined += (joined.empty() ? "" : " ") + line;
    }
    std::string expected = request;
    expected.replace(expected.find("70x20"), 5, std::to_string(cols) + "x" + std::to_string(rows));
    EXPECT_EQ(joined, expected) << cols << " columns";
    EXPECT_EQ(used, lines) << cols << " columns";
    EXPECT_FALSE(small.cursor_visible);
    EXPECT_EQ(p.update(screen, rows, cols), "");  // nothing more until the size changes

    VtGrid big(40, 120);
    ASSERT_TRUE(big.feed(p.update(screen, 40, 120)));
    EXPECT_FALSE(p.asking_to_enlarge());
    expect_shows(big, screen, ColorMode::xterm256);
  }
}

// The no-sound notice goes on the line under the screen, where there is one, and leaves the
// screen and its cursor as they are.
TEST(Presenter, ANoticeGoesUnderTheScreenAndNeverOverIt) {
  TextScreen screen;
  screen.set(24, 79, pc::Cell{'#', 0x1F});
  screen.set_cursor(3, 7);
  const std::string notice = "vornaby: no sound card: none; played silently";
  terminal::Presenter p(ColorMode::xterm256, true);
  VtGrid tall(30, 100);
  ASSERT_TRUE(tall.feed(p.update(screen, 30, 100)));
  p.set_notice(notice);
  ASSERT_TRUE(tall.feed(p.update(screen, 30, 100)));
  std::string line;
  for (int c = 0; c < 100; ++c) line += tall.at(25, c).glyph;
  EXPECT_EQ(line.substr(0, notice.size()), notice);
  expect_shows(tall, screen, ColorMode::xterm256);
  EXPECT_EQ(tall.row, 3) << "the cursor is back where the screen has it";
  EXPECT_EQ(tall.col, 7);
  EXPECT_EQ(p.update(screen, 30, 100), "") << "drawn once";

  terminal::Presenter exact(ColorMode::xterm256, true);
  exact.set_notice(notice);
  VtGrid fits(25, 80);
  ASSERT_TRUE(fits.feed(exact.update(screen, 25, 80)));
  expect_shows(fits, screen, ColorMode::xterm256);
}

// A notice longer than the line is cut after a word, so that it still fits, and says so.
TEST(Presenter, ANoticeTooLongForTheLineIsCutAfterAWordWithAnEllipsis) {
  const std::string notice =
      "vornaby: no sound card, playing silently (ALSA: Couldn't open audio device: No such file or "
      "directory)";
  const struct {
    int cols;
    bool utf8;
    std::string line;
  } cases[] = {
      {120, true, notice},
      {80, true, "vornaby: no sound card, playing silently (ALSA: Couldn't open audio device: No\u2026"},
      {80, false, "vornaby: no sound card, playing silently (ALSA: Couldn't open audio device:..."},
      {100, true,
       "vornaby: no sound card, playing silently (ALSA: Couldn't open audio device: No such file or\u2026"},
  };
  TextScreen screen;
  for (const auto& c : cases) {
    terminal::Presenter p(ColorMode::xterm256, c.utf8);
    p.set_notice(notice);
    VtGrid grid(30, c.cols);
    ASSERT_TRUE(grid.feed(p.update(screen, 30, c.cols)));
    std::string line;
    for (int col = 0; col < grid.cols; ++col) line += grid.at(25, col).glyph;
    line.erase(line.find_last_not_of(' ') + 1);
    EXPECT_EQ(line, c.line) << c.cols << " columns";
  }
}

TEST(Presenter, AsciiStandInsOutsideUtf8) {
  TextScreen screen;
  screen.set(0, 0, pc::Cell{0xC9, 0x07});
  screen.set(0, 1, pc::Cell{0xB1, 0x07});
  terminal::Presenter p(ColorMode::ansi8, false);
  const std::string out = p.update(screen, 25, 80);
  EXPECT_NE(out.find("+:"), std::string::npos);
  for (char c : out) EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80);
}

TEST(Presenter, ColoursFollowTheVgaPaletteInEveryMode) {
  struct Case {
    std::uint8_t attr;
    ColorMode mode;
    const char* params;
  };
  const Case cases[] = {
      {0x1F, ColorMode::truecolor, "0;38;2;255;255;255;48;2;0;0;170"},
      {0x06, ColorMode::truecolor, "0;38;2;170;85;0;48;2;0;0;0"},  // brown, not dark yellow
      {0x1F, ColorMode::xterm256, "0;38;5;231;48;5;19"},
      {0x79, ColorMode::xterm256, "0;38;5;63;48;5;248"},
      {0x08, ColorMode::xterm256, "0;38;5;240;48;5;16"},
      {0x4E, ColorMode::ansi16, "0;93;41"},
      {0x1F, ColorMode::ansi16, "0;97;44"},
      {0x1F, ColorMode::ansi8, "0;1;37;44"},
      {0x36, ColorMode::ansi8, "0;33;46"},
      {0x8E, ColorMode::ansi16, "0;5;93;40"},  // bit 7 blinks
      {0xF0, ColorMode::xterm256, "0;5;38;5;16;48;5;248"},
      {0x70, ColorMode::mono, "0;7"},
      {0x0F, ColorMode::mono, "0;1"},
  };
  for (const Case& c : cases) EXPECT_EQ(sgr_params(c.attr, c.mode), c.params) << std::hex << int{c.attr};

  const int xterm[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(terminal::xterm256_color(i), xterm[i]);
}

TEST(Presenter, ColourModeFromColortermAndTerminfo) {
  EXPECT_EQ(terminal::choose_color_mode("truecolor", 8), ColorMode::truecolor);
  EXPECT_EQ(terminal::choose_color_mode("24bit", 256), ColorMode::truecolor);
  EXPECT_EQ(terminal::choose_color_mode("", 256), ColorMode::xterm256);
  EXPECT_EQ(terminal::choose_color_mode("yes", 88), ColorMode::ansi16);
  EXPECT_EQ(terminal::choose_color_mode("", 16), ColorMode::ansi16);
  EXPECT_EQ(terminal::choose_color_mode("", 8), ColorMode::ansi8);
  EXPECT_EQ(terminal::choose_color_mode("", -1), ColorMode::mono);
}

TEST(Presenter, FinalPictureLeavesThePromptWhereTheCursorIs) {
  TextScreen screen;
  for (int r = 0; r < 24; ++r) screen.set(r, 0, pc::Cell{0xB0, 0x1F});
  screen.set_cursor(24, 0);  // as the farewell leaves it: the last row blank
  terminal::Presenter p(ColorMode::xterm256, true);
  VtGrid vt(30, 100);
  const std::string picture = p.final_picture(screen, 100);
  ASSERT_TRUE(vt.feed(picture));
  EXPECT_EQ(vt.row, 24);
  EXPECT_EQ(vt.at(23, 0).glyph, "░");
  EXPECT_EQ(vt.at(23, 0).sgr, "0;38;5;231;48;5;19");
  EXPECT_EQ(vt.sgr, "0");  // colours off before each line feed, so nothing bleeds

  screen.set(24, 40, pc::Cell{'x', 0x07});
  EXPECT_TRUE(vt.feed(p.final_picture(screen, 100)));
  VtGrid narrow(30, 40);
  ASSERT_TRUE(narrow.feed(p.final_picture(screen, 40)));
  EXPECT_EQ(narrow.row, 25);  // all 25 rows, each clipped to the width
  for (int r = 0; r < 30; ++r)
    for (int c = 0; c < 40; ++c) EXPECT_NE(narrow.at(r, c).glyph, "x");
}

}  // namespace
