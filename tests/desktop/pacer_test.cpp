// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the pacers, by the host clock and by a simulated card.
#include "desktop/pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "pc/machine.h"

namespace {

using namespace std::chrono_literals;

// Host time that moves only when told to, or when a pacer sleeps.
class FakeClock final : public desktop::HostClock {
 public:
  time_point now() override { return t_; }
  void sleep_until(time_point t) override {
    sleeps.push_back(t - t_);
    if (t > t_) t_ = t;
  }
  void pass(std::chrono::nanoseconds d) { t_ += d; }

  std::vector<std::chrono::nanoseconds> sleeps;

 private:
  time_point t_{std::chrono::hours(1)};
};

TEST(ClockPacer, HoldsTheRunToTheLeadAheadOfTheHostClock) {
  FakeClock clock;
  desktop::ClockPacer pacer(clock, 20ms);
  pacer.wait_for(480);  // the first call anchors the stream at this host time
  EXPECT_TRUE(clock.sleeps.empty());
  pacer.wait_for(480 + 960);  // 20 ms ahead: within the lead
  EXPECT_TRUE(clock.sleeps.empty());
  pacer.wait_for(480 + 48'000);  // a second made at once: sleep until 20 ms before it is due
  ASSERT_EQ(clock.sleeps.size(), 1u);
  EXPECT_EQ(clock.sleeps[0], 980ms);
  clock.pass(50ms);  // behind by 50 ms: no sleep, no catching up beyond real time
  pacer.wait_for(480 + 48'000 + 480);
  EXPECT_EQ(clock.sleeps.size(), 1u);
}

TEST(ClockPacer, StartsAnewAfterFallingFarBehind) {
  FakeClock clock;
  desktop::ClockPacer pacer(clock, 20ms);
  pacer.wait_for(0);
  clock.pass(5s);  // suspended
  pacer.wait_for(4800);
  EXPECT_TRUE(clock.sleeps.empty());
  pacer.wait_for(4800 + 4800);  // 100 ms after the new anchor, not after the old one
  ASSERT_EQ(clock.sleeps.size(), 1u);
  EXPECT_EQ(clock.sleeps[0], 80ms);
}

// A sound card on a simulated clock: each callback takes a period from what was written (all
// of it, counting an underrun, when that is less). A wait runs callbacks until enough is
// taken; the program thread runs again right after the callback that woke it, as the real
// card's post lets it. Watched samples (where a key's sound starts) note how many callbacks
// after the watch began the one that took them.
class SimulatedCard final : public desktop::CardClock {
 public:
  explicit SimulatedCard(std::size_t period) : period_(period) {}

  std::size_t period() const override { return period_; }
  std::uint64_t played() const override { return played_; }
  std::uint64_t underruns() const override { return underruns_; }
  void wait_until_played(std::uint64_t samples) const override {
    while (played_ < samples) callback();
  }

  void write(std::uint64_t samples) { written_ += samples; }
  std::uint64_t written() const { return written_; }
  std::uint64_t callbacks() const { return callbacks_; }
  void add_underrun() { ++underruns_; }
  // Watches the next sample to be written; `first` marks a key read at the first sync after
  // a callback woke the program thread.
  void watch(bool first) { watched_.push_back({written_, callbacks_, first}); }
  std::uint64_t worst_callbacks(bool first) const { return worst_[first]; }

 private:
  struct Watch {
    std::uint64_t sample, callbacks;
    bool first;
  };
  void callback() const {
    const std::uint64_t queued = written_ - played_;
    if (queued < period_) ++underruns_;
    played_ += std::min<std::uint64_t>(queued, period_);
    ++callbacks_;
    std::erase_if(watched_, [this](const Watch& w) {
      if (w.sample >= played_) return false;
      worst_[w.first] = std::max(worst_[w.first], callbacks_ - w.callbacks);
      return true;
    });
  }

  std::size_t period_;
  std::uint64_t written_ = 0;
  mutable std::uint64_t played_ = 0, underruns_ = 0, callbacks_ = 0;
  mutable std::vector<Watch> watched_;
  mutable std::uint64_t worst_[2] = {0, 0};
};

// Two seconds of a live run, written at every sync as the session does, a key handed over at
// each sync: the card never runs dry; the sound of any key leaves within the second callback
// after it is read, and of a key read at the first sync after a callback (the one typed while
// the program slept, however late) within the first, so that every key is heard within two
// periods of being typed.
TEST(DevicePacer, LeadIsOnePeriodTheRingNeverRunsDryAndKeysAreHeardWithinTwoPeriods) {
  struct Case {
    std::size_t period;
    pc::VTime sync_interval;
  };
  const pc::VTime quarter_of_256 = 64 * pc::kUnitsPerSample48k;
  for (const Case c :
       {Case{256, quarter_of_256}, Case{512, 2 * quarter_of_256},
        Case{1024, pc::Machine::kDefaultSyncInterval}, Case{4096, pc::Machine::kDefaultSyncInterval}}) {
    SCOPED_TRACE(c.period);
    SimulatedCard card(c.period);
    desktop::DevicePacer pacer(card);
    EXPECT_EQ(pacer.lead(), c.period);
    EXPECT_EQ(pacer.sync_interval(), c.sync_interval);
    const pc::VTime interval = pacer.sync_interval();

    bool first = true;
    for (pc::VTime t = interval; t < pc::from_ms(2000); t += interval) {
      // The session writes the samples final at the sync (up to the machine's time), then the
      // host hands the keys over: their sound starts at the next sample.
      card.write(t / pc::kUnitsPerSample48k - card.written());
      card.watch(first);
      const std::uint64_t callbacks = card.callbacks();
      pacer.wait_for(card.written());
      ASSERT_LE(card.written() - card.played(), pacer.lead());
      first = card.callbacks() != callbacks;
    }
    EXPECT_EQ(card.underruns(), 0u);
    EXPECT_EQ(card.worst_callbacks(true), 1u);
    EXPECT_LE(card.worst_callbacks(false), 2u);
  }
}

// A program thread held up past a callback makes an underrun; the lead grows by a period for
// each, so that a machine that cannot keep up at one period plays on without more, up to
// four periods.
TEST(DevicePacer, EachUnderrunAddsAPeriodUpToFour) {
  SimulatedCard card(256);
  card.add_underrun();  // before the pacer: not its doing
  desktop::DevicePacer pacer(card);
  EXPECT_EQ(pacer.lead(), 256u);
  card.write(256);
  pacer.wait_for(256);
  EXPECT_EQ(pacer.lead(), 256u);
  for (std::uint64_t expected : {512u, 768u, 1024u, 1024u}) {
    card.add_underrun();
    pacer.wait_for(card.written());
    EXPECT_EQ(pacer.lead(), expected);
  }
}

}  // namespace
