#pragma once
#include <cstdint>

#include "pc/platform.h"

// Direct timer and gate access for the processor-timed effects. Each is a fixed, stateless
// sequence of port accesses or a bare count-down that the effects perform in line: they cost
// their port accesses and count-downs and nothing else.
namespace tones {

namespace raw_port {
inline constexpr std::uint16_t counter2 = 0x42;
inline constexpr std::uint16_t control = 0x43;
inline constexpr std::uint16_t system = 0x61;  // bit 0 gates counter 2, bit 1 feeds the speaker
}  // namespace raw_port

// Counter 2, low byte then high byte, mode 3 (square wave), binary. Written regardless of the
// gate: the counter stops until the next divisor is complete.
inline void pit_mode_square() { pc::out(raw_port::control, 0xB6); }

// Both bytes, low first, so the counter's byte sequence stays in step. 0 counts as 65536.
inline void pit_load_divisor(std::uint16_t divisor) {
  pc::out(raw_port::counter2, static_cast<std::uint8_t>(divisor & 0xFF));
  pc::out(raw_port::counter2, static_cast<std::uint8_t>(divisor >> 8));
}

// Bits 2-7 of port 0x61 are written back as read.
inline void speaker_gate_on() {
  const std::uint8_t port = pc::in(raw_port::system);
  pc::out(raw_port::system, static_cast<std::uint8_t>(port | 0x03));
}
inline void speaker_gate_off() {
  const std::uint8_t port = pc::in(raw_port::system);
  pc::out(raw_port::system, static_cast<std::uint8_t>(port & 0xFC));
}

// dec/jnz from `count`: 1 is the shortest wait, 0 the longest (65536 iterations).
inline void spin_wait(std::uint16_t count) { pc::spin(count); }

// Ends when the low 8 bits of the BIOS tick count reach those of the first reading plus
// `ticks`: at the ticks-th tick from now, however close the first one is.
void tick_wait(std::uint8_t ticks);

inline void mask_interrupts() { pc::disable_interrupts(); }
// Enables unconditionally; nothing saved is restored.
inline void unmask_interrupts() { pc::enable_interrupts(); }

}  // namespace tones
