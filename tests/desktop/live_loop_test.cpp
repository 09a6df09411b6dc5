// SPDX-License-Identifier: GPL-3.0-or-later
// The live loop's rules over a front end and a sound card of the test's own: keys typed at
// given virtual times, the sound at rest or not, a card there, gone or none, a close request
// -> the keys the program reads, virtual time, the sleeps on the input, the frames.
#include "desktop/live_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/clock_lead.h"
#include "desktop/signals.h"
#include "pc/bios_keys.h"
#include "pc/machine.h"

namespace {

using Clock = std::chrono::steady_clock;
using pc::from_ms;
using pc::to_ms;

constexpr pc::VTime kNever = ~pc::VTime{0};
constexpr std::uint16_t kA = 0x1E61;

// A front end whose keys and close request come at given virtual times of the machine. Its
// sleeps on the input are real, for the host clock to pace by, or end at once (`instant`).
class FakeSurface final : public desktop::LiveSurface {
 public:
  explicit FakeSurface(const pc::Machine& m) : m_(m) {}

  void type_at(pc::VTime t, std::uint16_t code) { input_.push_back({t, code}); }

  void wait_input(int timeout_ms) override {
    ++sleeps;
    if (on_sleep) on_sleep();
    longest_sleep_ms = std::max(longest_sleep_ms, timeout_ms);
    if (instant || ready()) return;
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    overslept = overslept || Clock::now() - start > std::chrono::milliseconds(timeout_ms + kLateMs);
  }
  void take_input(pc::Machine& machine) override {
    for (; ready(); input_.erase(input_.begin())) {
      machine.press_key(input_.front().code);
      taken_at = m_.now();
    }
  }
  bool stale(const pc::Machine& machine) const override { return machine.screen().version() != shown_; }
  void present(pc::Machine& machine) override {
    shown_ = machine.screen().version();
    ++frames;
  }
  int longest_wait_ms(const pc::Machine&, int most_ms) const override { return std::min(most_ms, bound_ms); }
  bool closing() const override { return m_.now() >= close_at; }
  void show_notice(const std::string& text) override { notices.push_back(text); }

  bool instant = false;
  std::function<void()> on_sleep;
  int bound_ms = 1000;  // of the surface's own, on a sleep
  pc::VTime close_at = kNever;
  int sleeps = 0;
  int longest_sleep_ms = 0;
  // A sleep came back late (a loaded machine): the ones after it had less time to cover.
  bool overslept = false;
  static constexpr int kLateMs = 5;
  int frames = 0;
  pc::VTime taken_at = kNever;  // when the last key went to the keyboard
  std::vector<std::string> notices;

 private:
  struct Key {
    pc::VTime at;
    std::uint16_t code;
  };
  bool ready() const { return !input_.empty() && input_.front().at <= m_.now(); }

  const pc::Machine& m_;
  std::vector<Key> input_;
  std::uint64_t shown_ = ~std::uint64_t{0};
};

// A sound card that keeps pace at once, until it goes away at `gone_at`. While the program
// waits, its sound is `at_rest` (also after the card went, so that a loop asking then would
// be seen to), and each sleep at rest the card plays on for `behind_each`.
class FakeSound final : public desktop::LiveSound {
 public:
  bool pace(pc::Machine& m) override {
    ++paces;
    if (m.now() < gone_at) return true;
    notice_ = "the card went away";
    return false;
  }
  bool rest() override {
    ++rests;
    return at_rest;
  }
  pc::VTime behind() const override { return behind_each; }
  void wake() override { ++wakes; }
  const std::string& live_notice() const override { return notice_; }

  pc::VTime gone_at = kNever;
  bool at_rest = false;
  pc::VTime behind_each = 0;
  int paces = 0, rests = 0, wakes = 0;

 private:
  std::string notice_;
};

enum class Sound { none, card, card_at_rest, card_gone };

struct Row {
  const char* rule;
  Sound sound;
  int play_ms;  // before the program reads its keys (the card opens at its first sync)
  std::vector<std::pair<int, std::uint16_t>> keys;  // typed at milliseconds of virtual time
  int close_ms;                                     // the close request; -1: none
  int bound_ms;                                     // the surface's own bound on a sleep
  std::vector<std::uint16_t> read;                  // what the program reads, key by key
  // Expected: when the last key went over and when the program had it, in virtual ms ...
  double taken_from, taken_to, read_from, read_to;
  // ... the sleeps on the input, the longest allowed, whether the syncs of the waits asked
  // the card to pace them, its rests and wakes.
  int sleeps_least, sleeps_most, longest_sleep_ms;
  bool card_asked;
  int rests, wakes;
};

constexpr int kStartMs = 10;
// Paced by the host clock, the sleeps are those of the waits for a key, or those that take
// the clock's lead down to half of it.
constexpr int kClockSleepMs = 20;
constexpr int R = desktop::LiveLoop::kRestWaitMs;

// clang-format off
const Row kRows[] = {
    // rule, sound, play_ms, keys, close_ms, bound_ms, read,
    //   taken_from, taken_to, read_from, read_to, sleeps least and most, longest, card asked, rests, wakes
    {"paced by the card, a wait for a key ends at the sync that takes the key",
     Sound::card, kStartMs, {{23, kA}}, -1, 1000, {kA},
     25, 25.1, 25, 25.2, 0, 0, 0, true, 2, 0},
    {"at rest, the wait sleeps on the input, then makes up what the card played; the key goes over after it",
     Sound::card_at_rest, kStartMs, {{250, kA}}, -1, 1000, {kA},
     310, 310.1, 310, 310.1, 3, 3, R, false, 3, 1},
    {"at rest, the surface's own bound shortens each sleep",
     Sound::card_at_rest, kStartMs, {{250, kA}}, -1, 40, {kA},
     250, 250.1, 250, 250.1, 6, 6, 40, false, 6, 1},
    {"without a sound, an effect and the waits sleep on the input, held to the host clock",
     Sound::none, 150, {{100, kA}, {160, kA}}, -1, 1000, {kA, kA},
     160, 250, 160, 250, 10, 1000, kClockSleepMs, false, 0, 0},
    {"once the card is gone, the same, and it is never asked to rest",
     Sound::card_gone, 150, {{100, kA}, {160, kA}}, -1, 1000, {kA, kA},
     160, 250, 160, 250, 10, 1000, kClockSleepMs, true, 0, 0},
    {"a close request is Alt-X, pressed again at each wait for a key",
     Sound::card, kStartMs, {}, 20, 1000, {pc::keys::kAltX, pc::keys::kAltX},
     -1, -1, 20, 20.2, 0, 0, 0, true, 1, 0},
    {"a close request ends a rest",
     Sound::card_at_rest, kStartMs, {}, 250, 1000, {pc::keys::kAltX},
     -1, -1, 310, 310.1, 3, 3, R, false, 3, 1},
};
// clang-format on

TEST(LiveLoop, Rules) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.rule);
    pc::Machine m;
    FakeSurface surface(m);
    for (const auto& [ms, code] : row.keys) surface.type_at(from_ms(static_cast<std::uint64_t>(ms)), code);
    if (row.close_ms >= 0) surface.close_at = from_ms(static_cast<std::uint64_t>(row.close_ms));
    surface.bound_ms = row.bound_ms;
    surface.instant = row.sound == Sound::card || row.sound == Sound::card_at_rest;
    FakeSound sound;
    sound.at_rest = row.sound == Sound::card_at_rest || row.sound == Sound::card_gone;
    sound.behind_each = from_ms(static_cast<std::uint64_t>(std::min(row.bound_ms, R)));
    if (row.sound == Sound::card_gone) sound.gone_at = 0;
    desktop::LiveLoop loop(surface, row.sound == Sound::none ? nullptr : &sound);
    m.set_host(&loop);

    const Clock::time_point start = Clock::now();
    m.idle(from_ms(static_cast<std::uint64_t>(row.play_ms)));
    const int paces_at_start = sound.paces;
    std::vector<std::uint16_t> read;
    for (std::size_t i = 0; i < row.read.size(); ++i) read.push_back(m.bios_read_key());
    const double real_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

    EXPECT_EQ(read, row.read);
    if (row.taken_from >= 0) {
      EXPECT_GE(to_ms(surface.taken_at), row.taken_from);
      EXPECT_LE(to_ms(surface.taken_at), row.taken_to);
    }
    EXPECT_GE(to_ms(m.now()), row.read_from);
    EXPECT_LE(to_ms(m.now()), row.read_to);
    if (!surface.overslept) {
      EXPECT_GE(surface.sleeps, row.sleeps_least);
    }
    EXPECT_LE(surface.sleeps, row.sleeps_most);
    EXPECT_LE(surface.longest_sleep_ms, row.longest_sleep_ms);
    EXPECT_EQ(sound.paces > paces_at_start, row.card_asked);
    EXPECT_EQ(sound.rests, row.rests);
    EXPECT_EQ(sound.wakes, row.wakes);
    // Paced by the host clock, virtual time runs at most the clock's lead ahead of it from
    // the first sync on, and a sync interval more after the last; the card that went away
    // says so once.
    if (row.sound == Sound::none || row.sound == Sound::card_gone) {
      const double lead_ms = std::chrono::duration<double, std::milli>(desktop::ClockLead::kMaxLead).count();
      EXPECT_GE(real_ms, to_ms(m.now()) - 5 - lead_ms - 5);
    }
    EXPECT_EQ(surface.notices, row.sound == Sound::card_gone ? std::vector<std::string>{"the card went away"}
                                                             : std::vector<std::string>{});
    EXPECT_EQ(surface.frames, 1) << "the screen, unchanged, drawn once";
  }
}

// Keys go to the keyboard hardware at the syncs of an effect too; with interrupts masked
// they wait there, and act once the effect unmasks them.
TEST(LiveLoop, KeysTypedDuringAMaskedEffectWaitInTheKeyboardAndActAfterIt) {
  pc::Machine m;
  FakeSurface surface(m);
  surface.instant = true;
  surface.type_at(from_ms(50), kA);
  surface.type_at(from_ms(60), pc::keys::kAltX);
  FakeSound sound;
  desktop::LiveLoop loop(surface, &sound);
  m.set_host(&loop);
  m.disable_interrupts();
  while (m.now() < from_ms(80)) m.spin(1000);
  EXPECT_TRUE(m.keyboard().hardware_pending());
  EXPECT_FALSE(m.keyboard().has_key());
  m.enable_interrupts();
  EXPECT_EQ(m.bios_read_key(), kA);
  EXPECT_EQ(m.bios_read_key(), pc::keys::kAltX);
}

// Drawn when the screen changed, at most about 60 times a second, and at once when the
// program waits for a key.
TEST(LiveLoop, RedrawsOnlyChangesAndAtMostSixtyTimesASecond) {
  pc::Machine m;
  FakeSurface surface(m);
  desktop::LiveLoop loop(surface);
  m.set_host(&loop);
  m.idle(from_ms(200));  // an effect: the screen does not change
  EXPECT_EQ(surface.frames, 1);

  const Clock::time_point start = Clock::now();
  for (int i = 0; m.now() < from_ms(400); ++i) {
    m.screen().set(0, 0, pc::Cell{static_cast<std::uint8_t>(i), 0x07});
    m.idle(from_ms(1));
  }
  const double real_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  EXPECT_GE(surface.frames, 2);
  EXPECT_LE(surface.frames, 1 + real_ms / 16.667 + 1);

  surface.type_at(m.now() + from_ms(1), kA);
  m.screen().set(1, 1, pc::Cell{'!', 0x07});
  const int before = surface.frames;
  m.bios_read_key();
  EXPECT_EQ(surface.frames, before + 1) << "the change made just before the wait";
}

// A stop signal ends the run at the next sync, and a sleep at rest as it ends.
TEST(LiveLoop, AStopSignalEndsTheRunFromInsideTheMachine) {
  for (const bool at_rest : {false, true}) {
    SCOPED_TRACE(at_rest ? "asleep at rest" : "playing");
    pc::Machine m;
    FakeSurface surface(m);
    surface.instant = true;
    FakeSound sound;
    sound.at_rest = at_rest;
    sound.behind_each = from_ms(R);
    desktop::LiveLoop loop(surface, &sound);
    m.set_host(&loop);
    m.idle(from_ms(kStartMs));
    const auto stop = [] { desktop::request_stop(SIGTERM); };
    int status = 0;
    try {
      if (at_rest) {
        surface.on_sleep = stop;
        m.bios_read_key();
      } else {
        stop();
        m.idle(from_ms(100));
      }
    } catch (const desktop::Interrupted& e) {
      status = e.exit_status();
    }
    // Installing the handlers clears the stop.
    desktop::install_signal_handlers({});
    desktop::uninstall_signal_handlers();
    EXPECT_EQ(status, 128 + SIGTERM);
    EXPECT_LE(to_ms(m.now()), kStartMs + 5.1) << "ran on past the next sync";
    EXPECT_LE(surface.sleeps, 1);
  }
}

}  // namespace
