// SPDX-License-Identifier: GPL-3.0-or-later
// The VGA's text-mode picture, pixel by pixel: the font's dots in 9 x 16 cells, the ninth
// column, the 16 colours, blinking text and the cursor at the VGA's frame rate.
#include "vga/rasterizer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "vga/font.h"

namespace {

// The VGA text colours as figures, independent of the code that draws them.
const std::array<vga::Rgb, 16> kColors = {{{0x00, 0x00, 0x00},
                                           {0x00, 0x00, 0xAA},
                                           {0x00, 0xAA, 0x00},
                                           {0x00, 0xAA, 0xAA},
                                           {0xAA, 0x00, 0x00},
                                           {0xAA, 0x00, 0xAA},
                                           {0xAA, 0x55, 0x00},
                                           {0xAA, 0xAA, 0xAA},
                                           {0x55, 0x55, 0x55},
                                           {0x55, 0x55, 0xFF},
                                           {0x55, 0xFF, 0x55},
                                           {0x55, 0xFF, 0xFF},
                                           {0xFF, 0x55, 0x55},
                                           {0xFF, 0x55, 0xFF},
                                           {0xFF, 0xFF, 0x55},
                                           {0xFF, 0xFF, 0xFF}}};

// Times in the VGA's frames of 1 / 70.0866 s (14.268 ms): text blinks with 16 frames shown,
// 16 hidden; the cursor with 8 shown, 8 hidden.
constexpr pc::VTime kTextAndCursorShown = pc::from_ms(100);     // frame 7
constexpr pc::VTime kTextShownCursorHidden = pc::from_ms(130);  // frame 9
constexpr pc::VTime kTextHiddenCursorShown = pc::from_ms(300);  // frame 21
constexpr pc::VTime kTextAndCursorHidden = pc::from_ms(350);    // frame 24

vga::Frame draw(const pc::TextScreen& s, pc::VTime now) {
  vga::Frame f;
  vga::rasterize(s, now, f);
  return f;
}

// One scan line of a cell as '#' for foreground and '.' for background.
std::string dots(const vga::Frame& f, int row, int col, int line, vga::Rgb fg, vga::Rgb bg) {
  std::string out;
  for (int x = 0; x < 9; ++x) {
    const vga::Rgb p = f.at(col * 9 + x, row * 16 + line);
    out += p == fg ? '#' : p == bg ? '.' : '?';
  }
  return out;
}

TEST(Rasterizer, FrameIs720By400InCellsOf9By16) {
  pc::TextScreen s;
  s.set_cursor_visible(false);
  s.set(24, 79, {'A', 0x1E});
  const vga::Frame f = draw(s, 0);
  ASSERT_EQ(f.width, 720);
  ASSERT_EQ(f.height, 400);
  ASSERT_EQ(f.rgb.size(), 720u * 400 * 3);
  // 'A' in the last cell: glyph line 7 is 0xFE, seven dots from x = 711.
  EXPECT_EQ(dots(f, 24, 79, 7, kColors[14], kColors[1]), "#######..");
  EXPECT_EQ(f.at(711, 24 * 16 + 7), kColors[14]);
  EXPECT_EQ(f.at(710, 24 * 16 + 7), kColors[0]) << "the cell before is black on black";
  for (int line = 0; line < 16; ++line)
    for (int x = 0; x < 8; ++x) {
      const bool set = vga::glyph('A')[static_cast<std::size_t>(line)] >> (7 - x) & 1;
      ASSERT_EQ(f.at(711 + x, 384 + line), set ? kColors[14] : kColors[1]) << line << "," << x;
    }
}

TEST(Rasterizer, NinthColumnRepeatsTheEighthOnlyForLineDrawing) {
  struct Case {
    std::uint8_t ch;
    int line;
    const char* dots;
  };
  const Case cases[] = {
      {0xC4, 7, "#########"},  // ─ in the range: the line runs on into the next cell
      {0xC4, 6, "........."},  //
      {0xC0, 7, "...######"},  // └ first of the range
      {0xDA, 7, "...######"},  // ┌
      {0xDB, 0, "#########"},  // █
      {0xDF, 0, "#########"},  // ▀ last of the range
      {0xDF, 8, "........."},  //
      {0xBF, 7, "#####...."},  // ┐ just below the range
      {0xB3, 0, "...##...."},  // │
      {0xB1, 0, ".#.#.#.#."},  // ▒ dot 8 set, but out of the range
      {0xB2, 0, "##.###.#."},  // ▓
      {0xE0, 5, ".###.##.."},  // α just above the range
      {'A', 7, "#######.."},
  };
  pc::TextScreen s;
  s.set_cursor_visible(false);
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) s.set(2, i, {cases[i].ch, 0x2E});
  const vga::Frame f = draw(s, 0);
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
    EXPECT_EQ(dots(f, 2, i, cases[i].line, kColors[14], kColors[2]), cases[i].dots)
        << "character " << int(cases[i].ch) << " line " << cases[i].line;
}

TEST(Rasterizer, EveryAttributeInItsColoursWithBlinkTakingTheBackgroundsHighBit) {
  pc::TextScreen s;
  s.set_cursor_visible(false);
  // ▌ shows the foreground on dots 0-3 and the background on 4-8.
  for (int a = 0; a < 256; ++a) s.set(a / 80, a % 80, {0xDD, static_cast<std::uint8_t>(a)});
  const vga::Frame f = draw(s, kTextAndCursorShown);
  for (int a = 0; a < 256; ++a) {
    const int x = a % 80 * 9, y = a / 80 * 16 + 5;
    EXPECT_EQ(f.at(x, y), kColors[static_cast<std::size_t>(a & 15)]) << "attribute " << a;
    EXPECT_EQ(f.at(x + 8, y), kColors[static_cast<std::size_t>(a >> 4 & 7)]) << "attribute " << a;
  }
}

TEST(Rasterizer, BlinkingTextShowsForSixteenFramesAndHidesForSixteen) {
  struct Case {
    pc::VTime now;
    bool shown;
  };
  const Case cases[] = {
      {0, true},
      {kTextAndCursorShown, true},
      {kTextShownCursorHidden, true},
      {pc::from_ms(225), true},   // frame 15.8
      {pc::from_ms(230), false},  // frame 16.1
      {kTextHiddenCursorShown, false},
      {kTextAndCursorHidden, false},
      {pc::from_ms(460), true},  // frame 32.2
      // 70,086.6 frames in 1000 s: frame 70086 is the 7th of a cycle. At 70 Hz it would be
      // frame 70000, the first hidden one.
      {pc::from_ms(1'000'000), true},
  };
  pc::TextScreen s;
  s.set_cursor_visible(false);
  s.set(10, 40, {'A', 0x8F});  // blinking white on black
  s.set(10, 41, {'A', 0xCE});  // blinking yellow on red (not bright red)
  s.set(10, 42, {'A', 0x0F});  // steady
  for (const Case& c : cases) {
    const vga::Frame f = draw(s, c.now);
    const std::string a = c.shown ? "#######.." : ".........";
    EXPECT_EQ(dots(f, 10, 40, 7, kColors[15], kColors[0]), a) << pc::to_ms(c.now) << " ms";
    EXPECT_EQ(dots(f, 10, 41, 7, kColors[14], kColors[4]), a) << pc::to_ms(c.now) << " ms";
    EXPECT_EQ(dots(f, 10, 42, 7, kColors[15], kColors[0]), "#######..") << pc::to_ms(c.now) << " ms";
  }
}

TEST(Rasterizer, CursorIsAnUnderlineOnLines14And15ThatBlinksEightFramesOnEightOff) {
  struct Case {
    pc::VTime now;
    bool visible;
    std::uint8_t attr;
    bool underline;
  };
  const Case cases[] = {
      {kTextAndCursorShown, true, 0x1E, true},
      {kTextShownCursorHidden, true, 0x1E, false},
      {kTextAndCursorHidden, true, 0x1E, false},
      {kTextAndCursorShown, false, 0x1E, false},
      // In a blinking cell whose text is hidden the underline still shows, in the foreground.
      {kTextHiddenCursorShown, true, 0x9E, true},
  };
  for (const Case& c : cases) {
    pc::TextScreen s;
    for (int col = 9; col <= 11; ++col) s.set(3, col, {'A', c.attr});
    s.set_cursor(3, 10);
    s.set_cursor_visible(c.visible);
    const vga::Frame f = draw(s, c.now);
    const vga::Rgb fg = kColors[14], bg = kColors[1];
    const std::string where = std::to_string(pc::to_ms(c.now)) + " ms, attribute " + std::to_string(c.attr);
    for (int line = 0; line < 16; ++line) {
      std::string want = dots(f, 3, 9, line, fg, bg);  // the same character without the cursor
      if (line >= 14 && c.underline) want = "#########";
      EXPECT_EQ(dots(f, 3, 10, line, fg, bg), want) << where << ", line " << line;
    }
    EXPECT_EQ(dots(f, 3, 11, 14, fg, bg), ".........") << where;
    EXPECT_EQ(dots(f, 4, 10, 0, kColors[7], kColors[0]), ".........") << where << ": the cell below";
  }
}

// Cells drawn again after the screen changed there, or the blink turned, make the frame
// drawn whole at that time.
TEST(Rasterizer, CellsDrawnAgainMakeTheWholeFrame) {
  pc::TextScreen s;
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col)
      s.set(row, col,
            pc::Cell{static_cast<std::uint8_t>(row * 80 + col), static_cast<std::uint8_t>(row * 11 + col)});
  s.set_cursor(7, 33);
  vga::Frame f = draw(s, kTextAndCursorShown);
  s.set(7, 30, pc::Cell{'#', 0x8E});
  const vga::Box box = vga::rasterize_cells(s, kTextHiddenCursorShown, 7, 29, 34, f);
  EXPECT_EQ(box, (vga::Box{29 * 9, 7 * 16, 34 * 9, 8 * 16}));
  const vga::Frame whole = draw(s, kTextHiddenCursorShown);
  // The other rows' blinking cells keep the phase they were drawn in.
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 720; ++x) {
      const bool in_box = x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1;
      if (in_box) {
        ASSERT_EQ(f.at(x, y), whole.at(x, y)) << x << "," << y;
      }
    }
  EXPECT_NE(f.rgb, whole.rgb) << "cells outside the box were drawn again";
}

TEST(Rasterizer, CursorOffTheScreenDrawsNothing) {
  pc::TextScreen s;
  s.set_cursor(25, 0);
  const vga::Frame f = draw(s, kTextAndCursorShown);
  for (const std::uint8_t byte : f.rgb) ASSERT_EQ(byte, 0);
}

}  // namespace
