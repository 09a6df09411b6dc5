// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the window stack: boxes, text, saving and restoring.
#include "program/textwin/window.h"

#include <gtest/gtest.h>

#include "pc/machine.h"
#include "pc/platform.h"
#include "program/textwin/heap.h"
#include "support/screen_util.h"

namespace {

using namespace textwin;
using testing_support::paint_pattern;
using testing_support::row_attr_is;
using testing_support::row_text;
using testing_support::same_cells;

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() : bind_(machine_) {
    video_init();
    paint_pattern(screen());
    before_ = screen();
  }
  ~WindowTest() override {
    video_init();
    set_heap_capacity(kDefaultHeapBytes);
  }
  pc::TextScreen& screen() { return machine_.screen(); }

  pc::Machine machine_;
  pc::Bind bind_;
  pc::TextScreen before_;
};

TEST_F(WindowTest, BoxTypesDrawTheirCornersAndLeaveTheRightInterior) {
  struct Case {
    int box;
    std::uint8_t top_left, across, down;
    int inset;
  };
  const Case cases[] = {{0, 0xDA, 0xC4, 0xB3, 1}, {1, 0xC9, 0xCD, 0xBA, 1}, {2, 0xD5, 0xCD, 0xB3, 1},
                        {3, 0xD6, 0xC4, 0xBA, 1}, {4, 0xDB, 0xDB, 0xDB, 1}, {5, ' ', ' ', ' ', 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    const std::uint16_t h = open_window(3, 10, 8, 30, c.box, 0x4E, 0x17);
    ASSERT_NE(h, 0);
    EXPECT_EQ(screen().at(3, 10), (pc::Cell{c.top_left, static_cast<std::uint8_t>(c.inset ? 0x4E : 0x17)}));
    EXPECT_EQ(screen().at(3, 20).ch, c.across);
    EXPECT_EQ(screen().at(5, 30).ch, c.down);
    EXPECT_EQ(window_interior(h), (Rect{3 + c.inset, 10 + c.inset, 8 - c.inset, 30 - c.inset}));
    EXPECT_EQ(row_text(screen(), 3 + c.inset, 10 + c.inset, 21 - 2 * c.inset),
              std::string(21 - 2 * c.inset, ' '));
    EXPECT_TRUE(row_attr_is(screen(), 8 - c.inset, 10 + c.inset, 21 - 2 * c.inset, 0x17));
    EXPECT_EQ(screen().at(2, 10), before_.at(2, 10)) << "nothing outside the rectangle";
    EXPECT_EQ(screen().cursor_row(), 3 + c.inset);
    EXPECT_EQ(screen().cursor_col(), 10 + c.inset);
    close_all_windows();
    EXPECT_TRUE(same_cells(screen(), before_));
  }
}

TEST_F(WindowTest, OpenFailsWithoutDrawingOrTakingMemory) {
  struct Case {
    const char* why;
    int top, left, bottom, right, box;
  };
  const Case cases[] = {
      {"box type 6", 2, 2, 10, 10, 6},       {"box type -1", 2, 2, 10, 10, -1},
      {"boxed, two rows", 2, 2, 3, 10, 0},   {"boxed, two columns", 2, 2, 10, 3, 1},
      {"unboxed, inverted", 5, 2, 4, 10, 5}, {"below the screen", 20, 2, 25, 10, 0},
      {"past column 79", 2, 70, 10, 80, 5},
  };
  const std::size_t used = heap_used();
  for (const Case& c : cases) {
    EXPECT_EQ(open_window(c.top, c.left, c.bottom, c.right, c.box, 0x70, 0x70), 0) << c.why;
    EXPECT_TRUE(same_cells(screen(), before_)) << c.why;
    EXPECT_EQ(heap_used(), used) << c.why;
  }
  EXPECT_NE(open_window(2, 2, 4, 4, 0, 0x70, 0x70), 0) << "a 1 x 1 interior is enough";
  EXPECT_NE(open_window(7, 7, 7, 7, 5, 0x70, 0x70), 0);
  EXPECT_EQ(open_window_count(), 2);

  close_all_windows();
  set_heap_capacity(used + kWindowRecordBytes + 9 * kSavedCellBytes - 1);
  EXPECT_EQ(open_window(2, 2, 4, 4, 0, 0x70, 0x70), 0) << "one byte short of its record";
  EXPECT_TRUE(same_cells(screen(), before_));
  set_heap_capacity(used + kWindowRecordBytes + 9 * kSavedCellBytes);
  EXPECT_NE(open_window(2, 2, 4, 4, 0, 0x70, 0x70), 0);
}

TEST_F(WindowTest, WriteWrapsScrollsAndHonoursLineFeedAndCarriageReturn) {
  // Interior rows 2-4, columns 2-5.
  open_window(1, 1, 5, 6, 0, 0x70, 0x1E);
  window_write("abcdef\nxy\rZ");
  EXPECT_EQ(row_text(screen(), 2, 2, 4), "abcd");
  EXPECT_EQ(row_text(screen(), 3, 2, 4), "ef  ");
  EXPECT_EQ(row_text(screen(), 4, 2, 4), "Zy  ");
  EXPECT_EQ(screen().cursor_row(), 4);
  EXPECT_EQ(screen().cursor_col(), 3);

  window_write("\n12");  // line feed on the last row scrolls
  EXPECT_EQ(row_text(screen(), 2, 2, 4), "ef  ");
  EXPECT_EQ(row_text(screen(), 3, 2, 4), "Zy  ");
  EXPECT_EQ(row_text(screen(), 4, 2, 4), "12  ");
  window_write("34");  // filling the last cell wraps past the last row at once
  EXPECT_EQ(row_text(screen(), 3, 2, 4), "1234");
  EXPECT_EQ(row_text(screen(), 4, 2, 4), "    ");
  EXPECT_TRUE(row_attr_is(screen(), 4, 2, 4, 0x1E));
  EXPECT_EQ(screen().cursor_row(), 4);
  EXPECT_EQ(screen().cursor_col(), 2);
  EXPECT_EQ(screen().at(3, 6).ch, 0xB3) << "the box is never written over";
  EXPECT_EQ(screen().at(2, 7), before_.at(2, 7));
}

TEST_F(WindowTest, WriteGoesToTheActiveWindowAndNowhereWithoutOne) {
  window_write("lost");
  EXPECT_TRUE(same_cells(screen(), before_));

  const std::uint16_t first = open_window(2, 2, 6, 20, 5, 0x70, 0x70);
  const std::uint16_t second = open_window(10, 10, 12, 30, 0, 0x70, 0x70);
  ASSERT_NE(first, second);
  window_write("B");
  activate_window(first);
  window_write("A");
  EXPECT_EQ(screen().at(2, 2).ch, 'A');
  EXPECT_EQ(screen().at(11, 11).ch, 'B');
}

TEST_F(WindowTest, ShadowCoversTheStatedCellsKeepsCharactersAndBit7) {
  open_window(1, 2, 13, 13, 0, 0x70, 0x70);
  window_shadow(0x08);
  for (int r = 0; r < pc::TextScreen::kRows; ++r) {
    for (int c = 0; c < pc::TextScreen::kCols; ++c) {
      const bool in_window = r >= 1 && r <= 13 && c >= 2 && c <= 13;
      if (in_window) continue;
      const bool shadowed = (r >= 2 && r <= 13 && (c == 14 || c == 15)) || (r == 14 && c >= 4 && c <= 15);
      const pc::Cell was = before_.at(r, c);
      const pc::Cell want =
          shadowed ? pc::Cell{was.ch, static_cast<std::uint8_t>(0x08 | (was.attr & 0x80))} : was;
      ASSERT_EQ(screen().at(r, c), want) << r << "," << c;
    }
  }
  const pc::TextScreen shadowed = screen();
  window_shadow(0x07);
  EXPECT_TRUE(same_cells(screen(), shadowed)) << "a window gets one shadow";
  close_all_windows();
  EXPECT_TRUE(same_cells(screen(), before_));
}

TEST_F(WindowTest, ShadowIsClippedAtTheScreenEdgeAndNeedsMemory) {
  open_window(20, 70, 23, 79, 0, 0x70, 0x70);
  window_shadow(0x08);  // its columns 80 and 81 lie off the screen
  for (int c = 72; c <= 79; ++c)
    EXPECT_EQ(screen().at(24, c).attr, 0x08 | (before_.at(24, c).attr & 0x80)) << c;
  EXPECT_EQ(screen().at(24, 71), before_.at(24, 71));
  close_all_windows();
  EXPECT_TRUE(same_cells(screen(), before_));

  open_window(2, 2, 5, 10, 0, 0x70, 0x70);
  const pc::TextScreen opened = screen();
  set_heap_capacity(heap_used() + kShadowRecordBytes);
  window_shadow(0x08);
  EXPECT_TRUE(same_cells(screen(), opened)) << "no memory for the shadow: nothing drawn";
  set_heap_capacity(kDefaultHeapBytes);
  window_shadow(0x08);
  EXPECT_EQ(screen().at(3, 11).attr, 0x08 | (before_.at(3, 11).attr & 0x80))
      << "a later call may still draw it";
}

TEST_F(WindowTest, NestedWindowsWithShadowsCloseNewestFirstBackToTheScreen) {
  const std::size_t used = heap_used();
  open_window(5, 5, 20, 73, 0, 0x18, 0x1E);
  window_write("logo");
  open_window(0, 0, 0, 79, 5, 0x70, 0x70);
  open_window(1, 2, 13, 13, 0, 0x70, 0x70);
  window_shadow(0x08);  // falls partly on the logo window
  open_window(11, 2, 13, 75, 0, 0x4E, 0x47);
  window_shadow(0x07);
  const pc::TextScreen all = screen();
  close_window(active_window());
  EXPECT_FALSE(same_cells(screen(), all));
  EXPECT_EQ(open_window_count(), 3);
  close_all_windows();
  EXPECT_EQ(open_window_count(), 0);
  EXPECT_EQ(active_window(), 0);
  EXPECT_TRUE(same_cells(screen(), before_));
  EXPECT_EQ(heap_used(), used);
}

}  // namespace
