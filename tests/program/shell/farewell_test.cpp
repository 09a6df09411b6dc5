// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the farewell screen and its three ways in.
#include <gtest/gtest.h>

#include <string>

#include "program/shell/shell.h"
#include "support/demo_run.h"
#include "support/screen_util.h"

namespace {

using testing_support::DemoRun;
using testing_support::row_text;
using testing_support::run_demo;

// The closing picture, moved up three rows by the console text: light shade in 0x1F, the
// window on rows 8-10 with its band, its shadow; the question and contact below.
void expect_farewell(const DemoRun& run) {
  ASSERT_EQ(run.exit_status, 0);
  const pc::TextScreen& s = run.final_screen;
  for (int r = 0; r <= 21; ++r) {
    for (int c = 0; c < 80; ++c) {
      if (r >= 8 && r <= 10 && c >= 2 && c <= 75) continue;  // the window
      const bool shadow = (r >= 9 && r <= 10 && (c == 76 || c == 77)) || (r == 11 && c >= 4 && c <= 77);
      ASSERT_EQ(s.at(r, c), (pc::Cell{176, static_cast<std::uint8_t>(shadow ? 0x07 : 0x1F)}))
          << r << "," << c;
    }
  }
  EXPECT_EQ(s.at(8, 2), (pc::Cell{0xDA, 0x4E}));
  EXPECT_EQ(s.at(10, 75), (pc::Cell{0xD9, 0x4E}));
  EXPECT_EQ(row_text(s, 9, 3, 72),
            "   Vornaby 486  Vornaby 486   Vornaby 486  Vornaby 486  Vornaby 486     ");
  for (int c = 3; c <= 74; ++c) EXPECT_EQ(s.at(9, c).attr, 0x47) << c;
  EXPECT_EQ(row_text(s, 22, 0, 47), " Do these sound all right on your 486 System?  ");
  EXPECT_EQ(row_text(s, 23, 0, 19), " If not, write to: ");
  EXPECT_EQ(row_text(s, 23, 19, static_cast<int>(std::string(shell::kContactLine).size())),
            shell::kContactLine);
  EXPECT_EQ(s.cursor_row(), 24);
  EXPECT_EQ(s.cursor_col(), 0);
}

TEST(Farewell, EveryWayOutEndsOnTheSamePictureWithStatus0) {
  struct Way {
    const char* what;
    const char* keys;
    std::size_t waits;
  };
  const Way ways[] = {
      {"Esc on the bar", "Esc", 1},
      {"Esc in a pull-down, then on the bar", "Enter Esc Esc", 3},
      {"q in Voodoo", "Enter q", 2},
      {"Q after moving away", "Enter Down Right Left Q", 5},
      {"Enter on QUIT", "Enter Up Enter", 3},
      {"Alt-X on the bar", "Alt-X", 1},
      {"Alt-X in AsseMbler", "Enter Left Alt-X", 3},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.what);
    const DemoRun run = run_demo(w.keys);
    EXPECT_EQ(run.shots.size(), w.waits) << "no key is waited for after the last";
    expect_farewell(run);
  }
}

TEST(Farewell, WaitsOneSecondAndLeavesTheSpeakerAlone) {
  const DemoRun run = run_demo("Enter Esc Esc", 2);
  ASSERT_EQ(run.exit_status, 0);
  ASSERT_FALSE(run.trace.events.empty());
  const double ms = pc::to_ms(run.end_time - run.times[2]);
  EXPECT_GT(ms, 999.8) << "1000 ms of 2386 counts each, a hair short of 1000 real ms";
  EXPECT_LT(ms, 1002.0);
  int latches = 0;
  for (const pc::TraceEvent& e : run.trace.events) {
    if (e.type != pc::TraceEvent::Type::out) continue;
    EXPECT_TRUE(e.port == 0x43 && e.value == 0x00) << "port " << e.port << " value " << e.value;
    ++latches;
  }
  EXPECT_GT(latches, 100) << "the wait reads counter 0";
}

}  // namespace
