// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's fast paths: loops of the demo's own shape run on the devices in one step
// instead of instruction by instruction.
//
// The rule they keep: a fast path gives the same edges, interrupts and clock, to the time
// unit, as the literal loop it stands for, run one instruction at a time. So each mirrors one
// exact sequence of the program (the timer-0 reading and the millisecond wait of
// src/program/tones/tone.cpp, the tick wait of raw.cpp, the glide passes of passes.h), with
// the costs the machine charges for each of its instructions, and each runs nothing (the
// caller then runs the loop for real) under a trace that sees every poll, with fast-forward
// off, or where an interrupt or a sync point would fall within what it would skip.
//
// The oracles that hold them to it run every path both ways and compare: in
// tests/program/tones, ToneWait.FastForwardedWaitEndsWhereTheLiteralLoopDoes,
// RawTickWait.FastForwardedWaitEndsWhereTheLiteralLoopDoes and
// RawPasses.GlidesRunOnTheDevicesMatchEveryPassRunForReal; and bench/emulation_speed's
// per-routine edge digests across a change.
#pragma once
#include <algorithm>
#include <cstdint>

#include "pc/machine.h"

namespace pc {

class FastPaths {
 public:
  // Repeats the last timer-0 reading iteration (latch, read, read) while its reading would
  // neither reach `stop` (when below 65536) nor wrap below the reading before it. Returns
  // the last reading repeated, or `previous` when none was. Only once the machine has watched
  // a whole clean iteration, or knows the loop's period from run_timer0_pass.
  static std::uint16_t skip_timer0_polls(Machine& m, std::uint16_t previous, std::uint32_t stop);

  // Repeats the last time-of-day service iteration while the tick count cannot change.
  static void skip_time_of_day_polls(Machine& m);

  // Runs up to `most` raw passes of a glide straight on the devices, as passes.h runs them:
  // the loop's test and the divisor into AX, its low byte out, a register move, its high byte
  // out, port 0x61 read, OR, written back with its gate and speaker bits already set, the
  // count of `on` into CX and its count-down, then the divisor source's `step` (divisors come
  // from `next_divisor`). Each divisor byte reaches the 8254 and port 0x61's read syncs counter
  // 2 at the virtual time the pass's own access would, without the bus. It stops short of the
  // next interrupt or sync point, which a pass run for real must meet, and runs none under a
  // trace or with the gate or speaker bit clear. Returns the number of passes run.
  template <class NextDivisor>
  static std::uint32_t run_raw_passes(Machine& m, std::uint32_t most, std::uint16_t on, Work step,
                                      NextDivisor&& next_divisor) {
    if (m.trace_ || !m.fast_forward_ || (m.system_latch_ & 3) != 3) return 0;
    const std::uint32_t iterations = on == 0 ? 65536u : on;
    if (iterations != m.spin_iterations_) m.price_spin(iterations);
    const VTime reg = m.cost(Work::register_op);
    const VTime low_at = m.cost(Work::pass_head) + m.out_cost_;
    const VTime high_at = low_at + reg + m.out_cost_;
    const VTime read_at = high_at + m.in_cost_;
    const VTime pass = read_at + reg + m.out_cost_ + reg + m.spin_cost_ + m.cost(step);
    if (m.next_event_ <= m.now_) return 0;
    // The last pass run, to the end of its step, must end before the event.
    const std::uint64_t fit = (m.next_event_ - 1 - m.now_) / pass;
    const auto passes = static_cast<std::uint32_t>(std::min<std::uint64_t>(most, fit));
    for (std::uint32_t i = 0; i < passes; ++i) {
      const std::uint16_t divisor = next_divisor();
      m.pit_.write(m.now_ + low_at, 2, static_cast<std::uint8_t>(divisor & 0xFF));
      m.pit_.write(m.now_ + high_at, 2, static_cast<std::uint8_t>(divisor >> 8));
      m.pit_.sync(2, m.now_ + read_at);
      m.now_ += pass;
    }
    if (passes > 0) m.poll_broken();
    return passes;
  }

  // Runs one pass of a timer-0 polling loop straight on the devices: the loop's step (when
  // `after_step`), then a reading as the demo takes it (its call and own instructions, the
  // latch command, a call and the low byte, a call and the high byte, the flags restored),
  // each access at the time it would come. The machine then knows the
  // loop's period (a pass with its step) from the first reading on, for skip_timer0_polls. An
  // interrupt that waits for interrupts to be enabled waits through it, as through the real
  // pass, which restores the flag as it was. Runs nothing and returns false under a trace,
  // without fast-forward, with counter 0 reading another way, or when an interrupt or sync
  // point would fall within the pass: the caller then runs it instruction by instruction.
  static bool run_timer0_pass(Machine& m, bool after_step, std::uint16_t& reading) {
    if (m.trace_ || !m.fast_forward_ || !m.pit_.reads_latched_count(0)) return false;
    const VTime call = m.cost(Work::call);
    const VTime step = m.cost(Work::wait_step);
    const VTime to_latch = call + m.cost(Work::timer_reading) + m.out_cost_;
    const VTime latch_at = m.now_ + (after_step ? step : 0) + to_latch;
    const VTime read_at = latch_at + 2 * (call + m.in_cost_);
    if (read_at >= m.next_event_) return false;
    m.poll_.period = step + to_latch + 2 * (call + m.in_cost_);
    m.poll_.last = latch_at;
    m.poll_.step = Machine::Poll::Step::high_read;
    reading = static_cast<std::uint16_t>(~m.pit_.latch_and_read(0, latch_at, read_at));
    m.now_ = read_at;
    return true;
  }
};

}  // namespace pc
