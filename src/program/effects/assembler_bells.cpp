// SPDX-License-Identifier: GPL-3.0-or-later
// The AsseMbler effects that ring a bell: Ringing's two tones a BIOS clock tick each, and
// Beep3's console bell.
#include "program/effects/assembler.h"
#include "program/tones/raw.h"
#include "program/tones/tone.h"

namespace effects {

namespace {

// One tone step of the bell, a tick long. The control word before the divisor restarts the
// square wave at every step.
// In line: mov al,0B6h / out 43h,al / mov ax,DIVISOR / out 42h,al / ...
void ring_step(std::uint16_t divisor) {
  tones::pit_mode_square();
  pc::execute(pc::Work::register_op);
  tones::pit_load_divisor(divisor);
  tones::speaker_gate_on();
  tones::tick_wait(1);
}

}  // namespace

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

void fx_beep3() { tones::bell(); }

}  // namespace effects
