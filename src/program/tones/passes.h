// SPDX-License-Identifier: GPL-3.0-or-later
// The passes, pulses and glides the processor-timed effects are written in.
#pragma once
#include <cstdint>
#include <type_traits>

#include "program/tones/raw.h"

// The units the processor-timed effects are written in. A raw pass loads a divisor, opens
// the gate and holds it for the on count; a pulsed pass closes the gate after it; a glide is a
// run of raw passes under one control word, the gate held open and closed after the last.
// Divisor sources (Sweep, AlternatingPair) and off-count sources (Sweep, Shrinking) all hand
// out their next value with next().
//
// Each run of passes is a C loop around the passes' instructions: the pass count in SI, the
// divisor in DI, anything else in the frame. A pass starts with the loop's test and the divisor
// into AX and ends with the divisor source's step and the pass counted (docs/timing.md).
namespace tones {

// A 16-bit value stepped with wrap-around right after each use.
struct Sweep {
  // add di,STEP / inc si
  static constexpr pc::Work kStep = pc::Work::sweep_step;
  std::uint16_t value;
  std::int16_t step;
  std::uint16_t next() {
    const std::uint16_t used = value;
    value = static_cast<std::uint16_t>(value + step);
    return used;
  }
};

// A running spin count lowered with wrap-around right before each use.
struct Shrinking {
  std::uint16_t value;
  std::uint16_t by;
  std::uint16_t next() { return value = static_cast<std::uint16_t>(value - by); }
};

// Two sweeps interleaved: A at passes 1, 3, 5, ..., B at passes 2, 4, 6, ... of a run. Each
// steps only at its own uses, so a pair carried into a later phase goes on from there.
struct AlternatingPair {
  // add di,STEP / then the other one's turn: mov ax,[bp-2] / mov [bp-2],di / mov di,ax / inc si
  static constexpr pc::Work kStep = pc::Work::pair_step;
  Sweep a;
  Sweep b;
  bool b_next = false;
  std::uint16_t next() {
    Sweep& turn = b_next ? b : a;
    b_next = !b_next;
    return turn.next();
  }
  void set_step(std::int16_t step) { a.step = b.step = step; }
};

// A pass up to its count-down: cmp si,PASSES / jb next / next: mov ax,di / the divisor out /
// the gate on.
template <class Divisors>
void pass_start(Divisors& divisors) {
  pc::execute(pc::Work::pass_head);
  pit_load_divisor(divisors.next());
  speaker_gate_on();
}

template <class Divisors>
void pass_end(Divisors&) {
  pc::execute(std::remove_cvref_t<Divisors>::kStep);
}

// Raw passes with the gate left open; opening it again at each pass changes nothing audible.
// pc::FastPaths::run_raw_passes mirrors these passes, instruction for instruction
// (pc/fast_paths.h): a change to either is a change to both.
template <class Divisors>
void glide_passes(Divisors&& divisors, std::uint32_t passes, std::uint16_t on) {
  for (std::uint32_t pass = 0; pass < passes;) {
    pass_start(divisors);
    spin_wait(on);
    pass_end(divisors);
    ++pass;
    // With the gate open the passes that follow only load divisors and count down: the
    // machine may run them on its devices directly, up to its next interrupt or sync point.
    pass += pc::run_raw_passes(passes - pass, on, std::remove_cvref_t<Divisors>::kStep,
                               [&divisors] { return divisors.next(); });
  }
}

template <class Divisors>
void glide(Divisors&& divisors, std::uint32_t passes, std::uint16_t on) {
  pit_mode_square();
  glide_passes(divisors, passes, on);
  speaker_gate_off();
}

// Pulsed passes without an off count: the gate is closed only for the few port accesses until
// the next pass opens it again.
template <class Divisors>
void pulses(Divisors&& divisors, std::uint32_t passes, std::uint16_t on) {
  for (std::uint32_t pass = 0; pass < passes; ++pass) {
    pass_start(divisors);
    spin_wait(on);
    speaker_gate_off();
    pass_end(divisors);
  }
}

template <class Divisors>
void pulses(Divisors&& divisors, std::uint32_t passes, std::uint16_t on, std::uint16_t off) {
  for (std::uint32_t pass = 0; pass < passes; ++pass) {
    pass_start(divisors);
    spin_wait(on);
    speaker_gate_off();
    spin_wait(off);
    pass_end(divisors);
  }
}

// Pulsed passes whose off counts come from a running count that the effect keeps stepping,
// in the frame: sub word [bp-4],BY / mov cx,[bp-4] (or the other way round for a sweep).
template <class Divisors, class Gaps>
void pulses_with_gaps(Divisors&& divisors, std::uint32_t passes, std::uint16_t on, Gaps&& gaps) {
  for (std::uint32_t pass = 0; pass < passes; ++pass) {
    pass_start(divisors);
    spin_wait(on);
    speaker_gate_off();
    pc::execute(pc::Work::gap_step);
    pc::spin(gaps.next());
    pass_end(divisors);
  }
}

}  // namespace tones
