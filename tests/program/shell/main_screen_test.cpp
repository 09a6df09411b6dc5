// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the main screen, the banner and each pull-down as it opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "program/effects/catalogue.h"
#include "program/shell/banner.h"
#include "support/demo_run.h"
#include "support/screen_util.h"

namespace {

using testing_support::DemoRun;
using testing_support::row_attr_is;
using testing_support::row_text;
using testing_support::run_demo;

std::string banner_line(int k) {
  const std::string& b = shell::banner();
  std::size_t start = 0;
  for (int i = 0; i < k; ++i) start = b.find('\n', start) + 1;
  return b.substr(start, b.find('\n', start) - start);
}

TEST(Banner, FourteenLinesOf64WithTheLetteringInBoxAndBlockGlyphs) {
  const std::string& b = shell::banner();
  EXPECT_EQ(b.size(), 909u);
  EXPECT_NE(b.back(), '\n');
  const std::string glyphs =
      "\xDB\xDF\xDC\xB1\xB0\xB2\xC4\xB3\xDA\xBF\xC0\xD9\xCD\xBA\xC9\xBB\xC8\xBC\xC7\xB6 ";
  int drawn = 0;
  for (int k = 0; k < shell::kBannerLines; ++k) {
    const std::string line = banner_line(k);
    ASSERT_EQ(line.size(), 64u) << "line " << k;
    if (k >= 12) continue;
    for (char c : line) {
      EXPECT_NE(glyphs.find(c), std::string::npos)
          << "line " << k << " holds " << int(static_cast<unsigned char>(c));
      drawn += c != ' ';
    }
  }
  EXPECT_GT(drawn, 300) << "the lettering is there";
  EXPECT_EQ(banner_line(12), std::string(64, ' '));
  EXPECT_EQ(banner_line(13), "           for 486 Systems    (Beta Release, June 1993)         ");
}

TEST(MainScreen, PaintedAsTheDemoStarts) {
  const DemoRun run = run_demo("");
  ASSERT_EQ(run.shots.size(), 1u);
  const pc::TextScreen& s = run.shots[0];

  // Desktop where nothing covers it: below the bar, beside and under the logo window.
  for (int r = 1; r <= 23; ++r) {
    for (int c = 0; c < 80; ++c) {
      if (r >= 5 && r <= 20 && c >= 5 && c <= 73) continue;
      ASSERT_EQ(s.at(r, c), (pc::Cell{178, 0x79})) << r << "," << c;
    }
  }
  EXPECT_EQ(row_text(s, 24, 0, 7), " Alt-X ");
  EXPECT_TRUE(row_attr_is(s, 24, 0, 7, 0x74));
  EXPECT_EQ(row_text(s, 24, 7, 73),
            "Exits       Choose a Sound from menu and press ENTER to play" + std::string(13, ' '));
  EXPECT_TRUE(row_attr_is(s, 24, 7, 73, 0x70));

  // Logo window: box in 0x18, banner rows 6-19 from column 6, columns 70-72 blank.
  EXPECT_EQ(s.at(5, 5), (pc::Cell{0xDA, 0x18}));
  EXPECT_EQ(s.at(20, 73), (pc::Cell{0xD9, 0x18}));
  EXPECT_EQ(s.at(12, 73), (pc::Cell{0xB3, 0x18}));
  for (int k = 0; k < shell::kBannerLines; ++k) {
    EXPECT_EQ(row_text(s, 6 + k, 6, 64), banner_line(k)) << k;
    EXPECT_EQ(row_text(s, 6 + k, 70, 3), "   ") << k;
    EXPECT_TRUE(row_attr_is(s, 6 + k, 6, 67, 0x1E)) << k;
  }
  EXPECT_EQ(row_text(s, 19, 17, 15), "for 486 Systems");

  // Bar: all seven entries, Voodoo highlighted, each hot character in red.
  EXPECT_EQ(row_text(s, 0, 0, 80),
            "  Voodoo     Wild       AbysS     Gross!     Infinity    Alarms    AsseMbler    ");
  EXPECT_TRUE(row_attr_is(s, 0, 2, 6, 0x2F));
  struct Hot {
    int col;
    const char* what;
  };
  for (Hot h : {Hot{13, "W"}, {28, "final S of AbysS"}, {34, "G"}, {45, "I"}, {57, "A"}, {71, "M"}}) {
    EXPECT_EQ(s.at(0, h.col).attr, 0x74) << h.what;
    EXPECT_EQ(s.at(0, h.col + 1).attr, 0x70) << h.what;
  }
  EXPECT_EQ(s.at(0, 24).attr, 0x70) << "the first A of AbysS is not its hot character";
  EXPECT_EQ(s.cursor_row(), 0);
  EXPECT_EQ(s.cursor_col(), 2);
  EXPECT_TRUE(s.cursor_visible());
}

// Each pull-down as it opens: box, items from interior column 0, the starting item
// highlighted, the shadow drawn by the item hook.
TEST(MainScreen, EachPulldownOpensWithItsItemsAndShadow) {
  const DemoRun run = run_demo("Enter Right Right Right Right Right Right");
  ASSERT_EQ(run.shots.size(), 8u);
  struct Pulldown {
    int top, left, bottom, right;
  };
  const Pulldown pulldowns[] = {{1, 2, 13, 13},  {1, 13, 12, 26}, {1, 24, 12, 37}, {1, 32, 12, 47},
                                {1, 44, 12, 57}, {1, 55, 12, 67}, {1, 65, 19, 77}};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const pc::TextScreen& s = run.shots[static_cast<std::size_t>(i) + 1];
    const Pulldown& p = pulldowns[i];
    EXPECT_EQ(s.at(p.top, p.left), (pc::Cell{0xDA, 0x70}));
    EXPECT_EQ(s.at(p.bottom, p.right), (pc::Cell{0xD9, 0x70}));
    const std::string first = effects::catalogue()[static_cast<std::size_t>(i)].items[0].label;
    const int shown = std::min(static_cast<int>(first.size()), p.right - p.left - 1);
    EXPECT_EQ(row_text(s, p.top + 1, p.left + 1, shown), first.substr(0, static_cast<std::size_t>(shown)));
    EXPECT_TRUE(row_attr_is(s, p.top + 1, p.left + 1, shown, 0x2F)) << "starting item highlighted";
    EXPECT_EQ(s.cursor_row(), p.top + 1);
    EXPECT_EQ(s.cursor_col(), p.left + 1);
    const pc::TextScreen& under = run.shots[0];
    auto shaded = [&](int r, int c) { return s.at(r, c) == pc::Cell{under.at(r, c).ch, 0x08}; };
    for (int r = p.top + 1; r <= p.bottom; ++r) {
      EXPECT_TRUE(shaded(r, p.right + 1) && shaded(r, p.right + 2)) << "shadow right, row " << r;
    }
    for (int c = p.left + 2; c <= p.right + 2; ++c)
      EXPECT_TRUE(shaded(p.bottom + 1, c)) << "shadow below, " << c;
    EXPECT_EQ(s.at(p.bottom + 1, p.left + 1), under.at(p.bottom + 1, p.left + 1))
        << "the shadow starts two in";
    EXPECT_EQ(s.at(p.top, p.right + 1), under.at(p.top, p.right + 1)) << "and one row down";
  }
  const pc::TextScreen& voodoo = run.shots[1];
  EXPECT_EQ(voodoo.at(2, 10).attr, 0x2F) << "highlighted item is all in the selection colour";
  EXPECT_EQ(row_text(voodoo, 11, 3, 10), std::string(10, ' ')) << "row 9 holds no item";
  EXPECT_EQ(row_text(voodoo, 12, 3, 10), "  QUIT!   ");
  EXPECT_EQ(voodoo.at(12, 5).attr, 0x74);
  const pc::TextScreen& alarms = run.shots[6];
  EXPECT_EQ(alarms.at(9, 65).attr, 0x74) << "CompresS: its final S";
  EXPECT_EQ(alarms.at(9, 60).attr, 0x70);
  for (int r = 2; r <= 11; ++r)
    EXPECT_EQ(alarms.at(r, 67), (pc::Cell{0xB3, 0x70})) << "12th label character dropped";
}

}  // namespace
