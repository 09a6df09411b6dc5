// SPDX-License-Identifier: GPL-3.0-or-later
// The raw building blocks: divisor loads, the gate, count-downs, tick waits, glides.
#include "program/tones/raw.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/machine.h"
#include "program/tones/passes.h"
#include "support/machine_fixture.h"

namespace {

using pc::TraceEvent;
using testing_support::MachineTest;

class RawTest : public MachineTest {};

TEST_F(RawTest, LoadDivisorWritesBothBytesLowFirst) {
  const std::uint16_t cases[] = {0, 1, 59, 0x00FF, 0x0100, 0x1234, 65535};
  for (const std::uint16_t d : cases) {
    const std::size_t from = log_.events.size();
    tones::pit_load_divisor(d);
    EXPECT_EQ(writes(from), (std::vector<PortWrite>{{0x42, static_cast<std::uint8_t>(d & 0xFF)},
                                                    {0x42, static_cast<std::uint8_t>(d >> 8)}}))
        << d;
  }
  tones::pit_mode_square();
  EXPECT_EQ(writes().back(), (PortWrite{0x43, 0xB6}));
}

TEST_F(RawTest, GateSwitchesOnlyBits0And1) {
  pc::out(0x61, 0x0C);  // parity checks off: bits 2 and 3 set
  for (const bool on : {true, false, true, true}) {
    const std::size_t from = log_.events.size();
    if (on)
      tones::speaker_gate_on();
    else
      tones::speaker_gate_off();
    ASSERT_EQ(log_.events[from].type, TraceEvent::Type::in);
    const auto read = static_cast<std::uint8_t>(log_.events[from].value);
    const auto w = writes(from);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].port, 0x61);
    EXPECT_EQ(w[0].value, on ? (read | 0x03) : (read & 0xFC));
    EXPECT_EQ(w[0].value & 0xFC, read & 0xFC);
  }
}

TEST(RawGate, OpeningAnOpenGateLeavesTheToneRunning) {
  std::vector<pc::VTime> edges[2];
  for (int again = 0; again < 2; ++again) {
    pc::Machine m;
    pc::Bind bind(m);
    tones::pit_mode_square();
    tones::pit_load_divisor(1000);
    tones::speaker_gate_on();
    m.idle(pc::from_ms(3) + 12345);
    if (again) tones::speaker_gate_on();
    m.idle_until(pc::from_ms(10));
    edges[again] = m.edges_until(m.now());
  }
  EXPECT_GT(edges[0].size(), 20u);
  EXPECT_EQ(edges[0], edges[1]);
}

// mov cx,COUNT, then dec cx / jnz: every pass but the last jumps back. In clocks: on the 386SX
// mov 2, dec 2 and jnz 7+1 with one wait state to fetch its target, 3 falling through; on the
// 486 1, 1 and 3, 1; on the Pentium dec and jnz pair in one clock, and the last jnz, predicted
// taken, costs 4 more.
TEST(RawSpin, CountsDownOneClockStepOfItsIterations) {
  const std::pair<std::uint16_t, std::uint64_t> cases[] = {{1, 1}, {2, 2}, {65535, 65535}, {0, 65536}};
  const struct {
    const char* cpu;
    std::uint64_t load, pass, last;
  } clocks[] = {{"386sx-16", 2, 2 + 9, 2 + 3},
                {"486dx-33", 1, 1 + 3, 1 + 1},
                {"486dx2-66", 1, 1 + 3, 1 + 1},
                {"pentium-100", 1, 1, 1 + 4}};
  for (const auto& c : clocks) {
    const pc::CpuPreset& cpu = *pc::find_cpu(c.cpu);
    for (const auto& [count, iterations] : cases) {
      pc::Machine m(cpu);
      pc::Bind bind(m);
      pc::TraceLog log;
      m.set_trace(&log);
      m.disable_interrupts();  // no timer interrupt lengthens the wait
      const pc::VTime start = m.now();
      tones::spin_wait(count);
      const std::uint64_t expected = c.load + (iterations - 1) * c.pass + c.last;
      EXPECT_NEAR(static_cast<double>(m.now() - start), static_cast<double>(cpu.cycles(expected)), 1.0)
          << cpu.name << " " << count;
      ASSERT_EQ(log.events.size(), 2u);
      EXPECT_EQ(log.events[1].type, TraceEvent::Type::spin);
      EXPECT_EQ(log.events[1].value, iterations);
    }
  }
}

constexpr pc::VTime kTick = 65536 * pc::kUnitsPerPitClock;

TEST(RawTickWait, EndsAtTheNthTickHoweverCloseTheFirstIs) {
  for (const bool masked : {false, true}) {
    pc::Machine m;
    pc::Bind bind(m);
    if (masked) tones::mask_interrupts();
    const struct {
      pc::VTime before_tick;  // how long before a tick the wait starts
      std::uint8_t ticks;
      double min_periods, max_periods;
    } cases[] = {
        {pc::from_ns(20'000), 1, 0.0, 0.001},
        {kTick - pc::from_ns(20'000), 1, 0.999, 1.0},
        {kTick / 2, 30, 29.5, 29.501},
        {pc::from_ns(20'000), 255, 254.0, 254.001},
    };
    for (const auto& c : cases) {
      m.idle_until(m.pit().next_rising_edge(0, m.now()) - c.before_tick);
      const std::uint32_t ticks = m.ticks();
      const pc::VTime start = m.now();
      tones::tick_wait(c.ticks);
      const double periods = static_cast<double>(m.now() - start) / kTick;
      EXPECT_GE(periods, c.min_periods) << int{c.ticks} << (masked ? " masked" : "");
      EXPECT_LE(periods, c.max_periods) << int{c.ticks} << (masked ? " masked" : "");
      EXPECT_EQ(m.ticks() - ticks, c.ticks) << "the service counts the ticks although they are masked";
    }
    EXPECT_EQ(m.interrupts_enabled(), !masked);
    tones::unmask_interrupts();
    EXPECT_TRUE(m.interrupts_enabled());
  }
}

TEST(RawTickWait, FastForwardedWaitEndsWhereTheLiteralLoopDoes) {
  for (const pc::CpuPreset& cpu : pc::cpu_presets()) {
    for (const int ticks : {1, 2, 30}) {
      for (const bool masked : {false, true}) {
        pc::VTime ends[2];
        for (int traced = 0; traced < 2; ++traced) {
          pc::Machine m(cpu);
          pc::Bind bind(m);
          pc::SummaryCounter counter;
          if (traced) m.set_trace(&counter);
          m.idle(static_cast<pc::VTime>(ticks) * 77'777'777'777u);  // vary the phase
          if (masked) tones::mask_interrupts();
          tones::tick_wait(static_cast<std::uint8_t>(ticks));
          tones::spin_wait(1000);
          tones::tick_wait(1);
          ends[traced] = m.now();
        }
        EXPECT_EQ(ends[0], ends[1]) << cpu.name << " " << ticks << (masked ? " masked" : "");
      }
    }
  }
}

// What the speaker and the host saw of a run: the edges handed over at each sync point and
// the virtual time of each sync, then where the run ended and counter 2's state there.
struct Seen final : pc::Host {
  std::vector<pc::VTime> sync_times;
  std::vector<pc::VTime> edges;
  void sync(pc::Machine& m) override {
    sync_times.push_back(m.now());
    std::vector<pc::VTime>& e = m.edges_until(m.now());
    edges.insert(edges.end(), e.begin(), e.end());
    e.clear();
  }
  void wait_for_key(pc::Machine&) override { throw pc::NoInput{}; }
};

// Glides whose passes the machine may run on its devices: sweeps through the smallest
// divisors and 0 (65536), the longest count-down, alternating divisors, a glide carried on
// with the gate left open, and each with timer interrupts masked or not.
TEST(RawPasses, GlidesRunOnTheDevicesMatchEveryPassRunForReal) {
  auto glides = [] {
    tones::glide(tones::Sweep{50, 1}, 450, 40);
    tones::glide(tones::Sweep{3, -1}, 40, 1);  // 3, 2, 1, 0, 65535, ...
    tones::glide(tones::Sweep{1, 1}, 120, 0);
    tones::glide(tones::AlternatingPair{{1, 10}, {63870, 10}}, 900, 470);
    tones::pit_mode_square();
    tones::glide_passes(tones::Sweep{500, 1}, 3500, 12);
    tones::glide_passes(tones::Sweep{4000, -1}, 3500, 6);
    tones::speaker_gate_off();
  };
  for (const pc::CpuPreset& cpu : pc::cpu_presets()) {
    for (const bool masked : {false, true}) {
      Seen seen[2];
      pc::VTime ends[2];
      std::uint32_t ticks[2];
      bool out2[2];
      for (int fast = 0; fast < 2; ++fast) {
        pc::Machine m(cpu);
        pc::Bind bind(m);
        m.set_host(&seen[fast]);
        m.set_fast_forward(fast == 1);
        m.idle(123'456'789);  // off the sync grid
        if (masked) tones::mask_interrupts();
        glides();
        tones::unmask_interrupts();
        seen[fast].sync(m);
        ends[fast] = m.now();
        ticks[fast] = m.ticks();
        out2[fast] = m.pit().out(m.now(), 2);
      }
      const auto where = testing::Message() << cpu.name << (masked ? " masked" : "");
      EXPECT_GT(seen[0].edges.size(), 5'000u) << where;
      EXPECT_EQ(seen[1].edges, seen[0].edges) << where;
      EXPECT_EQ(seen[1].sync_times, seen[0].sync_times) << where;
      EXPECT_EQ(ends[1], ends[0]) << where;
      EXPECT_EQ(ticks[1], ticks[0]) << where;
      EXPECT_EQ(out2[1], out2[0]) << where;
    }
  }
}

TEST(RawPasses, AlternatingPairStepsEachSequenceAtItsOwnUses) {
  tones::AlternatingPair pair{{100, -50}, {10, 7}};
  std::vector<std::uint16_t> played;
  for (int i = 0; i < 5; ++i) played.push_back(pair.next());
  pair.set_step(1);
  for (int i = 0; i < 3; ++i) played.push_back(pair.next());
  // A plays 100, 50, 0, then 65486 + 1 ... B plays 10, 17, then 24 + 1 ...
  EXPECT_EQ(played, (std::vector<std::uint16_t>{100, 10, 50, 17, 0, 24, 65486, 25}));
}

}  // namespace
