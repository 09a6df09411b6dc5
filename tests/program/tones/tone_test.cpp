// SPDX-License-Identifier: GPL-3.0-or-later
// The tone primitives: tone_on's port writes, the calibration and the millisecond wait.
#include "program/tones/tone.h"

#include <gtest/gtest.h>

#include <utility>

#include "program/tones/raw.h"
#include "support/machine_fixture.h"

namespace {

using pc::TraceEvent;
using testing_support::MachineTest;

class ToneTest : public MachineTest {
 protected:
  ToneTest() { tones::start_program(); }
  std::uint16_t loaded_divisor(std::size_t from) const {
    const auto w = writes(from);
    EXPECT_GE(w.size(), 2u);
    return static_cast<std::uint16_t>(w[w.size() - 2].value | w.back().value << 8);
  }
};

TEST_F(ToneTest, ToneOnFromSilenceOpensTheGateThenProgramsCounter2) {
  tones::tone_on(1000);
  ASSERT_EQ(log_.events[1].type, TraceEvent::Type::in);
  const auto read = static_cast<std::uint8_t>(log_.events[1].value);
  EXPECT_EQ(read & 0x0F, 0x04);
  EXPECT_EQ(writes(),
            (std::vector<PortWrite>{
                {0x61, static_cast<std::uint8_t>(read | 3)}, {0x43, 0xB6}, {0x42, 0xA9}, {0x42, 0x04}}));
  const std::size_t sounding = log_.events.size();
  tones::tone_on(2000);
  EXPECT_EQ(writes(sounding), (std::vector<PortWrite>{{0x42, 0x54}, {0x42, 0x02}}));
}

TEST_F(ToneTest, ToneOnDivisorsTruncate) {
  const std::pair<std::uint16_t, std::uint16_t> cases[] = {{19, 62799}, {1000, 1193},
                                                           {65535, 18}, {static_cast<std::uint16_t>(-1), 18},
                                                           {20, 59659}, {100, 11931}};
  for (auto [freq, divisor] : cases) {
    const std::size_t from = log_.events.size();
    tones::tone_on(freq);
    EXPECT_EQ(loaded_divisor(from), divisor) << freq;
  }
}

TEST_F(ToneTest, ToneOnBelow19TouchesNoPort) {
  tones::tone_on(500);
  const std::size_t from = log_.events.size();
  tones::tone_on(18);
  tones::tone_on(0);
  EXPECT_TRUE(writes(from).empty());
  EXPECT_EQ(count(TraceEvent::Type::in, 0x61, from), 0u);
  EXPECT_EQ(pc::summarize(log_.events).tone_on_calls, 3u) << "ignored calls still count as calls";
}

TEST_F(ToneTest, ToneOnWithOneGateBitSetOnlyLoadsTheDivisor) {
  pc::out(0x61, 0x05);  // gate on, speaker off
  const std::size_t from = log_.events.size();
  tones::tone_on(1000);
  EXPECT_EQ(writes(from), (std::vector<PortWrite>{{0x42, 0xA9}, {0x42, 0x04}}));
}

TEST_F(ToneTest, ToneOffClearsOnlyTheGateBits) {
  tones::tone_on(440);
  const std::size_t from = log_.events.size();
  tones::tone_off();
  const auto w = writes(from);
  ASSERT_EQ(w.size(), 1u);
  const pc::TraceEvent& read = log_.events[from + 0];
  ASSERT_EQ(read.type, TraceEvent::Type::in);
  EXPECT_EQ(w[0].value, read.value & 0xFC);
  EXPECT_EQ(w[0].value & 0x04, 0x04);
}

TEST_F(ToneTest, CalibrationKeeps2386ForMode3AndTakes1193ForMode2) {
  tones::calibrate_wait();
  EXPECT_EQ(tones::counts_per_ms, 2386u);
  EXPECT_EQ(count(TraceEvent::Type::out, 0x43), 100u) << "all 100 readings were odd";

  pc::out(0x43, 0x34);  // counter 0 in mode 2, counting by one
  pc::out(0x40, 0);
  pc::out(0x40, 0);
  tones::calibrate_wait();
  EXPECT_EQ(tones::counts_per_ms, 1193u);
}

TEST_F(ToneTest, WaitZeroTakesOneOrTwoReadings) {
  for (int i = 0; i < 200; ++i) {
    const std::size_t from = log_.events.size();
    tones::wait_ms(0);
    const std::size_t readings = count(TraceEvent::Type::out, 0x43, from);
    EXPECT_GE(readings, 2u);
    EXPECT_LE(readings, 3u) << "a start reading and at most two more, also across a wrap";
    pc::machine().idle(static_cast<pc::VTime>(i) * 12'345'678u);
  }
}

// A wait is ms * 1193 clocks of 1/1193181 s (0.015 % short of ms), plus its call and a reading
// or two (13 us on the default preset).
double expected_ms(unsigned ms) { return ms * 1193.0 / 1193.181; }

TEST_F(ToneTest, WaitLastsItsMilliseconds) {
  for (const unsigned ms : {1u, 25u, 1000u}) {
    const pc::VTime start = machine_.now();
    tones::wait_ms(static_cast<std::uint16_t>(ms));
    EXPECT_NEAR(pc::to_ms(machine_.now() - start), expected_ms(ms), 0.02) << ms;
  }
  machine_.set_trace(nullptr);
  const pc::VTime start = machine_.now();
  tones::wait_ms(65535);
  EXPECT_NEAR(pc::to_ms(machine_.now() - start), expected_ms(65535), 0.02);

  pc::out(0x43, 0x34);
  pc::out(0x40, 0);
  pc::out(0x40, 0);
  tones::calibrate_wait();
  const pc::VTime by_one = machine_.now();
  tones::wait_ms(1000);
  EXPECT_NEAR(pc::to_ms(machine_.now() - by_one), expected_ms(1000), 0.02);
}

// A trace that sees every poll and keeps none: the machine must run each poll for real.
struct EveryPoll final : pc::TraceSink {
  void record(const pc::TraceEvent&) override {}
};

// Untraced, a wait's polls run on the devices and are repeated; traced, each runs for real.
// With interrupts masked, a timer interrupt waits through the polls.
TEST(ToneWait, FastForwardedWaitEndsWhereTheLiteralLoopDoes) {
  for (const pc::CpuPreset& cpu : pc::cpu_presets()) {
    for (const unsigned ms : {0u, 1u, 2u, 5u, 27u, 28u, 55u, 100u, 1000u, 3000u}) {
      for (const auto& [mode2, masked] : {std::pair{false, false}, {true, false}, {false, true}}) {
        pc::VTime ends[2];
        std::uint32_t ticks[2];
        for (int traced = 0; traced < 2; ++traced) {
          pc::Machine m(cpu);
          pc::Bind bind(m);
          EveryPoll every_poll;
          if (traced) m.set_trace(&every_poll);
          tones::start_program();
          if (mode2) {
            pc::out(0x43, 0x34);
            pc::out(0x40, 0);
            pc::out(0x40, 0);
          }
          tones::calibrate_wait();
          m.idle(static_cast<pc::VTime>(ms) * 7'777'777);  // vary the phase
          if (masked) tones::mask_interrupts();
          tones::wait_ms(static_cast<std::uint16_t>(ms));
          tones::wait_ms(static_cast<std::uint16_t>(ms / 2));
          tones::unmask_interrupts();
          tones::wait_ms(static_cast<std::uint16_t>(ms / 3));
          ends[traced] = m.now();
          ticks[traced] = m.ticks();
        }
        EXPECT_EQ(ends[0], ends[1]) << cpu.name << " " << ms << (mode2 ? " mode 2" : "")
                                    << (masked ? " masked" : "");
        EXPECT_EQ(ticks[0], ticks[1]);
      }
    }
  }
}

TEST_F(ToneTest, FiguresOverTheTonePrimitives) {
  const pc::VTime start = machine_.now();
  tones::beep_pair(200, 100);
  EXPECT_NEAR(pc::to_ms(machine_.now() - start), 50, 0.1);
  auto s = pc::summarize(log_.events);
  EXPECT_EQ(s.gate_opens, 2u);
  EXPECT_EQ(s.gate_closes, 2u);
  EXPECT_EQ(s.control_words, 2u);

  tones::tone_pulse(1000, 10, 0);
  EXPECT_TRUE(machine_.speaker_level() || (machine_.in(0x61) & 3) == 3) << "left sounding";
  tones::tone_pulse(1000, 10, 1);
  EXPECT_EQ(machine_.in(0x61) & 3, 0);
}

}  // namespace
