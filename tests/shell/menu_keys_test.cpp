#include <gtest/gtest.h>

#include "support/demo_run.h"
#include "support/screen_util.h"
#include "textwin/keys.h"

namespace {

using namespace textwin::keys;
using testing_support::DemoRun;
using testing_support::row_attr_is;
using testing_support::row_text;
using testing_support::run_demo;
using testing_support::same_cells;

// Item row r of the Voodoo pull-down (interior rows 2-12, columns 3-12) is highlighted.
bool voodoo_on(const pc::TextScreen& s, int r) { return row_attr_is(s, 2 + r, 3, 10, 0x2F); }
bool voodoo_open(const pc::TextScreen& s) { return s.at(1, 2).ch == 0xDA; }
// Item row r of the Gross! pull-down (interior columns 33-46).
bool gross_on(const pc::TextScreen& s, int r) { return row_attr_is(s, 2 + r, 33, 13, 0x2F); }
bool shadowed(const pc::TextScreen& s) { return s.at(2, 14).attr == 0x08; }

TEST(MenuKeys, VoodooUpAndDownSkipTheEmptyRowAndWrap) {
  // Down eight times from SwansoN reaches Demon on row 8, then QUIT on row 10, then row 0.
  std::vector<std::uint16_t> keys{kEnter, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown};
  keys.insert(keys.end(), {kDown, kDown, kUp, kHome, kEnd});
  const DemoRun run = run_demo(keys);
  ASSERT_EQ(run.shots.size(), keys.size() + 1);
  EXPECT_TRUE(voodoo_on(run.shots[9], 8));
  EXPECT_TRUE(voodoo_on(run.shots[10], 10)) << "Down from row 8 skips row 9";
  EXPECT_TRUE(voodoo_on(run.shots[11], 0)) << "Down from QUIT wraps to row 0";
  EXPECT_TRUE(voodoo_on(run.shots[12], 10)) << "Up from row 0 wraps to QUIT";
  EXPECT_TRUE(voodoo_on(run.shots[13], 0));
  EXPECT_TRUE(voodoo_on(run.shots[14], 10));
  EXPECT_EQ(run.shots[14].cursor_row(), 12);
  EXPECT_EQ(run.shots[14].cursor_col(), 3);
}

TEST(MenuKeys, LeftAndRightWrapBetweenVoodooAndAsseMbler) {
  const DemoRun run = run_demo({kEnter, kLeft, kRight});
  ASSERT_EQ(run.shots.size(), 4u);
  EXPECT_EQ(run.shots[2].at(1, 65).ch, 0xDA) << "Left in Voodoo opens AsseMbler";
  EXPECT_FALSE(voodoo_open(run.shots[2]));
  EXPECT_TRUE(row_attr_is(run.shots[2], 0, 67, 9, 0x2F));
  EXPECT_TRUE(voodoo_open(run.shots[3])) << "Right in AsseMbler opens Voodoo";
  EXPECT_NE(run.shots[3].at(1, 65).ch, 0xDA);
  EXPECT_TRUE(row_attr_is(run.shots[3], 0, 2, 6, 0x2F));
}

TEST(MenuKeys, SharedHotCharacterInGrossGoesToTheNextItemWithIt) {
  // Whether an item plays (pull-down stays open) or has no routine (it closes and reopens on
  // Enter, remembered), the Enter after each H shows which item H chose.
  const DemoRun run = run_demo({'g', 'h', kEnter, 'H', kEnter});
  ASSERT_EQ(run.shots.size(), 6u);
  EXPECT_TRUE(gross_on(run.shots[1], 0)) << "Gross! opens on Hazards";
  EXPECT_TRUE(gross_on(run.shots[3], 6)) << "H from Hazards goes to HardDisk";
  EXPECT_TRUE(gross_on(run.shots[5], 0)) << "H from HardDisk wraps to Hazards";
}

TEST(MenuKeys, KeysOfOtherMenusAndBarAltKeysDoNothing) {
  // In Voodoo: K (an Alarms item), G and M (bar entries), Alt-V and Alt-M, F1.
  const DemoRun run = run_demo({kEnter, 'k', 'G', 'm', 0x2F00, 0x3200, 0x3B00});
  for (std::size_t i = 2; i < run.shots.size(); ++i) EXPECT_TRUE(same_cells(run.shots[1], run.shots[i])) << i;
  // On the bar, the Alt keys of the entries change nothing either.
  const DemoRun bar = run_demo({0x2F00, 0x1100, 0x1F00, 0x2200, 0x1700, 0x1E00, 0x3200});
  for (std::size_t i = 1; i < bar.shots.size(); ++i) EXPECT_TRUE(same_cells(bar.shots[0], bar.shots[i])) << i;
}

TEST(MenuKeys, ItemWithoutRoutineClosesItsPulldownAndIsRemembered) {
  // SWeep (row 4) plays nothing: Voodoo closes with Voodoo highlighted on the bar.
  const DemoRun run = run_demo({kEnter, 'w', kEnter});
  ASSERT_EQ(run.shots.size(), 4u);
  EXPECT_TRUE(same_cells(run.shots[0], run.shots[2]));
  EXPECT_LT(pc::to_ms(run.times[2] - run.times[1]), 1.0) << "nothing played";
  EXPECT_TRUE(voodoo_on(run.shots[3], 4));
}

TEST(MenuKeys, ReopeningOnQuitShowsNoShadowUntilTheHighlightMoves) {
  const DemoRun run = run_demo({kEnter, kUp, kEsc, kEnter, kDown});
  ASSERT_EQ(run.shots.size(), 6u);
  EXPECT_TRUE(shadowed(run.shots[1]));
  EXPECT_TRUE(voodoo_on(run.shots[4], 10));
  EXPECT_FALSE(shadowed(run.shots[4])) << "QUIT has no item hook";
  EXPECT_TRUE(voodoo_on(run.shots[5], 0));
  EXPECT_TRUE(shadowed(run.shots[5]));
}

TEST(MenuKeys, AnEffectPlaysWithThePulldownOpenAndEnterPlaysItAgain) {
  // Alarms, Karate: ten 100 ms tones.
  const DemoRun run = run_demo({'a', 'k', kEnter});
  ASSERT_EQ(run.shots.size(), 4u);
  EXPECT_TRUE(row_attr_is(run.shots[2], 10, 56, 11, 0x2F)) << "Karate still highlighted";
  EXPECT_TRUE(same_cells(run.shots[2], run.shots[3]));
  for (std::size_t i : {2u, 3u}) {
    const double ms = pc::to_ms(run.times[i] - run.times[i - 1]);
    EXPECT_GT(ms, 999.0) << i;
    EXPECT_LT(ms, 1010.0) << i;
  }
}

}  // namespace
