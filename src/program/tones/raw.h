// SPDX-License-Identifier: GPL-3.0-or-later
// Direct timer and gate access: control words, divisors, the gate, count-downs, clock ticks.
#pragma once
#include <cstdint>

#include "pc/platform.h"
#include "program/tones/ports.h"

// Direct timer and gate access for the processor-timed effects. Each is a fixed, stateless
// sequence that the effects perform in line: its port accesses, the register instructions
// between them and the count-downs, each charged where it stands (docs/timing.md).
namespace tones {

// Counter 2, low byte then high byte, mode 3 (square wave), binary. Written regardless of the
// gate: the counter stops until the next divisor is complete.
//   mov al,0B6h / out 43h,al
inline void pit_mode_square() {
  pc::execute(pc::Work::register_op);
  pc::out(port::control, port::square_wave_counter2);
}

// Both bytes, low first, so the counter's byte sequence stays in step. 0 counts as 65536.
// The divisor is in AX already:
//   out 42h,al / mov al,ah / out 42h,al
inline void pit_load_divisor(std::uint16_t divisor) {
  pc::out(port::counter2, static_cast<std::uint8_t>(divisor & 0xFF));
  pc::execute(pc::Work::register_op);
  pc::out(port::counter2, static_cast<std::uint8_t>(divisor >> 8));
}

// Bits 2-7 of port 0x61 are written back as read.
//   in al,61h / or al,3 / out 61h,al      and      in al,61h / and al,0FCh / out 61h,al
inline void speaker_gate_on() {
  const std::uint8_t value = pc::in(port::system);
  pc::execute(pc::Work::register_op);
  pc::out(port::system, static_cast<std::uint8_t>(value | port::speaker_bits));
}
inline void speaker_gate_off() {
  const std::uint8_t value = pc::in(port::system);
  pc::execute(pc::Work::register_op);
  pc::out(port::system, static_cast<std::uint8_t>(value & ~port::speaker_bits));
}

// dec/jnz from `count`: 1 is the shortest wait, 0 the longest (65536 iterations).
//   mov cx,COUNT / wait: dec cx / jnz wait
inline void spin_wait(std::uint16_t count) {
  pc::execute(pc::Work::register_op);
  pc::spin(count);
}

// Ends when the low 8 bits of the BIOS tick count reach those of the first reading plus
// `ticks`: at the ticks-th tick from now, however close the first one is.
void tick_wait(std::uint8_t ticks);

// cli and sti. Enabling is unconditional; nothing saved is restored.
inline void mask_interrupts() {
  pc::execute(pc::Work::interrupt_flag);
  pc::disable_interrupts();
}
inline void unmask_interrupts() {
  pc::execute(pc::Work::interrupt_flag);
  pc::enable_interrupts();
}

}  // namespace tones
