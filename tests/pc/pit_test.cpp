// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the 8254's modes, counts, gate and reads.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pc/pit8254.h"

namespace {

using pc::Pit8254;
using pc::VTime;

constexpr VTime clocks(double n) {
  return static_cast<VTime>(n * static_cast<double>(pc::kUnitsPerPitClock));
}

// Counter 2 with its OUT changes recorded, gate high.
struct Counter2 {
  Counter2() {
    pit.sync(2, 0);
    pit.route_edges(2, &edges);
    pit.set_gate(0, 2, true);
  }
  void program(VTime t, std::uint16_t count, std::uint8_t control = 0xB6) {
    pit.write(t, 3, control);
    pit.write(t, 2, static_cast<std::uint8_t>(count & 0xFF));
    pit.write(t, 2, static_cast<std::uint8_t>(count >> 8));
  }
  void load(VTime t, std::uint16_t count) {
    pit.write(t, 2, static_cast<std::uint8_t>(count & 0xFF));
    pit.write(t, 2, static_cast<std::uint8_t>(count >> 8));
  }
  // OUT changes up to clock n, in clocks.
  std::vector<double> edges_until(double n) {
    pit.sync(2, clocks(n));
    std::vector<double> result;
    for (VTime e : edges)
      result.push_back(static_cast<double>(e) / static_cast<double>(pc::kUnitsPerPitClock));
    return result;
  }
  Pit8254 pit;
  std::vector<VTime> edges;
};

TEST(Pit8254Mode3, CountsHalvesOfEvenOddZeroAndOneCounts) {
  struct Case {
    std::uint16_t count;
    std::vector<double> edges;  // loaded at clock 1 (written at clock 0), OUT high first
  };
  const std::vector<Case> cases = {
      {100, {51, 101, 151, 201}}, {5, {4, 6, 9, 11, 14, 16, 19}},  // odd: high (N+1)/2, low (N-1)/2
      {0, {32769, 65537}},                                         // 0 counts 65536
      {1, {2, 3, 4, 5, 6, 7, 8}},                                  // below the minimum: one clock each way
      {2, {2, 3, 4, 5, 6, 7, 8}}, {3, {3, 4, 6, 7, 9, 10}},
  };
  for (const Case& c : cases) {
    Counter2 ch;
    ch.program(0, c.count);
    EXPECT_EQ(ch.edges_until(c.edges.back()), c.edges) << "count " << c.count;
  }
}

TEST(Pit8254Mode3, CountWrittenWhileRunningTakesEffectAtTheEndOfTheHalf) {
  Counter2 ch;
  ch.program(0, 100);
  ch.load(clocks(20.5), 40);  // in the first high half, which still ends at 51
  EXPECT_EQ(ch.edges_until(111), (std::vector<double>{51, 71, 91, 111}));

  Counter2 odd;
  odd.program(0, 100);
  odd.load(clocks(60.25), 7);  // in the low half: ends at 101, then 4 high and 3 low
  EXPECT_EQ(odd.edges_until(115), (std::vector<double>{51, 101, 105, 108, 112, 115}));
}

// The counter is run lazily: one sync over a long stretch must leave the edges and the state
// that syncing at every clock does, whether its edges are listened to or not, and whether the
// edge list has room for the run or must grow in the middle of it.
TEST(Pit8254Mode3, OneLongSyncMatchesSyncingClockByClock) {
  struct Case {
    std::uint16_t count;
    std::uint16_t reload;  // written while running at clock 100.5 (0: none)
    std::uint8_t control;
  };
  const std::vector<Case> cases = {
      {1, 0, 0xB6}, {2, 0, 0xB6}, {3, 0, 0xB6},  {7, 0, 0xB6},  {100, 0, 0xB6}, {100, 1, 0xB6},
      {5, 8, 0xB6}, {8, 5, 0xB6}, {13, 0, 0xB4}, {13, 6, 0xB4}, {1, 9, 0xB6},
  };
  constexpr double kEnd = 2501;
  for (const Case& k : cases) {
    for (double end = kEnd; end < kEnd + 4; ++end) {
      Counter2 stepped;
      Counter2 lazy;
      Counter2 unheard;
      unheard.pit.route_edges(2, nullptr);
      lazy.edges.reserve(1);
      for (Counter2* ch : {&stepped, &lazy, &unheard}) ch->program(0, k.count, k.control);
      for (double clock = 1; clock <= 100; ++clock) stepped.pit.sync(2, clocks(clock));
      lazy.pit.sync(2, clocks(50));  // running by now: the long syncs start mid-wave
      unheard.pit.sync(2, clocks(50));
      if (k.reload != 0)
        for (Counter2* ch : {&stepped, &lazy, &unheard}) ch->load(clocks(100.5), k.reload);
      for (double clock = 101; clock <= end; ++clock) stepped.pit.sync(2, clocks(clock));
      const auto where = testing::Message() << "count " << k.count << " reload " << k.reload << " to " << end;
      EXPECT_EQ(lazy.edges_until(end), stepped.edges_until(end)) << where;
      for (Counter2* ch : {&lazy, &unheard}) {
        ch->pit.sync(2, clocks(end));
        EXPECT_EQ(ch->pit.counter(2).out, stepped.pit.counter(2).out) << where;
        const auto clock = static_cast<std::uint64_t>(end);
        EXPECT_EQ(Pit8254::ce_at(ch->pit.counter(2), clock), Pit8254::ce_at(stepped.pit.counter(2), clock))
            << where;
        EXPECT_EQ(ch->pit.next_rising_edge(2, clocks(end)), stepped.pit.next_rising_edge(2, clocks(end)))
            << where;
      }
    }
  }
}

TEST(Pit8254Mode3, GateLowForcesOutHighAndRisingGateRestartsFromTheLastCount) {
  Counter2 ch;
  ch.program(0, 100);
  ch.pit.set_gate(clocks(70.5), 2, false);  // in the low half
  ch.load(clocks(80), 10);                  // written while stopped: the restart uses it
  ch.pit.set_gate(clocks(200.25), 2, true);
  EXPECT_EQ(ch.edges_until(221), (std::vector<double>{51, 70.5, 206, 211, 216, 221}));
  EXPECT_TRUE(ch.pit.out(clocks(221.5), 2));
}

TEST(Pit8254Mode3, ControlWordSetsOutHighAndWaitsForTheWholeCount) {
  Counter2 ch;
  ch.program(0, 100);
  ch.pit.write(clocks(60.5), 3, 0xB6);  // low half: OUT goes high at once
  ch.pit.write(clocks(70), 2, 20);
  ch.pit.sync(2, clocks(90));
  EXPECT_EQ(ch.edges_until(90), (std::vector<double>{51, 60.5}));  // nothing counts on one byte
  ch.pit.write(clocks(90.5), 2, 0);
  EXPECT_EQ(ch.edges_until(111), (std::vector<double>{51, 60.5, 101, 111}));
}

TEST(Pit8254, LatchHoldsTheCountUntilBothBytesAreReadWhileCountingGoesOn) {
  Pit8254 pit;  // counter 0 as the BIOS leaves it: mode 3, count 65536, loaded at clock 1
  pit.write(clocks(1001.5), 3, 0x00);
  pit.write(clocks(2001.5), 3, 0x00);  // ignored: the first latch is still held
  const unsigned low = pit.read(clocks(3001.5), 0);
  const unsigned high = pit.read(clocks(3002.5), 0);
  EXPECT_EQ(low | high << 8, 65536u - 2 * 1000);
  pit.write(clocks(4001.5), 3, 0x00);
  const unsigned low2 = pit.read(clocks(4002), 0);
  const unsigned high2 = pit.read(clocks(4002), 0);
  EXPECT_EQ(low2 | high2 << 8, 65536u - 2 * 4000);
}

TEST(Pit8254, Mode3CountsByTwoAndMode2ByOne) {
  Pit8254 pit;
  auto latched = [&pit](VTime t) {
    pit.write(t, 3, 0x00);
    const unsigned low = pit.read(t, 0);
    return low | unsigned{pit.read(t, 0)} << 8;
  };
  EXPECT_EQ(latched(clocks(11)) - latched(clocks(12)), 2u);
  EXPECT_EQ(latched(clocks(13)) % 2, 0u);
  pit.write(clocks(20), 3, 0x34);  // counter 0, LSB then MSB, mode 2
  pit.write(clocks(20), 0, 0);
  pit.write(clocks(20), 0, 0);
  EXPECT_EQ(latched(clocks(31)), 65536u - 10);
  EXPECT_EQ(latched(clocks(32)), 65536u - 11);
}

TEST(Pit8254, Mode2PulsesLowForOneClockPerPeriod) {
  Counter2 ch;
  ch.program(0, 10, 0xB4);
  EXPECT_EQ(ch.edges_until(31), (std::vector<double>{10, 11, 20, 21, 30, 31}));
}

TEST(Pit8254, ReadBackLatchesStatusAndCount) {
  Pit8254 pit;
  pit.write(clocks(101), 3, 0xC2);                          // read-back: count and status of counter 0
  EXPECT_EQ(pit.read(clocks(102), 0), 0x80 | 0x30 | 0x06);  // OUT high, LSB/MSB, mode 3
  const unsigned low = pit.read(clocks(103), 0);
  EXPECT_EQ(low | unsigned{pit.read(clocks(104), 0)} << 8, 65536u - 200);
}

TEST(Pit8254, NextRisingEdgeOfCounter0Is18Point2Hz) {
  Pit8254 pit;
  const VTime first = pit.next_rising_edge(0, 0);
  EXPECT_EQ(first, clocks(65537));
  EXPECT_EQ(pit.next_rising_edge(0, first), clocks(65537 + 65536));
}

// Any sequence of accesses leaves OUT changes in time order and never crashes.
TEST(Pit8254, RandomAccessesKeepEdgesOrdered) {
  std::mt19937 rng(7);
  for (int run = 0; run < 200; ++run) {
    Counter2 ch;
    VTime t = 0;
    for (int step = 0; step < 200; ++step) {
      t += rng() % 5000 * 16;
      switch (rng() % 5) {
        case 0:
          ch.pit.write(t, 3, static_cast<std::uint8_t>(0x80 | (rng() & 0x3F)));
          break;
        case 1:
          ch.pit.write(t, 2, static_cast<std::uint8_t>(rng() % 4));
          break;
        case 2:
          ch.pit.read(t, 2);
          break;
        case 3:
          ch.pit.set_gate(t, 2, rng() % 2);
          break;
        default:
          ch.pit.write(t, 3, static_cast<std::uint8_t>(0xC0 | (rng() & 0x3E)));
      }
    }
    ch.pit.sync(2, t + 100000);
    EXPECT_TRUE(std::is_sorted(ch.edges.begin(), ch.edges.end())) << "run " << run;
  }
}

}  // namespace
