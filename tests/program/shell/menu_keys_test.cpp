// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the demo's keys on its menus.
#include <gtest/gtest.h>

#include "support/demo_run.h"
#include "support/screen_util.h"

namespace {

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
  const DemoRun run = run_demo("Enter Down Down Down Down Down Down Down Down  Down Down Up Home End");
  ASSERT_EQ(run.shots.size(), 15u);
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
  const DemoRun run = run_demo("Enter Left Right");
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
  const DemoRun run = run_demo("g h Enter H Enter");
  ASSERT_EQ(run.shots.size(), 6u);
  EXPECT_TRUE(gross_on(run.shots[1], 0)) << "Gross! opens on Hazards";
  EXPECT_TRUE(gross_on(run.shots[3], 6)) << "H from Hazards goes to HardDisk";
  EXPECT_TRUE(gross_on(run.shots[5], 0)) << "H from HardDisk wraps to Hazards";
}

TEST(MenuKeys, KeysOfOtherMenusAndBarAltKeysDoNothing) {
  // In Voodoo: K (an Alarms item), G and M (bar entries), Alt-V and Alt-M, F1.
  const DemoRun run = run_demo("Enter k G m Alt-V Alt-M 0x3B00");
  for (std::size_t i = 2; i < run.shots.size(); ++i) EXPECT_TRUE(same_cells(run.shots[1], run.shots[i])) << i;
  // On the bar, the Alt keys of the entries change nothing either.
  const DemoRun bar = run_demo("Alt-V Alt-W Alt-S Alt-G Alt-I Alt-A Alt-M");
  for (std::size_t i = 1; i < bar.shots.size(); ++i) EXPECT_TRUE(same_cells(bar.shots[0], bar.shots[i])) << i;
}

TEST(MenuKeys, ItemWithoutRoutineClosesItsPulldownAndIsRemembered) {
  // SWeep (row 4) plays nothing: Voodoo closes with Voodoo highlighted on the bar.
  const DemoRun run = run_demo("Enter w Enter");
  ASSERT_EQ(run.shots.size(), 4u);
  EXPECT_TRUE(same_cells(run.shots[0], run.shots[2]));
  EXPECT_LT(pc::to_ms(run.times[2] - run.times[1]), 1.0) << "nothing played";
  EXPECT_TRUE(voodoo_on(run.shots[3], 4));
}

TEST(MenuKeys, ReopeningOnQuitShowsNoShadowUntilTheHighlightMoves) {
  const DemoRun run = run_demo("Enter Up Esc Enter Down");
  ASSERT_EQ(run.shots.size(), 6u);
  EXPECT_TRUE(shadowed(run.shots[1]));
  EXPECT_TRUE(voodoo_on(run.shots[4], 10));
  EXPECT_FALSE(shadowed(run.shots[4])) << "QUIT has no item hook";
  EXPECT_TRUE(voodoo_on(run.shots[5], 0));
  EXPECT_TRUE(shadowed(run.shots[5]));
}

TEST(MenuKeys, AnEffectPlaysWithThePulldownOpenAndEnterPlaysItAgain) {
  // Alarms, Karate: ten 100 ms tones.
  const DemoRun run = run_demo("a k Enter");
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

namespace {

TEST(MenuKeys, KeysTypedDuringAnEffectActAfterIt) {
  // Karate lasts one second; Alt-X typed 300 ms into it leads to the farewell after it, and
  // an Esc typed then closes the pull-down after it.
  const DemoRun quit = run_demo("a k @300 Alt-X");
  EXPECT_EQ(quit.exit_status, 0);
  ASSERT_EQ(quit.shots.size(), 2u) << "no wait between the effect and the farewell";
  const double ms = pc::to_ms(quit.end_time - quit.times[1]);
  EXPECT_GT(ms, 1999.0) << "the effect, then the farewell's second";
  EXPECT_LT(ms, 2010.0);

  const DemoRun esc = run_demo("a k @300 Esc");
  ASSERT_EQ(esc.shots.size(), 3u);
  EXPECT_GT(pc::to_ms(esc.times[2] - esc.times[1]), 999.0);
  EXPECT_EQ(esc.shots[1].at(1, 55).ch, 0xDA);
  EXPECT_EQ(esc.shots[2].at(1, 55), esc.shots[0].at(1, 55)) << "the pull-down closed after the effect";
  EXPECT_TRUE(row_attr_is(esc.shots[2], 0, 57, 6, 0x2F)) << "Alarms still highlighted on the bar";
}

}  // namespace
