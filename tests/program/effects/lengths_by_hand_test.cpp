// SPDX-License-Identifier: GPL-3.0-or-later
// Effects whose lengths follow from docs/timing.md by arithmetic a reader can redo: so many
// port accesses at the bus's time, count-down passes and the instructions around them, on
// each preset, against the length the machine gives the routine.
#include <gtest/gtest.h>

#include <string>

#include "pc/machine.h"
#include "pc/platform.h"
#include "program/effects/names.h"
#include "program/shell/program.h"

namespace {

// docs/timing.md's figures: the processor's clock, the time of an IN and an OUT, and the
// clocks of each sequence on the preset.
struct Costs {
  const char* cpu;
  double mhz, in_ns, out_ns;
  double reg, interrupt_flag;  // a register instruction; cli or sti
  double pass_head, sweep_step, pair_step;
  double count_pass, count_last;  // dec cx / jnz, and the last one falling through
  double call, argument, tone_on_start, tone_on_retune, long_divide, tone_off;
  double timer_reading, wait_entry, wait_step, zero_wait_step, irq_handler;
};

constexpr Costs kCosts[] = {
    {"386sx-16", 16, 1500, 1375, 2, 3, 14, 4, 14, 11, 5, 53, 10, 41, 40, 153, 6, 60, 149, 46, 26, 320},
    {"486dx-33", 33.333333, 1200, 1260, 1, 5, 5, 2, 5, 4, 2, 37, 6, 17, 16, 106, 2, 43, 92, 15, 9, 220},
    {"486dx2-66", 66.666667, 990, 1020, 1, 5, 5, 2, 5, 4, 2, 37, 6, 17, 16, 106, 2, 43, 92, 15, 9, 220},
    {"pentium-100", 100, 1000, 1050, 1, 7, 2, 1, 3, 1, 5, 11, 3, 11, 9, 74, 2, 33, 33, 8, 6, 160},
};

// A length in nanoseconds, counted as accesses and clocks.
struct Tally {
  const Costs& c;
  double ns = 0;
  void clocks(double n) { ns += n * 1000 / c.mhz; }
  void ins(double n) { ns += n * c.in_ns; }
  void outs(double n) { ns += n * c.out_ns; }
  void count_down(double passes, std::uint32_t on) {
    clocks(passes * (c.reg + (on - 1) * c.count_pass + c.count_last));
  }
  // mov al,0B6h / out 43h,al, the passes, in al,61h / and al,0FCh / out 61h,al. A pass: its
  // head, out, mov al,ah, out, in, or al,3, out, mov cx,ON, the count-down, the source's step.
  void glide(double passes, std::uint32_t on, double step) {
    clocks(c.reg);
    outs(1);
    passes_of_a_glide(passes, on, step);
    ins(1);
    clocks(c.reg);
    outs(1);
  }
  void passes_of_a_glide(double passes, std::uint32_t on, double step) {
    outs(3 * passes);
    ins(passes);
    clocks(passes * (c.pass_head + 2 * c.reg + step));
    count_down(passes, on);
  }
};

double length_ns(effects::Routine routine, const pc::CpuPreset& cpu, std::uint32_t& ticks) {
  pc::Machine machine(cpu);
  pc::Bind bind(machine);
  shell::start_up();
  const pc::VTime start = machine.now();
  const std::uint32_t ticks_before = machine.ticks();
  routine();
  ticks = machine.ticks() - ticks_before;
  return pc::to_ms(machine.now() - start) * 1e6;
}

// DownUp: two glides of 5,000 passes at 400. Siren: one control word, twenty times 3,500 passes
// at 12 and 3,500 at 6, one gate closing. Pulse: six rounds of 60 glides of 450 passes, 60 of
// 350 and 40 of 400, all at 40. Wars: three alternating pairs of 6,000 passes (470, 300, 870)
// and twenty sweeps (16 of 500 at 190, then 1900, 1800 at 190, 1400 at 80, 1800 at 100). Each
// masks interrupts around it; a tick meanwhile waits to be served at the end.
TEST(LengthsByHand, GlidesAreTheirAccessesCountDownsAndLoops) {
  const struct {
    const char* name;
    void (*count)(Tally&);
  } effects[] = {
      {"DownUp", [](Tally& t) { t.glide(2 * 5000, 400, t.c.sweep_step); }},
      {"Siren",
       [](Tally& t) {
         t.clocks(t.c.reg);
         t.outs(1);
         t.passes_of_a_glide(20 * 3500, 12, t.c.sweep_step);
         t.passes_of_a_glide(20 * 3500, 6, t.c.sweep_step);
         t.ins(1);
         t.clocks(t.c.reg);
         t.outs(1);
       }},
      {"Pulse",
       [](Tally& t) {
         for (int round = 0; round < 6; ++round) {
           for (int n = 0; n < 60; ++n) t.glide(450, 40, t.c.sweep_step);
           for (int n = 0; n < 60; ++n) t.glide(350, 40, t.c.sweep_step);
           for (int n = 0; n < 40; ++n) t.glide(400, 40, t.c.sweep_step);
         }
       }},
      {"Wars",
       [](Tally& t) {
         t.glide(6000, 470, t.c.pair_step);
         for (int n = 0; n < 16; ++n) t.glide(500, 190, t.c.sweep_step);
         t.glide(1900, 190, t.c.sweep_step);
         t.glide(1800, 190, t.c.sweep_step);
         t.glide(1400, 80, t.c.sweep_step);
         t.glide(1800, 100, t.c.sweep_step);
         t.glide(6000, 300, t.c.pair_step);
         t.glide(6000, 870, t.c.pair_step);
       }},
  };
  for (const Costs& c : kCosts) {
    for (const auto& e : effects) {
      Tally t{c};
      t.clocks(2 * c.interrupt_flag);
      e.count(t);
      std::uint32_t ticks = 0;
      const double measured = length_ns(effects::find_item(e.name)->routine, *pc::find_cpu(c.cpu), ticks);
      EXPECT_LE(ticks, 1u) << "masked: the clock stands";
      t.clocks(ticks * c.irq_handler);
      EXPECT_NEAR(measured / t.ns, 1.0, 1e-4)
          << c.cpu << " " << e.name << ": " << measured / 1e6 << " ms against " << t.ns / 1e6;
    }
  }
}

// Formats: fifteen runs of 520 passes of tone_on(f), tone_on(800) and wait_ms(0), then
// tone_off. A run's first tone starts from silence, every other retunes. A wait of no length
// takes a reading, one pass of its loop and a second reading; a reading is read_timer0's call
// and instructions, the latch command, and two pauses (calls of an empty routine) each with a
// read. Interrupts stay enabled, so every tick costs its handler.
TEST(LengthsByHand, ZeroWaitsAreTheirCalls) {
  for (const Costs& c : kCosts) {
    Tally t{c};
    const double runs = 15, passes = 520;
    const double tones = runs * passes * 2, starts = runs;
    t.clocks(tones * (c.call + c.argument + c.long_divide));
    t.clocks(starts * c.tone_on_start + (tones - starts) * c.tone_on_retune);
    t.ins(tones);
    t.outs(starts * 4 + (tones - starts) * 2);
    const double waits = runs * passes, readings = 2 * waits;
    t.clocks(waits * (c.call + c.argument + c.wait_entry + c.wait_step));
    t.clocks(readings * (3 * c.call + c.timer_reading));
    t.outs(readings);
    t.ins(2 * readings);
    t.clocks(waits * c.zero_wait_step);
    t.clocks(runs * (c.call + c.tone_off));
    t.ins(runs);
    t.outs(runs);
    std::uint32_t ticks = 0;
    const double measured = length_ns(effects::find_item("Formats")->routine, *pc::find_cpu(c.cpu), ticks);
    t.clocks(ticks * c.irq_handler);
    EXPECT_NEAR(measured / t.ns, 1.0, 1e-4)
        << c.cpu << ": " << measured / 1e6 << " ms against " << t.ns / 1e6;
  }
}

}  // namespace
