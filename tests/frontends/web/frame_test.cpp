#include "frontends/web/frame.h"

#include <gtest/gtest.h>

#include "vga/blink.h"
#include "vga/rasterizer.h"

namespace {

vga::Frame rasterized(const pc::TextScreen& screen, pc::VTime now) {
  vga::Frame frame;
  vga::rasterize(screen, now, frame);
  return frame;
}

// Pixels of the cursor's underline in cell (row, col), lit (not black) or not.
bool underline_lit(const vga::Frame& f, int row, int col) {
  const vga::Rgb p = f.at(col * vga::kCellWidth + 3, row * vga::kCellHeight + vga::kCursorFirstLine);
  return p.r || p.g || p.b;
}

TEST(WebFrame, RedrawsWhenTheScreenOrABlinkPhaseChangesAndOnlyThen) {
  pc::TextScreen screen;
  screen.set(3, 4, {'A', 0x8F});  // blinking bright white
  screen.set_cursor(10, 20);
  web::FrameView view;
  const std::uint8_t* buffer = view.frame().rgb.data();
  const pc::VTime t0 = pc::from_ms(1);
  ASSERT_TRUE(view.update(screen, t0));
  EXPECT_EQ(view.frame().rgb, rasterized(screen, t0).rgb);
  EXPECT_TRUE(underline_lit(view.frame(), 10, 20));

  // Nothing changes before the next phase change of cursor or blink.
  const pc::VTime change = vga::next_blink_change(t0);
  EXPECT_FALSE(view.update(screen, t0 + 1));
  EXPECT_FALSE(view.update(screen, change - 1));
  ASSERT_TRUE(view.update(screen, change));
  EXPECT_FALSE(underline_lit(view.frame(), 10, 20));
  EXPECT_EQ(view.frame().rgb, rasterized(screen, change).rgb);
  EXPECT_FALSE(view.update(screen, change + 1));

  // The text blinks off a phase later, with the cursor back on.
  const pc::VTime text_off = vga::next_blink_change(change);
  ASSERT_TRUE(view.update(screen, text_off));
  EXPECT_FALSE(vga::text_blink_shown(text_off));
  EXPECT_EQ(view.frame().rgb, rasterized(screen, text_off).rgb);

  // A changed cell or cursor redraws at once.
  screen.set(0, 0, {'B', 0x1E});
  ASSERT_TRUE(view.update(screen, text_off + 1));
  EXPECT_EQ(view.frame().rgb, rasterized(screen, text_off + 1).rgb);
  screen.set_cursor_visible(false);
  ASSERT_TRUE(view.update(screen, text_off + 2));
  EXPECT_FALSE(underline_lit(view.frame(), 10, 20));

  // The page reads the frame where it first found it.
  EXPECT_EQ(view.frame().rgb.data(), buffer);
  view.invalidate();
  EXPECT_TRUE(view.update(screen, text_off + 3));
}

}  // namespace
