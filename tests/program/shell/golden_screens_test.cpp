// SPDX-License-Identifier: GPL-3.0-or-later
// The screens the demo shows, compared cell by cell with dumps kept in tests/data/screens/.
// After a deliberate change of the picture, regenerate them with
//   VORNABY_UPDATE_GOLDEN=1 ctest --test-dir build -R GoldenScreens
// and review the difference in git before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/demo_run.h"
#include "vga/screen_dump.h"

namespace {

using testing_support::DemoRun;
using testing_support::run_demo;

std::string golden_path(const std::string& name) { return VORNABY_TEST_DATA "/screens/" + name + ".txt"; }

void check_golden(const std::string& name, const pc::TextScreen& screen) {
  const std::string dump = vga::dump_screen(screen);
  const std::string path = golden_path(name);
  if (std::getenv("VORNABY_UPDATE_GOLDEN")) {
    std::ofstream(path, std::ios::binary) << dump;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "no golden dump " << path << "; make it with VORNABY_UPDATE_GOLDEN=1";
  std::stringstream want;
  want << in.rdbuf();
  if (want.str() == dump) return;
  // Name the first line that differs: lines 1-25 are characters, 26-50 attributes.
  std::istringstream a(want.str()), b(dump);
  std::string la, lb;
  for (int line = 1; std::getline(a, la) && std::getline(b, lb); ++line)
    if (la != lb) FAIL() << name << ": line " << line << " differs\n want: " << la << "\n have: " << lb;
  FAIL() << name << ": dumps differ in length";
}

TEST(GoldenScreens, MainScreenAndEachPulldownJustOpened) {
  struct Case {
    const char* name;
    const char* keys;
  };
  const Case cases[] = {{"main", ""},   {"voodoo", "v"},   {"wild", "w"},   {"abyss", "s"},
                        {"gross", "g"}, {"infinity", "i"}, {"alarms", "a"}, {"assembler", "m"}};
  for (const Case& c : cases) {
    const DemoRun run = run_demo(c.keys);
    ASSERT_FALSE(run.exit_status.has_value()) << c.name;
    check_golden(c.name, run.shots.back());
  }
}

TEST(GoldenScreens, FarewellBeforeAndAfterTheConsoleText) {
  const DemoRun before = run_demo("Esc", SIZE_MAX, true);
  ASSERT_EQ(before.exit_status, 0);
  check_golden("farewell", before.final_screen);
  EXPECT_EQ(before.console_output,
            std::string(" Do these sound all right on your 486 System?\n If not, write to: ") +
                "the Vornaby issue tracker\n");

  const DemoRun after = run_demo("Esc");
  ASSERT_EQ(after.exit_status, 0);
  check_golden("farewell_final", after.final_screen);
}

}  // namespace
