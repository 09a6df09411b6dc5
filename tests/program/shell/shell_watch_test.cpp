// SPDX-License-Identifier: GPL-3.0-or-later
// Random walks through the demo under the watch of its menu invariants, and the watch
// itself shown to catch each kind of fault it looks for.
#include "support/shell_watch.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "program/textwin/heap.h"
#include "program/textwin/window.h"

namespace {

using testing_support::InvariantBroken;
using testing_support::MenuState;
using testing_support::ShellWatch;
using testing_support::WatchedHost;

// Keys from `rng` until `count` are handed over, the demo restarted whenever it ends; with
// `type_ahead`, now and then a key is typed while an effect plays.
std::size_t walk(std::uint32_t seed, std::size_t count, bool type_ahead) {
  std::mt19937 rng(seed);
  ShellWatch watch;
  std::size_t handed = 0, runs = 0;
  while (handed < count) {
    WatchedHost host(
        watch,
        [&](const MenuState&) -> std::optional<std::uint16_t> {
          if (handed == count) return std::nullopt;
          ++handed;
          return testing_support::random_key(rng);
        },
        [&](pc::Machine&) -> std::optional<std::uint16_t> {
          if (!type_ahead || rng() % 400 != 0) return std::nullopt;
          return testing_support::random_key(rng);
        });
    testing_support::run_watched(watch, host);
    ++runs;
  }
  return runs;
}

TEST(ShellWatch, RandomWalksKeepTheMenuInvariants) {
  struct Case {
    std::uint32_t seed;
    bool type_ahead;
  };
  for (const Case c : {Case{1, false}, Case{2, false}, Case{3, true}, Case{4, true}}) {
    try {
      EXPECT_GT(walk(c.seed, 600, c.type_ahead), 1u) << "seed " << c.seed << ": no way out was ever taken";
    } catch (const InvariantBroken& e) {
      ADD_FAILURE() << "seed " << c.seed << ": " << e.what();
    }
  }
}

// Keys typed during an effect move the menus where the watch cannot follow: Left during
// OnTimes reopens Voodoo on "QUIT!", which has no shadow hook, so the pull-down shows none.
TEST(ShellWatch, FollowsKeysTypedDuringAnEffect) {
  namespace k = pc::keys;
  const std::vector<std::uint16_t> keys{k::kEnter, k::kEnd, k::kRight, k::kEnter, k::kDown, k::kEsc, k::kEsc};
  std::size_t next = 0;
  bool typed = false;
  std::vector<MenuState> seen;
  ShellWatch watch;
  WatchedHost host(
      watch,
      [&](const MenuState& s) -> std::optional<std::uint16_t> {
        seen.push_back(s);
        if (next == keys.size()) return std::nullopt;
        return keys[next++];
      },
      [&](pc::Machine&) -> std::optional<std::uint16_t> {
        if (next != 4 || typed) return std::nullopt;
        typed = true;
        return k::kLeft;
      });
  try {
    EXPECT_EQ(testing_support::run_watched(watch, host).status, 0);
  } catch (const InvariantBroken& e) {
    ADD_FAILURE() << e.what();
  }
  ASSERT_GE(seen.size(), 5u);
  EXPECT_EQ(seen[4], (MenuState{0, 9})) << "Voodoo, on QUIT!";
}

// Faults planted once, while SwansoN plays after Enter Enter; each must be reported.
TEST(ShellWatch, CatchesEveryKindOfFault) {
  namespace k = pc::keys;
  struct Case {
    const char* what;
    std::function<void(pc::Machine&)> plant;
    const char* report;
  };
  const Case cases[] = {
      {"a cell written outside the windows",
       [](pc::Machine& m) {
         m.screen().set(22, 40, {'#', 0x4F});
       },
       "changed outside the open windows"},
      {"a window left open", [](pc::Machine&) { textwin::open_window(20, 0, 23, 10, 0, 0x70, 0x70); },
       "4 windows are open"},
      {"a key the watch did not see", [](pc::Machine& m) { m.press_key(k::kDown); }, "expected pull-down"},
      {"window memory not given back", [](pc::Machine&) { textwin::heap_take(8); }, "the window heap holds"},
      {"an end through no way out", [](pc::Machine&) { pc::exit_program(0); }, "which is no way out"},
      {"an end with another status", [](pc::Machine&) { pc::exit_program(3); }, "status 3"},
      {"a shadow removed",
       [](pc::Machine& m) {
         m.screen().set(2, 14, {m.screen().at(2, 14).ch, 0x79});
       },
       "partly drawn"},
  };
  for (const Case& c : cases) {
    ShellWatch watch;
    const std::vector<std::uint16_t> keys{k::kEnter, k::kEnter, k::kEsc, k::kEsc};
    std::size_t next = 0;
    bool planted = false;
    WatchedHost host(
        watch,
        [&](const MenuState&) -> std::optional<std::uint16_t> {
          if (next == keys.size()) return std::nullopt;
          return keys[next++];
        },
        [&](pc::Machine& m) -> std::optional<std::uint16_t> {
          if (next == 2 && !planted) {
            planted = true;
            c.plant(m);
          }
          return std::nullopt;
        });
    try {
      testing_support::run_watched(watch, host);
      ADD_FAILURE() << c.what << ": not reported";
    } catch (const InvariantBroken& e) {
      EXPECT_NE(std::string(e.what()).find(c.report), std::string::npos) << c.what << ": " << e.what();
    }
    textwin::set_heap_capacity(textwin::kDefaultHeapBytes);
  }
}

}  // namespace
