// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the menu engine on small trees of the tests.
#include "program/textwin/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "pc/bios_keys.h"
#include "pc/machine.h"
#include "pc/platform.h"
#include "program/textwin/heap.h"
#include "program/textwin/window.h"
#include "session/scripted_host.h"
#include "support/recording_host.h"
#include "support/screen_util.h"

namespace {

using namespace textwin;
using testing_support::keys_of;
using testing_support::RecordingHost;
using testing_support::row_attr_is;
using testing_support::row_text;
using testing_support::same_cells;

constexpr std::uint8_t kText = 0x70, kHot = 0x74, kBar = 0x2F;
constexpr std::uint16_t kAltO = 0x1800;

std::vector<std::string> g_log;
void alpha() { g_log.push_back("alpha"); }
void band() { g_log.push_back("band"); }
void quit() { g_log.push_back("quit"); }
void xray() { g_log.push_back("xray"); }
void zed() { g_log.push_back("zed"); }
void shadow_hook() {
  g_log.push_back("before");
  window_shadow(0x08);
}
void after_hook() { g_log.push_back("after"); }

// A bar of three entries. One's pull-down (rows 1-7, columns 1-12; interior rows 2-6,
// columns 2-11) has items on rows 0, 1, 3 and 4, two of them sharing the hot character A;
// Two's has a label wider than its interior; Three's one item.
void define_tree() {
  menu_begin(0, 0, 0, 79, 5, kText, kText, nullptr);
  menu_item(0, 2, "One", 'O', 1, kItemOpensPulldown, nullptr, kAltO, 0);
  menu_begin(1, 1, 7, 12, 0, kText, kText, nullptr);
  menu_item(0, 0, " Alpha    ", 'A', 2, 0, alpha, 0, 0);
  item_hooks(shadow_hook, after_hook);
  menu_item(1, 0, " bAnd     ", 'A', 3, 0, band, 0, 0);
  item_hooks(shadow_hook, after_hook);
  menu_item(3, 0, " Crow     ", 'C', 4, 0, nullptr, 0, 0);
  item_hooks(shadow_hook, after_hook);
  menu_item(4, 0, " Quit     ", 'Q', 5, 0, quit, pc::keys::kAltX, 0);
  menu_end(2, kMenuPulldown | kMenuRemember, 0, 1, kText, kHot, 0, kBar);
  menu_item(0, 10, "Two", 'T', 6, kItemOpensPulldown, nullptr, 0, 0);
  menu_begin(1, 9, 4, 16, 0, kText, kText, nullptr);
  menu_item(0, 0, " Xray ", 'X', 7, 0, xray, 0, 0);
  menu_item(1, 0, "WideLabelPastTheBox", 'W', 8, 0, xray, 0, 0);
  menu_end(7, kMenuPulldown | kMenuRemember, 0, 1, kText, kHot, 0, kBar);
  menu_item(0, 20, "Three", 'H', 9, kItemOpensPulldown, nullptr, 0, 0);
  menu_begin(1, 19, 3, 26, 0, kText, kText, nullptr);
  menu_item(0, 0, " Zed  ", 'Z', 10, 0, zed, 0, 0);
  menu_end(10, kMenuPulldown | kMenuRemember, 0, 1, kText, kHot, 0, kBar);
  menu_end(1, kMenuHorizontal, 0, 1, kText, kHot, 0, kBar);
}

class MenuTest : public ::testing::Test {
 protected:
  MenuTest() : bind_(machine_) {
    g_log.clear();
    video_init();
    heap_at_start_ = heap_used();
  }
  ~MenuTest() override {
    video_init();
    set_heap_capacity(kDefaultHeapBytes);
  }

  // Runs the tree on these keys. shots[i] is the screen while the engine waits for key i;
  // the last one is the screen left waiting when the keys ran out.
  bool run(std::initializer_list<std::uint16_t> keys) {
    host_.emplace(keys_of(keys));
    host_->on_wait = [this](pc::Machine& m, std::size_t) { shots.push_back(m.screen()); };
    machine_.set_host(&*host_);
    try {
      EXPECT_EQ(menu_run(), -1);
      return true;
    } catch (const session::KeysExhausted&) {
      return false;
    }
  }
  const pc::TextScreen& last() const { return shots.back(); }
  // Row of the interior of One's pull-down highlighted in the screen.
  static bool highlighted(const pc::TextScreen& s, int item_row) {
    return row_attr_is(s, 2 + item_row, 2, 10, kBar);
  }

  pc::Machine machine_;
  pc::Bind bind_;
  std::optional<RecordingHost> host_;
  std::vector<pc::TextScreen> shots;
  std::size_t heap_at_start_ = 0;
};

TEST_F(MenuTest, BarOpensOnItsInitialEntryWithHotCharactersInTheirOwnColour) {
  define_tree();
  EXPECT_FALSE(run({}));
  const pc::TextScreen& s = last();
  EXPECT_EQ(row_text(s, 0, 0, 26), "  One     Two       Three ");
  EXPECT_TRUE(row_attr_is(s, 0, 2, 3, kBar));
  EXPECT_EQ(s.at(0, 10).attr, kHot);
  EXPECT_TRUE(row_attr_is(s, 0, 11, 2, kText));
  EXPECT_TRUE(row_attr_is(s, 0, 20, 5, kText)) << "Three holds no capital H to draw in the hot colour";
  EXPECT_EQ(s.cursor_row(), 0);
  EXPECT_EQ(s.cursor_col(), 2);
  EXPECT_EQ(open_window_count(), 1) << "only the bar is open";
}

TEST_F(MenuTest, PulldownDrawsItsItemsHighlightsTheInitialOneAndCallsItsHook) {
  define_tree();
  EXPECT_FALSE(run({pc::keys::kEnter}));
  const pc::TextScreen& s = last();
  EXPECT_EQ(s.at(1, 1).ch, 0xDA);
  EXPECT_EQ(row_text(s, 2, 2, 10), " Alpha    ");
  EXPECT_TRUE(highlighted(s, 0));
  EXPECT_EQ(row_text(s, 3, 2, 10), " bAnd     ");
  EXPECT_EQ(s.at(3, 4).attr, kHot) << "first occurrence of A in the same case";
  EXPECT_EQ(s.at(3, 3).attr, kText);
  EXPECT_EQ(row_text(s, 4, 2, 10), std::string(10, ' ')) << "row 2 holds no item";
  EXPECT_EQ(s.at(0, 2).attr, kBar) << "the bar entry stays highlighted";
  EXPECT_EQ(s.cursor_row(), 2);
  EXPECT_EQ(s.cursor_col(), 2);
  EXPECT_EQ(s.at(2, 13).attr & 0x7F, 0x08) << "the before hook ran with the pull-down active";
  EXPECT_EQ(g_log, (std::vector<std::string>{"before"}));
}

TEST_F(MenuTest, UpDownHomeEndWrapAndSkipEmptyRows) {
  define_tree();
  using namespace pc::keys;
  // Alpha(0) Down bAnd(1) Down Crow(3) Down Quit(4) Down Alpha(0) Up Quit(4) Up Crow(3)
  // Home Alpha(0) End Quit(4)
  EXPECT_FALSE(run({kEnter, kDown, kDown, kDown, kDown, kUp, kUp, kHome, kEnd}));
  const int want[] = {0, 1, 3, 4, 0, 4, 3, 0, 4};
  ASSERT_EQ(shots.size(), 10u);
  for (std::size_t i = 0; i < std::size(want); ++i) {
    EXPECT_TRUE(highlighted(shots[i + 1], want[i])) << "after key " << i;
    for (int row : {0, 1, 3, 4}) {
      if (row == want[i]) continue;
      EXPECT_FALSE(highlighted(shots[i + 1], row)) << "after key " << i;
    }
  }
  EXPECT_EQ(last().cursor_row(), 6);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "after"), 6) << "Quit has no hooks";
}

TEST_F(MenuTest, ARoutineRunsWithThePulldownOpenAndItAgainOnEnter) {
  define_tree();
  EXPECT_FALSE(run({pc::keys::kEnter, pc::keys::kEnter, pc::keys::kEnter}));
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "alpha"), 2);
  EXPECT_TRUE(same_cells(shots[1], shots[2]));
  EXPECT_TRUE(same_cells(shots[2], shots[3]));
  EXPECT_EQ(shots[3].cursor_col(), 2);
}

TEST_F(MenuTest, ItemWithoutRoutineClosesItsPulldownAndRememberingReopensOnIt) {
  define_tree();
  EXPECT_FALSE(run({pc::keys::kEnter, 'c', pc::keys::kEnter}));
  EXPECT_TRUE(same_cells(shots[0], shots[2])) << "back on the bar, pull-down and shadow gone";
  EXPECT_EQ(shots[2].cursor_row(), 0);
  EXPECT_EQ(shots[2].cursor_col(), 2);
  EXPECT_TRUE(highlighted(last(), 3)) << "reopened on Crow";
  EXPECT_FALSE(highlighted(last(), 0));
}

TEST_F(MenuTest, SharedHotCharacterGoesToTheNextMatchAfterTheHighlightWrapping) {
  define_tree();
  // From Alpha: A goes to bAnd; a again wraps to Alpha; from Quit, A goes to Alpha.
  EXPECT_FALSE(run({pc::keys::kEnter, 'A', 'a', pc::keys::kEnd, 'a'}));
  std::vector<std::string> routines;
  for (const auto& e : g_log)
    if (e != "before" && e != "after") routines.push_back(e);
  EXPECT_EQ(routines, (std::vector<std::string>{"band", "alpha", "alpha"}));
  EXPECT_TRUE(highlighted(last(), 0));
}

TEST_F(MenuTest, HotCharactersOfOtherMenusDoNothing) {
  define_tree();
  // In One's pull-down: X (Two's item), T (Two on the bar), Alt-O (bar entry hot key with no
  // routine) and a key with no character change nothing.
  EXPECT_FALSE(run({pc::keys::kEnter, 'x', 'T', kAltO, 0x3B00}));
  for (std::size_t i = 2; i < shots.size(); ++i) EXPECT_TRUE(same_cells(shots[1], shots[i])) << i;
  EXPECT_EQ(g_log, (std::vector<std::string>{"before"}));
}

TEST_F(MenuTest, HotKeyCallsItsRoutineFromAnywhereAndTheMenusStay) {
  define_tree();
  EXPECT_FALSE(run({pc::keys::kAltX, pc::keys::kRight, pc::keys::kEnter, pc::keys::kAltX}));
  EXPECT_EQ(g_log.front(), "quit") << "from the bar, One's pull-down closed";
  EXPECT_TRUE(same_cells(shots[0], shots[1]));
  EXPECT_EQ(g_log.back(), "quit") << "from inside Two's pull-down";
  EXPECT_TRUE(same_cells(shots[3], shots[4]));
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "xray"), 0);
}

TEST_F(MenuTest, LeftAndRightMoveBetweenPulldownsWrappingAround) {
  define_tree();
  EXPECT_FALSE(run({pc::keys::kEnter, pc::keys::kLeft, pc::keys::kRight, pc::keys::kRight}));
  // One -> Left wraps to Three -> Right wraps to One -> Right to Two.
  EXPECT_TRUE(row_attr_is(shots[2], 0, 20, 5, kBar));
  EXPECT_EQ(shots[2].at(1, 19).ch, 0xDA);
  EXPECT_EQ(shots[2].at(1, 1), shots[0].at(1, 1)) << "One's pull-down is closed";
  EXPECT_TRUE(row_attr_is(shots[3], 0, 2, 3, kBar));
  EXPECT_TRUE(highlighted(shots[3], 0));
  EXPECT_TRUE(row_attr_is(last(), 0, 10, 3, kBar));
  EXPECT_TRUE(row_attr_is(last(), 0, 3, 2, kText));
  EXPECT_EQ(row_text(last(), 3, 10, 6), "WideLa") << "only what fits in the interior";
  EXPECT_EQ(last().at(3, 16).ch, 0xB3);
}

TEST_F(MenuTest, BarArrowsAndHotCharacterOpenPulldowns) {
  define_tree();
  // Right, Right, Right wraps to One; End to Three; Home to One; Up does nothing; Down
  // opens One; Esc; h opens Three, whose hot character H is compared in upper case.
  using namespace pc::keys;
  EXPECT_FALSE(run({kRight, kRight, kRight, kEnd, kHome, kUp, kDown, kEsc, 'h'}));
  EXPECT_TRUE(row_attr_is(shots[2], 0, 20, 5, kBar));
  EXPECT_TRUE(row_attr_is(shots[3], 0, 2, 3, kBar));
  EXPECT_TRUE(row_attr_is(shots[4], 0, 20, 5, kBar));
  EXPECT_TRUE(same_cells(shots[5], shots[6]));
  EXPECT_TRUE(highlighted(shots[7], 0));
  EXPECT_TRUE(same_cells(shots[6], shots[8]));
  EXPECT_EQ(last().at(1, 19).ch, 0xDA);
}

TEST_F(MenuTest, EscTwiceEndsTheRunAndDiscardsTheTree) {
  const std::uint16_t under = open_window(5, 5, 20, 73, 0, 0x18, 0x1E);
  const pc::TextScreen start = machine_.screen();
  const std::size_t heap_with_logo = heap_used();
  define_tree();
  EXPECT_TRUE(run({pc::keys::kEnter, pc::keys::kEsc, pc::keys::kEsc}));
  EXPECT_TRUE(same_cells(shots[0], shots[2]));
  EXPECT_TRUE(same_cells(machine_.screen(), start));
  EXPECT_EQ(active_window(), under);
  EXPECT_EQ(open_window_count(), 1);
  EXPECT_EQ(heap_used(), heap_with_logo);
  EXPECT_EQ(g_log.back(), "after");
  EXPECT_EQ(menu_run(), -1) << "nothing is left to run";
  EXPECT_EQ(host_->waits(), 3u);
}

TEST_F(MenuTest, AWindowThatCannotOpenEndsTheRun) {
  define_tree();
  const std::size_t defined = heap_used();
  const pc::TextScreen start = machine_.screen();
  set_heap_capacity(defined + kWindowRecordBytes + 80 * kSavedCellBytes);  // room for the bar only
  EXPECT_TRUE(run({pc::keys::kEnter}));
  EXPECT_TRUE(same_cells(machine_.screen(), start));
  EXPECT_EQ(open_window_count(), 0);
  EXPECT_EQ(heap_used(), heap_at_start_);

  define_tree();
  set_heap_capacity(heap_used());
  EXPECT_TRUE(run({}));
  EXPECT_EQ(host_->waits(), 0u) << "the bar never waited for a key";
  EXPECT_EQ(heap_used(), heap_at_start_);
}

TEST_F(MenuTest, DefinitionOutOfMemoryDropsRecordsAndStillRuns) {
  set_heap_capacity(heap_used() + kMenuRecordBytes + kItemRecordBytes);  // the bar and One
  define_tree();
  set_heap_capacity(kDefaultHeapBytes);
  EXPECT_FALSE(run({pc::keys::kEnter, pc::keys::kRight}));
  EXPECT_EQ(row_text(last(), 0, 0, 26), "  One                     ");
  EXPECT_TRUE(same_cells(shots[0], shots[1])) << "One has no pull-down to open";
}

}  // namespace
