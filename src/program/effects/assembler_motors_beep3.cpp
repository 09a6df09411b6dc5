// SPDX-License-Identifier: GPL-3.0-or-later
#include "pc/platform.h"
#include "program/effects/assembler.h"
#include "program/tones/passes.h"
#include "program/tones/tone.h"

namespace effects {

using tones::AlternatingPair;
using tones::Shrinking;
using tones::Sweep;

namespace {

// "Motors" start values, which the routine never sets (it would play whatever its divisor
// variables held on entry): two close low tones, 497 Hz and 459 Hz, that grumble against each
// other. Fixed so that every run is the same.
constexpr std::uint16_t kMotorsA = 2400;
constexpr std::uint16_t kMotorsB = 2600;

// One tone step of the bell, a tick long. The control word before the divisor restarts the
// square wave at every step.
void ring_step(std::uint16_t divisor) {
  tones::pit_mode_square();
  tones::pit_load_divisor(divisor);
  tones::speaker_gate_on();
  tones::tick_wait(1);
}

}  // namespace

void fx_motors() {
  tones::mask_interrupts();
  // The pair carries over; phase 1 has an even number of passes, so A opens phase 2 too.
  AlternatingPair motor{{kMotorsA, 0}, {kMotorsB, 0}};
  // The gap is lowered before each wait, through 0 (65536 iterations) and on, wrapped.
  tones::pulses_with_gaps(motor, 70, 21000, Shrinking{5000, 100});
  // Here it is lowered after each wait.
  tones::pulses_with_gaps(motor, 500, 21000, Sweep{3000, -5});
  tones::unmask_interrupts();
}

void fx_pulse() {
  tones::mask_interrupts();
  for (int round = 0; round < 6; ++round) {
    for (int n = 0; n < 60; ++n) tones::glide(Sweep{50, 1}, 450, 40);
    for (int n = 0; n < 60; ++n) tones::glide(Sweep{200, 1}, 350, 40);
    for (int n = 0; n < 40; ++n) tones::glide(Sweep{210, 1}, 400, 40);
  }
  tones::unmask_interrupts();
}

void fx_ringing() {
  tones::mask_interrupts();
  for (int ring = 0; ring < 3; ++ring) {
    for (int n = 0; n < 12; ++n) {
      ring_step(2000);
      ring_step(1600);
    }
    tones::speaker_gate_off();
    tones::tick_wait(30);
  }
  tones::unmask_interrupts();
}

void fx_siren() {
  tones::mask_interrupts();
  // One glide throughout: the gate opens at the first pass and closes after the last.
  tones::pit_mode_square();
  for (int cycle = 0; cycle < 20; ++cycle) {
    tones::glide_passes(Sweep{500, 1}, 3500, 12);
    // Back up in pitch twice as fast.
    tones::glide_passes(Sweep{4000, -1}, 3500, 6);
  }
  tones::speaker_gate_off();
  tones::unmask_interrupts();
}

void fx_wars() {
  tones::mask_interrupts();
  tones::glide(AlternatingPair{{1, 10}, {63870, 10}}, 6000, 470);
  for (int n = 0; n < 16; ++n) tones::glide(Sweep{1, 1}, 500, 190);
  tones::glide(Sweep{1, 1}, 1900, 190);
  tones::glide(Sweep{1, 1}, 1800, 190);
  tones::glide(Sweep{1, 1}, 1400, 80);
  tones::glide(Sweep{1, 1}, 1800, 100);
  tones::glide(AlternatingPair{{41000, -130}, {50000, -130}}, 6000, 300);
  tones::glide(AlternatingPair{{1, -50}, {300, -50}}, 6000, 870);
  tones::unmask_interrupts();
}

void fx_bomb() {
  // The whistle is timed in milliseconds; interrupts stay enabled throughout.
  for (std::int16_t freq = 3400; freq > 700; freq = static_cast<std::int16_t>(freq - 5)) {
    tones::tone_on(static_cast<std::uint16_t>(freq));
    tones::wait_ms(5);
  }
  tones::tone_off();
  tones::glide(Sweep{1, 1}, 1700, 220);
  tones::glide(Sweep{1, 1}, 1700, 180);
  tones::glide(Sweep{100, 1}, 4000, 430);
}

void fx_arcade2() {
  tones::mask_interrupts();
  for (int sweep = 0; sweep < 4; ++sweep) {
    tones::pit_mode_square();
    tones::pulses(Sweep{100, 50}, 40, 50000);
  }
  // Up in pitch past divisor 0 (65536) into the wrapped drone around 18 Hz.
  for (int sweep = 0; sweep < 4; ++sweep) {
    tones::pit_mode_square();
    tones::pulses(Sweep{1000, -50}, 35, 25000, 800);
    tones::spin_wait(800);
  }
  tones::unmask_interrupts();
}

void fx_bloop() {
  tones::pit_mode_square();
  Sweep divisors{7000, -1};
  for (int pass = 0; pass < 7000; ++pass) {
    tones::raw_pass(divisors.next(), 800);
    tones::spin_wait(800);
  }
  tones::speaker_gate_off();
}

// The bell goes to standard output like any character; the console rings it (the BIOS's
// beep), a redirected output only keeps the byte.
void fx_beep3() {
  pc::execute(pc::Work::call);
  pc::console_write("\a");
}

}  // namespace effects
