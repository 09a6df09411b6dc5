// SPDX-License-Identifier: GPL-3.0-or-later
// The AsseMbler effects made of pulse trains: short passes of one divisor or an alternating
// pair, each held for a processor count-down, with or without a count-down of silence between.
#include "program/effects/assembler.h"
#include "program/tones/passes.h"

namespace effects {

using tones::AlternatingPair;
using tones::Shrinking;
using tones::Sweep;

namespace {

// Start values the routines never set: they would play whatever their divisor variables held
// on entry. Fixed here so that every run is the same.
//
// "Deadbird": two tones rising through the whole run without wrapping
// (A 99 Hz to 636 Hz, B 113 Hz to 2512 Hz).
constexpr std::uint16_t kDeadbirdA = 12000;
constexpr std::uint16_t kDeadbirdB = 10600;
// "Fart": two low tones (133 Hz and 99 Hz); on short pulses mostly their first half-wave.
constexpr std::uint16_t kFartA = 9000;
constexpr std::uint16_t kFartB = 12000;
// "Motors": two close low tones, 497 Hz and 459 Hz, that grumble against each other.
constexpr std::uint16_t kMotorsA = 2400;
constexpr std::uint16_t kMotorsB = 2600;
// "Echos" and "High": B's first-cycle start is where each later cycle starts it, A's last
// value less the step, so that every cycle sounds alike.
constexpr std::uint16_t kEchosFirstB = 2760;
constexpr std::uint16_t kHighFirstB = 180;

}  // namespace

void fx_arcade1() {
  for (int sweep = 0; sweep < 3; ++sweep) {
    tones::pit_mode_square();
    tones::pulses(Sweep{1000, 50}, 40, 65000);
    tones::spin_wait(60000);
    tones::spin_wait(1000);
  }
  for (int sweep = 0; sweep < 4; ++sweep) {
    tones::pit_mode_square();
    tones::pulses(Sweep{3500, -50}, 40, 65000);
    tones::spin_wait(64000);
    tones::spin_wait(1000);
  }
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

void fx_bees() {
  tones::mask_interrupts();
  tones::pit_mode_square();
  tones::pulses(AlternatingPair{{7000, -30}, {2527, -30}}, 400, 2500, 1000);
  // In the second and third cycles the two sequences run in step, 15 apart: the divisor
  // falls by 15 at every pass.
  for (int cycle = 0; cycle < 2; ++cycle) tones::pulses(Sweep{2000, -15}, 400, 2500, 1000);

  tones::pit_mode_square();
  for (const std::uint32_t passes : {300u, 1000u, 1000u}) {
    tones::pulses(AlternatingPair{{1000, 12}, {2544, 12}}, passes, 1500, 1000);
    tones::spin_wait(1000);
  }
  tones::unmask_interrupts();
}

void fx_bloop() {
  tones::pit_mode_square();
  Sweep divisors{7000, -1};
  for (int pass = 0; pass < 7000; ++pass) {
    tones::pass_start(divisors);
    tones::spin_wait(800);
    tones::spin_wait(800);
    tones::pass_end(divisors);
  }
  tones::speaker_gate_off();
}

void fx_deadbird() {
  tones::mask_interrupts();
  // One pair through all four phases; each phase has an even number of passes, so A opens
  // every phase. The gaps start afresh and shrink within each phase.
  AlternatingPair birds{{kDeadbirdA, -40}, {kDeadbirdB, -40}};
  tones::pulses_with_gaps(birds, 190, 4500, Shrinking{7000, 2});
  birds.set_step(-35);
  tones::pulses_with_gaps(birds, 150, 200, Shrinking{2000, 2});
  birds.set_step(-4);
  tones::pulses_with_gaps(birds, 150, 200, Shrinking{3500, 10});
  birds.set_step(-40);
  tones::pulses_with_gaps(birds, 170, 2900, Shrinking{4000, 2});
  tones::unmask_interrupts();
}

void fx_echos() {
  tones::mask_interrupts();
  std::uint16_t b = kEchosFirstB;
  for (int cycle = 0; cycle < 7; ++cycle) {
    tones::pit_mode_square();
    AlternatingPair echo{{7000, -80}, {b, -80}};
    tones::pulses(echo, 105, 20300);
    b = echo.a.value;
  }
  tones::unmask_interrupts();
}

void fx_fart() {
  tones::mask_interrupts();
  tones::pulses_with_gaps(AlternatingPair{{kFartA, 0}, {kFartB, 0}}, 70, 5000, Shrinking{1900, 15});
  tones::unmask_interrupts();
}

void fx_high() {
  tones::mask_interrupts();
  std::uint16_t b = kHighFirstB;
  for (int cycle = 0; cycle < 8; ++cycle) {
    tones::pit_mode_square();
    AlternatingPair high{{700, -40}, {b, -40}};
    tones::pulses(high, 25, 43000);
    b = high.a.value;
  }
  tones::unmask_interrupts();
}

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

}  // namespace effects
