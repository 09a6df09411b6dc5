// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's bus, clock and interrupts: port costs, port 0x61, ticks, keys.
#include "pc/machine.h"

#include <gtest/gtest.h>

#include "pc/platform.h"

namespace {

using pc::Machine;
using pc::VTime;

TEST(Machine, UnknownPortsReadFFAndIgnoreWrites) {
  Machine m;
  m.out(0x80, 0x12);
  EXPECT_EQ(m.in(0x80), 0xFF);
  EXPECT_EQ(m.in(0x3F8), 0xFF);
}

// An IN or OUT at an 8-bit ISA port: the instruction's clocks less the bus cycle they count,
// the ISA cycle of 6 bus clocks and one to synchronise, and the PCI bridges of the Pentium's
// board (4 clocks at 33.33 MHz), in nanoseconds as docs/timing.md works them out.
TEST(Machine, PortAccessesTakeTheIsaBusTime) {
  const struct {
    const char* cpu;
    double in_ns, out_ns;
  } cases[] = {
      {"386sx-16", 12 * 62.5 - 125 + 875, 10 * 62.5 - 125 + 875},          // 1500, 1375
      {"486dx-33", 14 * 30 - 60 + 840, 16 * 30 - 60 + 840},                // 1200, 1260
      {"486dx2-66", 14 * 15 - 60 + 840, 16 * 15 - 60 + 840},               // 990, 1020
      {"pentium-100", 7 * 10 - 30 + 840 + 120, 12 * 10 - 30 + 840 + 120},  // 1000, 1050
  };
  for (const auto& c : cases) {
    Machine m(*pc::find_cpu(c.cpu));
    VTime before = m.now();
    m.in(0x61);
    EXPECT_NEAR(pc::to_ms(m.now() - before) * 1e6, c.in_ns, 0.1) << c.cpu;
    before = m.now();
    m.out(0x61, 0x04);
    EXPECT_NEAR(pc::to_ms(m.now() - before) * 1e6, c.out_ns, 0.1) << c.cpu;
  }
}

TEST(Machine, SystemPortKeepsItsLowBitsAndShowsOut2AndRefresh) {
  Machine m;
  const std::uint8_t power_on = m.in(0x61);
  EXPECT_EQ(power_on & 0x0F, 0x04);  // parity checks off, gate and speaker off
  EXPECT_EQ(power_on & 0x20, 0x20);  // counter 2 OUT is high while its gate is low
  m.out(0x61, 0x07);
  EXPECT_EQ(m.in(0x61) & 0x0F, 0x07);
  bool seen[2] = {false, false};
  for (int i = 0; i < 40; ++i) seen[(m.in(0x61) >> 4) & 1] = true;
  EXPECT_TRUE(seen[0] && seen[1]) << "bit 4 toggles with memory refresh";
}

TEST(Machine, Out2FollowsCounter2OnBit5) {
  Machine m;
  m.out(0x43, 0xB6);
  m.out(0x42, 0x00);
  m.out(0x42, 0x10);  // 4096: 2048 clocks each half, about 1.7 ms
  m.out(0x61, 0x05);  // gate on, speaker off
  m.idle(pc::from_ms(1));
  EXPECT_EQ(m.in(0x61) & 0x20, 0x20);
  m.idle(pc::from_ms(1));
  EXPECT_EQ(m.in(0x61) & 0x20, 0x00);
  EXPECT_TRUE(m.edges_until(m.now()).empty()) << "speaker bit clear: nothing sounds";
}

TEST(Machine, SpeakerLevelIsBit1AndOut2) {
  Machine m;
  m.out(0x43, 0xB6);
  m.out(0x42, 0xA9);
  m.out(0x42, 0x04);  // 1193: 1000.15 Hz
  const VTime open = m.now() + m.cpu().port_out();
  m.out(0x61, 0x07);
  EXPECT_TRUE(m.speaker_level());
  m.idle(pc::from_ms(100));
  const std::vector<VTime>& edges = m.edges_until(m.now());
  ASSERT_GE(edges.size(), 200u);
  EXPECT_EQ(edges[0], open);  // OUT is already high: the speaker sounds as the gate opens
  // Half periods of 597 and 596 clocks after the load at the next clock.
  EXPECT_EQ(edges[2] - edges[1], 596 * pc::kUnitsPerPitClock);
  EXPECT_EQ(edges[3] - edges[2], 597 * pc::kUnitsPerPitClock);
}

TEST(Machine, TimerTicksCountOnlyWhileInterruptsAreEnabledWithOnePending) {
  Machine m;
  m.idle(pc::kUnitsPerSecond);
  EXPECT_EQ(m.ticks(), 18u);
  m.disable_interrupts();
  m.idle(pc::kUnitsPerSecond);
  EXPECT_EQ(m.ticks(), 18u);
  m.enable_interrupts();
  EXPECT_EQ(m.ticks(), 19u) << "the controller held one request";
}

TEST(Machine, TimeOfDayServiceCountsAPendingTickUnderMasking) {
  Machine m;
  m.disable_interrupts();
  const std::uint16_t start = m.bios_time_of_day().low;
  int calls = 0;
  while (m.bios_time_of_day().low == start && calls < 1'000'000) ++calls;
  EXPECT_LT(calls, 1'000'000);
  EXPECT_FALSE(m.interrupts_enabled());
  EXPECT_LE(m.now(), 2 * 65536 * pc::kUnitsPerPitClock);
}

TEST(Machine, CountDownCostsItsIterationsAndIsLengthenedByInterrupts) {
  const pc::CpuPreset& cpu = pc::default_cpu();
  Machine masked;
  masked.disable_interrupts();
  const VTime start = masked.now();
  masked.spin(0);
  EXPECT_EQ(masked.now() - start, cpu.spin(65536));
  masked.spin(1);
  EXPECT_EQ(masked.now() - start, cpu.spin(65536) + cpu.spin(1));

  Machine open;
  const VTime t0 = open.now();
  for (int i = 0; i < 1000; ++i) open.spin(65000);
  const VTime plain = 1000 * cpu.spin(65000);
  const std::uint32_t ticks = open.ticks();
  EXPECT_GT(ticks, 0u);
  EXPECT_EQ(open.now() - t0, plain + ticks * cpu.work(pc::Work::irq_handler));
}

TEST(Machine, KeysWaitInTheHardwareWhileMasked) {
  Machine m;
  m.disable_interrupts();
  for (std::uint16_t k = 1; k <= 20; ++k) m.press_key(k);
  EXPECT_FALSE(m.keyboard().has_key());
  m.enable_interrupts();
  EXPECT_EQ(m.keyboard().buffered(), pc::Keyboard::kBufferKeys);
  EXPECT_EQ(m.keyboard().pop(), 1);
  EXPECT_EQ(m.keyboard().lost(), 20u - pc::Keyboard::kBufferKeys);
}

// A host that only counts the syncs.
struct CountingHost final : pc::Host {
  void sync(Machine&) override { ++syncs; }
  void wait_for_key(Machine&) override {}
  int syncs = 0;
};

// A wait for a time ends at that time, however the host's syncs cut it up: a timer interrupt
// served meanwhile runs in time the processor would have spent waiting, and only a handler
// still running at the end makes the wait end later, when it returns.
TEST(Machine, AWaitForATimeEndsThereWhereverTheSyncsFall) {
  // The first timer tick's edge, found by when it is first counted.
  VTime low = 0, high = pc::kUnitsPerSecond;
  while (high - low > 1) {
    const VTime mid = low + (high - low) / 2;
    Machine m;
    m.idle(mid);
    (m.ticks() > 0 ? high : low) = mid;
  }
  const VTime tick = high;
  const VTime handler = pc::default_cpu().work(pc::Work::irq_handler);
  ASSERT_GT(handler, 0u);
  struct Case {
    VTime wait;
    VTime ends;
  };
  const Case cases[] = {
      {tick + handler / 2, tick + handler},  // the handler still runs when the wait is over
      {tick + 3 * handler, tick + 3 * handler},
      {pc::kUnitsPerSecond, pc::kUnitsPerSecond},
      {tick - 1, tick - 1},
  };
  for (const VTime interval :
       {VTime{0}, pc::from_ms(1) / 4, pc::from_ms(4) / 3, pc::from_ms(5), pc::from_ms(100)}) {
    for (const Case& c : cases) {
      Machine m;
      CountingHost host;
      if (interval > 0) {
        m.set_host(&host);
        m.set_sync_interval(interval);
      }
      m.idle(c.wait);
      EXPECT_EQ(m.now(), c.ends) << "a wait of " << c.wait << " with syncs every " << interval;
    }
  }
}

// A host that hands over one scripted key per wait.
class OneKeyHost : public pc::Host {
 public:
  void sync(Machine&) override { ++syncs; }
  void wait_for_key(Machine& m) override {
    m.idle(pc::from_ms(100));
    m.press_key(0x1C0D);
  }
  int syncs = 0;
};

TEST(Machine, ReadKeyWaitsThroughTheHostWhileTimeRuns) {
  Machine m;
  OneKeyHost host;
  m.set_host(&host);
  EXPECT_EQ(m.bios_read_key(), 0x1C0D);
  EXPECT_GE(m.now(), pc::from_ms(100));
  EXPECT_EQ(host.syncs, 20);
  EXPECT_EQ(m.ticks(), 1u);
}

TEST(Machine, ReadKeyWithoutHostOrKeysThrows) {
  Machine m;
  EXPECT_THROW(m.bios_read_key(), pc::NoInput);
}

}  // namespace
