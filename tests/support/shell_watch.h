// SPDX-License-Identifier: GPL-3.0-or-later
// A watch over the demo's menus for long and random runs.
#pragma once
// A watch over the demo's menus for long and random runs (the fuzz target, the soak, the shell
// tests): each time the demo waits for a key it checks the window stack, the screen outside
// the open windows and the state a model of the menu engine expects, and at the end that the
// run left through one of its three ways out onto the farewell screen.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

#include "pc/cpu_preset.h"
#include "pc/machine.h"
// The key codes, the machine's calls and the shell's routines that the watch's users name.
#include "pc/bios_keys.h"
#include "pc/platform.h"
#include "program/shell/shell.h"

namespace textwin {
struct Menu;
struct Rect;
}  // namespace textwin

namespace testing_support {

struct InvariantBroken : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Where the demo waits: the bar with an entry highlighted, or a pull-down (by its bar entry)
// with one of its items highlighted.
struct MenuState {
  int pulldown = -1;  // -1: the bar waits
  int item = 0;
  friend bool operator==(const MenuState&, const MenuState&) = default;
};

std::string describe(const MenuState& s);

// What one key handed over at a wait should do.
struct Expectation {
  bool exits = false;
  std::optional<MenuState> next;  // the state of the next wait
  int chosen = -1;                // item of the open pull-down chosen by the key
  bool plays = false;             // ... and its routine runs
};

class ShellWatch {
 public:
  ShellWatch();

  // A fresh run begins: the menus are not defined yet.
  void begin();

  // The demo begins to wait for a key; nothing is handed over yet.
  void waiting(const pc::Machine& m);

  // The key handed over at the wait just checked.
  Expectation key(std::uint16_t code);

  // A key pressed while the demo was not waiting (typed during an effect).
  void typed_ahead() { typed_ahead_ = true; }

  // The program ended with `status`.
  void exited(int status, const pc::Machine& m);

  const MenuState& state() const { return state_; }

 private:
  struct References {
    pc::TextScreen main;      // as the bar first waits
    pc::TextScreen farewell;  // as the program ends
  };

  // The main screen and the farewell screen, from two runs of the demo made once.
  static const References& references();

  [[noreturn]] void fail(const std::string& why) const;

  static const textwin::Menu& bar();
  static const textwin::Menu* pulldown(int entry);
  static const textwin::Menu& menu_of(const MenuState& s);
  static textwin::Rect interior(const textwin::Menu& m);
  static bool has_hook(const MenuState& s);

  // Which menu waits, from the window stack; which item, from the cursor on its first cell.
  void observe(const pc::Machine& m);

  // Outside the bar and the open pull-down with its shadow, the main screen is untouched. The
  // shadow is drawn whole once an item with the shadow hook has been highlighted since the
  // pull-down opened. Returns whether it is drawn.
  bool check_screen(const pc::Machine& m);

  // The records of the windows and the tree take the same memory each time the demo waits in
  // the same place: nothing leaks however often a pull-down opens and closes.
  void check_heap(bool shadow);

  // The menu engine as the demo uses it, from the tree it defined.
  Expectation predict(std::uint16_t code);

  // The bar chooses an entry: its pull-down opens on the item it was left on, or the first
  // time on its initial item.
  void open(int entry, Expectation& e);

  void leave(int item);

  void choose(int i, Expectation& e);

  static int hot_char(const textwin::Menu& m, int from, char ch);

  static int row(const textwin::Menu& m, int i);

  // The nearest row below (above), else around to the first (last) row.
  static int vertical(const textwin::Menu& m, int from, bool down);

  static int edge(const textwin::Menu& m, bool first);

  const References& refs_;
  std::uint64_t waits_ = 0;
  MenuState state_;
  std::optional<Expectation> expected_;
  std::string last_key_;
  bool typed_ahead_ = false;
  // Per pull-down: the item it was left on, or one of these.
  static constexpr int kNeverLeft = -1;
  static constexpr int kUnknown = -2;  // keys typed ahead may have moved it
  std::array<int, 16> memory_{};
  bool shadow_known_ = true;  // whether shadowed_ holds
  bool shadowed_ = false;     // an item with the shadow hook was highlighted since the pull-down opened
  std::map<std::pair<int, int>, std::size_t> heap_at_;
};

// The demo on a fresh machine, each key handed over as the demo waits for one and checked by
// the watch; `type_ahead`, called at every sync, may press keys while the demo plays.
struct WatchedRun {
  std::optional<int> status;  // none when the key source ran out
  pc::VTime end = 0;
};

class WatchedHost final : public pc::Host {
 public:
  // The next key for the state the watch saw; nothing ends the run.
  using NextKey = std::function<std::optional<std::uint16_t>(const MenuState&)>;
  using TypeAhead = std::function<std::optional<std::uint16_t>(pc::Machine&)>;
  // What the key was expected to do, for coverage.
  using OnKey = std::function<void(std::uint16_t, const MenuState&, const Expectation&)>;

  WatchedHost(ShellWatch& watch, NextKey next, TypeAhead type_ahead = {}, OnKey on_key = {});

  void sync(pc::Machine& m) override;
  void wait_for_key(pc::Machine& m) override;

 private:
  ShellWatch& watch_;
  NextKey next_;
  TypeAhead type_ahead_;
  OnKey on_key_;
};

WatchedRun run_watched(ShellWatch& watch, WatchedHost& host, const pc::CpuPreset& cpu = pc::default_cpu());

// A key a user might hit: mostly the keys the menus know, then other characters (hot
// characters of other menus among them), Alt keys and codes no keyboard sends.
std::uint16_t random_key(std::mt19937& rng);

}  // namespace testing_support
