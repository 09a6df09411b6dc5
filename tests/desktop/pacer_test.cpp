// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/pacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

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

}  // namespace
