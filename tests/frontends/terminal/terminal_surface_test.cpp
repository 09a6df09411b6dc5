// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal under the live loop: its bytes decoded into keys, held while it asks to be
// enlarged.
#include "frontends/terminal/terminal_surface.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "desktop/live_loop.h"
#include "frontends/terminal/terminal.h"
#include "pc/machine.h"

namespace {

using Clock = std::chrono::steady_clock;
using pc::from_ms;

// A terminal whose input arrives at given virtual times of the machine.
class FakeTerminal final : public terminal::TerminalIo {
 public:
  explicit FakeTerminal(const pc::Machine& m) : m_(m) {}

  void type_at(pc::VTime t, std::string bytes) { input_.emplace_back(t, std::move(bytes)); }

  void present(const pc::TextScreen&) override {}
  bool wait_input(int timeout_ms) override {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    return ready();
  }
  std::string read() override {
    std::string out;
    for (; ready(); input_.erase(input_.begin())) out += input_.front().second;
    return out;
  }
  bool utf8() const override { return true; }
  bool screen_hidden() const override { return hidden; }

  bool hidden = false;  // showing the request to enlarge the terminal

 private:
  bool ready() const { return !input_.empty() && input_.front().first <= m_.now(); }

  const pc::Machine& m_;
  std::vector<std::pair<pc::VTime, std::string>> input_;
};

TEST(TerminalSurface, LoneEscIsTheEscKeyOnceTheEscapeTimeoutRanOut) {
  pc::Machine m;
  FakeTerminal t(m);
  t.type_at(0, "\x1b");
  terminal::TerminalSurface surface(t);
  desktop::LiveLoop loop(surface);
  m.set_host(&loop);
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(m.bios_read_key(), 0x011B);
  const double waited_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  EXPECT_GE(waited_ms, terminal::KeyDecoder::kEscapeTimeoutMs);
}

// Keys typed while the terminal asks to be enlarged are for the demo once it shows again, not
// for a screen the user cannot see; but for those the request offers to leave by.
TEST(TerminalSurface, KeysTypedWhileTheScreenIsHiddenWaitUntilItShows) {
  pc::Machine m;
  FakeTerminal t(m);
  t.hidden = true;
  t.type_at(from_ms(10),
            "\x1b"
            "a");  // Alt-A
  t.type_at(from_ms(20), "z");
  terminal::TerminalSurface surface(t);
  desktop::LiveLoop loop(surface);
  m.set_host(&loop);
  m.idle(from_ms(100));
  EXPECT_FALSE(m.keyboard().hardware_pending());
  EXPECT_FALSE(m.keyboard().has_key());
  t.hidden = false;
  m.idle(from_ms(10));
  EXPECT_EQ(m.bios_read_key(), 0x1E00);
  EXPECT_EQ(m.bios_read_key(), 0x2C7A);
}

TEST(TerminalSurface, WhileTheScreenIsHiddenEscQAndAltXLeave) {
  for (const char* bytes : {"\x1b", "q", "Q", "\x1bx"}) {
    pc::Machine m;
    FakeTerminal t(m);
    t.hidden = true;
    t.type_at(from_ms(10), "z");
    t.type_at(from_ms(20), bytes);
    terminal::TerminalSurface surface(t);
    desktop::LiveLoop loop(surface);
    m.set_host(&loop);
    EXPECT_THROW(m.idle(from_ms(100)), desktop::LeftEarly) << bytes;
  }
}

}  // namespace
