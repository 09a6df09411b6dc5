// SPDX-License-Identifier: GPL-3.0-or-later
// The watch over the demo's menus.
#include "support/shell_watch.h"

#include <cctype>

#include "pc/bios_keys.h"
#include "program/shell/program.h"
#include "program/shell/shell.h"
#include "program/textwin/heap.h"
#include "program/textwin/menu_tree.h"
#include "program/textwin/window.h"
#include "session/scripted_host.h"
#include "session/session.h"

namespace testing_support {

std::string describe(const MenuState& s) {
  const textwin::MenuTree& t = textwin::menu_tree();
  if (t.menus.empty()) return "no menu";
  const textwin::Menu& bar = *t.menus.front();
  auto label = [](const textwin::Menu& m, int i) -> std::string {
    return i >= 0 && i < static_cast<int>(m.items.size()) ? m.items[static_cast<std::size_t>(i)].label : "?";
  };
  if (s.pulldown < 0) return "bar on '" + label(bar, s.item) + "'";
  const textwin::Menu* p = bar.items[static_cast<std::size_t>(s.pulldown)].pulldown;
  return "pull-down '" + label(bar, s.pulldown) + "' on '" + (p ? label(*p, s.item) : "?") + "'";
}

ShellWatch::ShellWatch() : refs_(references()) {}

void ShellWatch::begin() {
  waits_ = 0;
  expected_.reset();
  typed_ahead_ = false;
  memory_.fill(kNeverLeft);
  shadow_known_ = true;
  shadowed_ = false;
  heap_at_.clear();
}

void ShellWatch::waiting(const pc::Machine& m) {
  ++waits_;
  observe(m);
  if (expected_ && expected_->exits)
    fail("after " + last_key_ + " the run should have ended, but it waits on " + describe(state_));
  if (expected_ && expected_->next && !typed_ahead_ && *expected_->next != state_)
    fail("after " + last_key_ + " expected " + describe(*expected_->next) + ", found " + describe(state_));
  if (typed_ahead_) {
    memory_.fill(kUnknown);
    shadow_known_ = false;
  }
  check_heap(check_screen(m));
  typed_ahead_ = false;
}

Expectation ShellWatch::key(std::uint16_t code) {
  last_key_ = pc::keys::key_name(code) + " on " + describe(state_);
  expected_ = predict(code);
  return *expected_;
}

void ShellWatch::exited(int status, const pc::Machine& m) {
  if (status != 0) fail("the run ended with status " + std::to_string(status));
  if (!typed_ahead_ && !(expected_ && expected_->exits))
    fail("the run ended after " + (expected_ ? last_key_ : std::string("no key")) + ", which is no way out");
  for (int r = 0; r < pc::TextScreen::kRows; ++r)
    for (int c = 0; c < pc::TextScreen::kCols; ++c)
      if (m.screen().at(r, c) != refs_.farewell.at(r, c))
        fail("the final screen differs from the farewell screen at row " + std::to_string(r) + ", column " +
             std::to_string(c));
  if (m.screen().cursor_row() != refs_.farewell.cursor_row() ||
      m.screen().cursor_col() != refs_.farewell.cursor_col())
    fail("the cursor is not where the farewell screen leaves it");
}

const ShellWatch::References& ShellWatch::references() {
  static const References refs = [] {
    struct First {};
    struct Host final : pc::Host {
      bool escape = false;
      pc::TextScreen first;
      void sync(pc::Machine&) override {}
      void wait_for_key(pc::Machine& m) override {
        if (!escape) {
          first = m.screen();
          throw First{};
        }
        m.press_key(pc::keys::kEsc);
      }
    };
    References r;
    for (bool escape : {false, true}) {
      session::Session session;
      Host host;
      host.escape = escape;
      session.attach(host);
      try {
        session.run(shell::demo);
      } catch (const First&) {
      }
      (escape ? r.farewell : r.main) = escape ? session.machine().screen() : host.first;
    }
    textwin::video_init();
    return r;
  }();
  return refs;
}

void ShellWatch::fail(const std::string& why) const {
  throw InvariantBroken("wait " + std::to_string(waits_) + ": " + why);
}

const textwin::Menu& ShellWatch::bar() { return *textwin::menu_tree().menus.front(); }

const textwin::Menu* ShellWatch::pulldown(int entry) {
  return bar().items[static_cast<std::size_t>(entry)].pulldown;
}

const textwin::Menu& ShellWatch::menu_of(const MenuState& s) {
  return s.pulldown < 0 ? bar() : *pulldown(s.pulldown);
}

textwin::Rect ShellWatch::interior(const textwin::Menu& m) {
  if (m.box_type == textwin::kBoxNone) return m.rect;
  return {m.rect.top + 1, m.rect.left + 1, m.rect.bottom - 1, m.rect.right - 1};
}

bool ShellWatch::has_hook(const MenuState& s) {
  return menu_of(s).items[static_cast<std::size_t>(s.item)].before != nullptr;
}

void ShellWatch::observe(const pc::Machine& m) {
  const textwin::MenuTree& t = textwin::menu_tree();
  if (t.menus.empty()) fail("the demo waits with no menu defined");
  const int windows = textwin::open_window_count();
  const textwin::Rect active = textwin::window_interior(textwin::active_window());
  MenuState s;
  if (windows == 2 && active == interior(bar())) {
    s.pulldown = -1;
  } else if (windows == 3) {
    s.pulldown = -2;
    for (int e = 0; e < static_cast<int>(bar().items.size()); ++e)
      if (pulldown(e) && active == interior(*pulldown(e))) s.pulldown = e;
    if (s.pulldown == -2) fail("three windows are open but the active one is no pull-down");
  } else {
    fail(std::to_string(windows) +
         " windows are open; the logo and the bar, and at most one pull-down, belong");
  }
  const textwin::Menu& menu = menu_of(s);
  const textwin::Rect in = interior(menu);
  s.item = -1;
  for (int i = 0; i < static_cast<int>(menu.items.size()); ++i) {
    const textwin::MenuItem& it = menu.items[static_cast<std::size_t>(i)];
    if (in.top + it.row == m.screen().cursor_row() && in.left + it.col == m.screen().cursor_col()) s.item = i;
  }
  if (s.item < 0) fail("the cursor rests on no item of the waiting menu");
  if (m.screen().at(m.screen().cursor_row(), m.screen().cursor_col()).attr != menu.bar_attr)
    fail("the item under the cursor is not highlighted");
  state_ = s;
}

bool ShellWatch::check_screen(const pc::Machine& m) {
  const pc::TextScreen& s = m.screen();
  const textwin::Rect b = bar().rect;
  textwin::Rect p{1, 1, 0, 0};  // empty
  if (state_.pulldown >= 0) p = pulldown(state_.pulldown)->rect;
  auto in = [](const textwin::Rect& r, int row, int col) {
    return row >= r.top && row <= r.bottom && col >= r.left && col <= r.right;
  };
  auto in_shadow = [&](int row, int col) {
    if (state_.pulldown < 0) return false;
    return (row >= p.top + 1 && row <= p.bottom && col >= p.right + 1 && col <= p.right + 2) ||
           (row == p.bottom + 1 && col >= p.left + 2 && col <= p.right + 2);
  };
  int shaded = 0, plain = 0;
  for (int row = 0; row < pc::TextScreen::kRows; ++row) {
    for (int col = 0; col < pc::TextScreen::kCols; ++col) {
      if (in(b, row, col) || in(p, row, col)) continue;
      const pc::Cell ref = refs_.main.at(row, col);
      const pc::Cell now = s.at(row, col);
      const pc::Cell dark{ref.ch, static_cast<std::uint8_t>(0x08 | (ref.attr & 0x80))};
      if (in_shadow(row, col) && now == dark && now != ref) {
        ++shaded;
      } else if (now == ref) {
        plain += in_shadow(row, col);
      } else {
        fail("cell at row " + std::to_string(row) + ", column " + std::to_string(col) +
             " changed outside the open windows on " + describe(state_));
      }
    }
  }
  if (shaded && plain) fail("the shadow of " + describe(state_) + " is partly drawn");
  if (state_.pulldown < 0) return false;
  const bool drawn = shaded > 0;
  const bool expected = (shadow_known_ && shadowed_) || has_hook(state_);
  if (drawn != expected && (shadow_known_ || expected))
    fail(std::string("the shadow of ") + describe(state_) +
         (expected ? " is missing" : " is drawn too early"));
  shadow_known_ = true;
  shadowed_ = drawn;
  return drawn;
}

void ShellWatch::check_heap(bool shadow) {
  const auto [it, fresh] = heap_at_.try_emplace({state_.pulldown, shadow}, textwin::heap_used());
  if (!fresh && it->second != textwin::heap_used())
    fail("the window heap holds " + std::to_string(textwin::heap_used()) + " bytes on " + describe(state_) +
         ", " + std::to_string(it->second) + " before");
}

Expectation ShellWatch::predict(std::uint16_t code) {
  namespace k = pc::keys;
  Expectation e;
  for (const auto& m : textwin::menu_tree().menus)
    for (const textwin::MenuItem& it : m->items)
      if (it.hot_key != 0 && it.hot_key == code && it.routine) {
        if (it.routine == &shell::farewell_screen) e.exits = true;
        return e;  // another hot key's routine would run in place; the demo has none
      }
  const textwin::Menu& menu = menu_of(state_);
  const int n = static_cast<int>(menu.items.size());
  const int h = state_.item;
  const char ch = static_cast<char>(code & 0xFF);
  if (state_.pulldown < 0) {
    auto on_bar = [&](int i) { e.next = MenuState{-1, i}; };
    switch (code) {
      case k::kEsc:
        e.exits = true;
        break;
      case k::kEnter:
      case k::kDown:
        open(h, e);
        break;
      case k::kRight:
        on_bar((h + 1) % n);
        break;
      case k::kLeft:
        on_bar((h + n - 1) % n);
        break;
      case k::kHome:
        on_bar(0);
        break;
      case k::kEnd:
        on_bar(n - 1);
        break;
      case k::kUp:
        on_bar(h);
        break;
      default:
        if (const int i = ch ? hot_char(menu, h, ch) : -1; i >= 0)
          open(i, e);
        else
          on_bar(h);
    }
    return e;
  }
  const int p = state_.pulldown;
  const int entries = static_cast<int>(bar().items.size());
  auto stay = [&](int i) { e.next = MenuState{p, i}; };
  switch (code) {
    case k::kEsc:
      leave(h);
      e.next = MenuState{-1, p};
      break;
    case k::kEnter:
      choose(h, e);
      break;
    case k::kDown:
    case k::kUp:
      stay(vertical(menu, h, code == k::kDown));
      break;
    case k::kHome:
    case k::kEnd:
      stay(edge(menu, code == k::kHome));
      break;
    case k::kLeft:
    case k::kRight:
      leave(h);
      open((p + (code == k::kRight ? 1 : entries - 1)) % entries, e);
      break;
    default:
      if (const int i = ch ? hot_char(menu, h, ch) : -1; i >= 0) {
        stay(i);
        choose(i, e);
      } else {
        stay(h);
      }
  }
  return e;
}

void ShellWatch::open(int entry, Expectation& e) {
  const textwin::Menu* m = pulldown(entry);
  int start = memory_[static_cast<std::size_t>(entry)];
  if (start == kNeverLeft) {
    start = 0;
    for (int i = 0; i < static_cast<int>(m->items.size()); ++i)
      if (m->items[static_cast<std::size_t>(i)].tag == m->initial_tag) start = i;
  }
  e.next.reset();
  if (start >= 0) e.next = MenuState{entry, start};
  shadow_known_ = true;
  shadowed_ = false;
}

void ShellWatch::leave(int item) { memory_[static_cast<std::size_t>(state_.pulldown)] = item; }

void ShellWatch::choose(int i, Expectation& e) {
  const textwin::MenuItem& it = menu_of(state_).items[static_cast<std::size_t>(i)];
  e.chosen = i;
  if (it.routine == &shell::farewell_screen) {
    e.exits = true;
    e.next.reset();
  } else if (it.routine) {
    e.plays = true;
    e.next = MenuState{state_.pulldown, i};
  } else {
    leave(i);
    e.next = MenuState{-1, state_.pulldown};
  }
}

int ShellWatch::hot_char(const textwin::Menu& m, int from, char ch) {
  const int n = static_cast<int>(m.items.size());
  const int up = std::toupper(static_cast<unsigned char>(ch));
  for (int step = 1; step <= n; ++step) {
    const int i = (from + step) % n;
    if (std::toupper(static_cast<unsigned char>(m.items[static_cast<std::size_t>(i)].hot_char)) == up)
      return i;
  }
  return -1;
}

int ShellWatch::row(const textwin::Menu& m, int i) { return m.items[static_cast<std::size_t>(i)].row; }

int ShellWatch::vertical(const textwin::Menu& m, int from, bool down) {
  int best = -1, wrap = 0;
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) {
    const bool beyond = down ? row(m, i) > row(m, from) : row(m, i) < row(m, from);
    if (beyond && (best < 0 || (down ? row(m, i) < row(m, best) : row(m, i) > row(m, best)))) best = i;
    if (down ? row(m, i) < row(m, wrap) : row(m, i) > row(m, wrap)) wrap = i;
  }
  return best >= 0 ? best : wrap;
}

int ShellWatch::edge(const textwin::Menu& m, bool first) {
  int best = 0;
  for (int i = 1; i < static_cast<int>(m.items.size()); ++i)
    if (first ? row(m, i) < row(m, best) : row(m, i) > row(m, best)) best = i;
  return best;
}

WatchedHost::WatchedHost(ShellWatch& watch, NextKey next, TypeAhead type_ahead, OnKey on_key)
    : watch_(watch), next_(std::move(next)), type_ahead_(std::move(type_ahead)), on_key_(std::move(on_key)) {}

void WatchedHost::sync(pc::Machine& m) {
  if (!type_ahead_) return;
  if (const auto code = type_ahead_(m)) {
    watch_.typed_ahead();
    m.press_key(*code);
  }
}

void WatchedHost::wait_for_key(pc::Machine& m) {
  watch_.waiting(m);
  const MenuState at = watch_.state();
  const auto code = next_(at);
  if (!code) throw session::KeysExhausted{};
  const Expectation e = watch_.key(*code);
  if (on_key_) on_key_(*code, at, e);
  m.press_key(*code);
}

WatchedRun run_watched(ShellWatch& watch, WatchedHost& host, const pc::CpuPreset& cpu) {
  WatchedRun run;
  watch.begin();
  {
    session::Session session(cpu);
    pc::Machine& machine = session.machine();
    session.attach(host);
    try {
      run.status = session.run(shell::demo);
    } catch (const session::KeysExhausted&) {
    } catch (...) {
      textwin::video_init();
      throw;
    }
    if (run.status) watch.exited(*run.status, machine);
    run.end = machine.now();
  }
  textwin::video_init();
  return run;
}

std::uint16_t random_key(std::mt19937& rng) {
  namespace k = pc::keys;
  static constexpr std::uint16_t kNamed[] = {k::kEnter, k::kDown, k::kUp,  k::kLeft, k::kRight,
                                             k::kHome,  k::kEnd,  k::kEsc, k::kAltX};
  const auto kind = rng() % 100;
  if (kind < 70) {
    // Esc and Alt-X end or close things: rarer, so that runs get somewhere.
    const auto i = rng() % 40;
    return i < 38 ? kNamed[i % 7] : kNamed[7 + i % 2];
  }
  if (kind < 90) return pc::keys::ascii_key(static_cast<std::uint8_t>(0x20 + rng() % 0x5F));
  if (kind < 96) return pc::keys::alt_key(static_cast<std::uint8_t>('a' + rng() % 26));
  return static_cast<std::uint16_t>(rng());
}

}  // namespace testing_support
