// SPDX-License-Identifier: GPL-3.0-or-later
// The page's picture: redrawn when the screen or a blink phase changes, and only then.
#include "frontends/web/frame_view.h"

#include <gtest/gtest.h>

#include "vga/blink.h"
#include "vga/rasterizer.h"
#include "vga/scale.h"

namespace {

// The VGA frame at 4:3, `factor` steps large.
vga::Frame shown(const pc::TextScreen& screen, pc::VTime now, int factor = 1) {
  vga::Frame frame;
  vga::rasterize(screen, now, frame);
  return vga::scale(frame, factor, true);
}

// The cursor's underline in cell (row, col) of a picture at 4:3, lit (not black) or not: its
// last scan line, which a 4:3 picture shows on the row at 15.5 / 16 of the cell.
bool underline_lit(const vga::Frame& f, int row, int col) {
  const vga::Rgb p =
      f.at(col * vga::kCellWidth + 3, (row * vga::kCellHeight + vga::kCursorLastLine) * 540 / 400);
  return p.r || p.g || p.b;
}

TEST(WebFrame, RedrawsWhenTheScreenOrABlinkPhaseChangesAndOnlyThen) {
  pc::TextScreen screen;
  screen.set(3, 4, {'A', 0x8F});  // blinking bright white
  screen.set_cursor(10, 20);
  web::FrameView view;
  const pc::VTime t0 = pc::from_ms(1);
  ASSERT_TRUE(view.update(screen, t0, 1));
  EXPECT_EQ(view.picture().rgb, shown(screen, t0).rgb);
  EXPECT_TRUE(underline_lit(view.picture(), 10, 20));

  // Nothing changes before the next phase change of cursor or blink.
  const pc::VTime change = vga::next_blink_change(t0);
  EXPECT_FALSE(view.update(screen, t0 + 1, 1));
  EXPECT_FALSE(view.update(screen, change - 1, 1));
  ASSERT_TRUE(view.update(screen, change, 1));
  EXPECT_FALSE(underline_lit(view.picture(), 10, 20));
  EXPECT_EQ(view.picture().rgb, shown(screen, change).rgb);
  EXPECT_FALSE(view.update(screen, change + 1, 1));

  // The text blinks off a phase later, with the cursor back on.
  const pc::VTime text_off = vga::next_blink_change(change);
  ASSERT_TRUE(view.update(screen, text_off, 1));
  EXPECT_FALSE(vga::text_blink_shown(text_off));
  EXPECT_EQ(view.picture().rgb, shown(screen, text_off).rgb);

  // A changed cell or cursor redraws at once.
  screen.set(0, 0, {'B', 0x1E});
  ASSERT_TRUE(view.update(screen, text_off + 1, 1));
  EXPECT_EQ(view.picture().rgb, shown(screen, text_off + 1).rgb);
  screen.set_cursor_visible(false);
  ASSERT_TRUE(view.update(screen, text_off + 2, 1));
  EXPECT_FALSE(underline_lit(view.picture(), 10, 20));

  // Another size redraws.
  view.invalidate();
  EXPECT_TRUE(view.update(screen, text_off + 3, 1));
  ASSERT_TRUE(view.update(screen, text_off + 3, 2));
  EXPECT_EQ(view.picture().width, 1440);
  EXPECT_EQ(view.picture().height, 1080);
  EXPECT_EQ(view.picture().rgb, shown(screen, text_off + 3, 2).rgb);
  EXPECT_FALSE(view.update(screen, text_off + 4, 2));
}

// A turn changes the rows of the cells that turn alone, and the page is given just those;
// each of the four phases of cursor and blinking text is drawn once and shown again as it was.
TEST(WebFrame, ATurnChangesTheRowsOfTheCellsThatTurnAlone) {
  pc::TextScreen screen;
  screen.set(0, 0, {'X', 0x1F});
  screen.set(20, 70, {'B', 0x9E});  // blinks
  screen.set_cursor(12, 40);
  web::FrameView view;
  pc::VTime t = pc::from_ms(1);
  ASSERT_TRUE(view.update(screen, t, 1));
  EXPECT_EQ(view.first_changed_row(), 0);
  EXPECT_EQ(view.changed_rows(), 540);
  for (int turn = 0; turn < 8; ++turn) {
    const vga::Frame before = view.picture();
    t = vga::next_blink_change(t);
    ASSERT_TRUE(view.update(screen, t, 1));
    EXPECT_EQ(view.picture().rgb, shown(screen, t).rgb) << "turn " << turn;
    int first = -1, last = -1;
    for (int y = 0; y < 540; ++y)
      for (int x = 0; x < 720; ++x)
        if (!(before.at(x, y) == view.picture().at(x, y))) {
          if (first < 0) first = y;
          last = y;
        }
    ASSERT_GE(first, 0) << "turn " << turn;  // the cursor turns at every one
    EXPECT_EQ(view.first_changed_row(), first) << "turn " << turn;
    EXPECT_EQ(view.changed_rows(), last - first + 1) << "turn " << turn;
  }
}

TEST(WebFrame, AScreenWithNothingThatTurnsNeverChangesByItself) {
  pc::TextScreen screen;
  screen.set(5, 5, {'Z', 0x0F});
  screen.set_cursor_visible(false);
  web::FrameView view;
  ASSERT_TRUE(view.update(screen, 0, 1));
  EXPECT_FALSE(view.update(screen, pc::from_ms(60'000), 1));
  screen.set(5, 6, {'Y', 0x8F});  // blinks
  ASSERT_TRUE(view.update(screen, pc::from_ms(60'001), 1));
  // Now it changes at the blink's next turn, and not before.
  const pc::VTime turn = vga::next_blink_change(pc::from_ms(60'001));
  EXPECT_FALSE(view.update(screen, turn - 1, 1));
  EXPECT_TRUE(view.update(screen, turn, 1));
}

}  // namespace
