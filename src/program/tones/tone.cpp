// SPDX-License-Identifier: GPL-3.0-or-later
// The tone and delay primitives: tone_on, tone_off, the timer reading and wait_ms, each
// charging its call and its own instructions where it starts (docs/timing.md).
#include "program/tones/tone.h"

#include "pc/platform.h"
#include "program/tones/ports.h"

namespace tones {

namespace {

constexpr std::uint32_t kTimerHz = 1193181;  // 0x1234DD
constexpr std::uint32_t kCountsByTwo = 2386;
constexpr std::uint32_t kCountsByOne = 1193;

// The pause between latching and reading is a call of an empty routine.
void pause() { pc::execute(pc::Work::call); }

// A pass of a wait's loop, its step and a reading: on the devices in one step where the
// machine can run it there, else instruction by instruction.
std::uint16_t wait_pass() {
  std::uint16_t reading = 0;
  if (pc::run_timer0_pass(true, reading)) return reading;
  pc::execute(pc::Work::wait_step);
  return read_timer0();
}

}  // namespace

constinit thread_local std::int16_t fx_i = 0;
constinit thread_local std::int16_t fx_j = 0;
constinit thread_local std::uint32_t counts_per_ms = kCountsByTwo;

void start_program() {
  fx_i = 0;
  fx_j = 0;
  counts_per_ms = kCountsByTwo;
}

// Its own instructions are charged once its path is known, after its read of port 0x61.
void tone_on(std::uint16_t freq) {
  pc::mark("tone_on", freq);
  if (freq < 19) {
    pc::execute(pc::Work::call, pc::Work::argument, pc::Work::tone_on_ignored);
    return;
  }
  pc::execute(pc::Work::call, pc::Work::argument, pc::Work::long_divide);
  const auto divisor = static_cast<std::uint16_t>(kTimerHz / freq);
  const std::uint8_t value = pc::in(port::system);
  const bool silent = (value & port::speaker_bits) == 0;
  pc::execute(silent ? pc::Work::tone_on_start : pc::Work::tone_on_retune);
  if (silent) {
    pc::out(port::system, static_cast<std::uint8_t>(value | port::speaker_bits));
    pc::out(port::control, port::square_wave_counter2);
  }
  pc::out(port::counter2, static_cast<std::uint8_t>(divisor & 0xFF));
  pc::out(port::counter2, static_cast<std::uint8_t>(divisor >> 8));
}

void tone_off() {
  pc::execute(pc::Work::call, pc::Work::tone_off);
  const std::uint8_t value = pc::in(port::system);
  pc::out(port::system, static_cast<std::uint8_t>(value & ~port::speaker_bits));
}

// pc::FastPaths::run_timer0_pass mirrors this reading and the loop step of wait_pass, access
// for access and cost for cost (pc/fast_paths.h): a change here is a change there.
std::uint16_t read_timer0() {
  pc::execute(pc::Work::call, pc::Work::timer_reading);
  const bool enabled = pc::save_and_disable_interrupts();
  pc::out(port::control, port::latch_counter0);
  pause();
  const std::uint8_t low = pc::in(port::counter0);
  pause();
  const std::uint8_t high = pc::in(port::counter0);
  pc::restore_interrupts(enabled);
  return static_cast<std::uint16_t>(~(low | (high << 8)));
}

void calibrate_wait() {
  pc::execute(pc::Work::call);
  for (int reading = 0; reading < 100; ++reading) {
    if ((read_timer0() & 1) == 0) {
      counts_per_ms = kCountsByOne;
      return;
    }
  }
}

void wait_ms(std::uint16_t ms) {
  pc::mark("wait_ms", ms);
  pc::execute(pc::Work::call, pc::Work::argument, pc::Work::wait_entry);
  std::uint16_t previous = 0;
  const bool on_devices = pc::run_timer0_pass(false, previous);
  if (!on_devices) previous = read_timer0();
  std::uint32_t stop = previous + std::uint32_t{ms} * counts_per_ms;
  // Every pass of the loop below is the same: where the machine ran the first reading on its
  // devices, it knows their period already and may repeat them from here on (a reading run
  // for real only shows the time since whatever latched before it).
  if (on_devices) previous = pc::skip_timer0_polls(previous, stop);
  for (;;) {
    const std::uint16_t reading = wait_pass();
    if (stop <= 0xFFFF && reading >= stop) return;
    if (reading < previous) {
      if (stop < 0x10000) return;
      stop -= 0x10000;
    }
    // Until a reading reaches the stop value or wraps, every further pass of this loop is the
    // same: the machine may run those passes in one step.
    previous = pc::skip_timer0_polls(reading, stop);
  }
}

void beep_pair(std::uint16_t f1, std::uint16_t f2) {
  pc::execute(pc::Work::call, pc::Work::argument, pc::Work::argument);
  tone_on(f1);
  wait_ms(25);
  tone_off();
  tone_on(f2);
  wait_ms(25);
  tone_off();
}

void tone_pulse(std::uint16_t freq, std::uint16_t ms, std::int16_t off_flag) {
  pc::execute(pc::Work::call, pc::Work::argument, pc::Work::argument, pc::Work::argument);
  tone_on(freq);
  wait_ms(ms);
  if (off_flag != 0) tone_off();
}

void bell() {
  pc::execute(pc::Work::call);
  pc::console_write("\a");
}

}  // namespace tones
