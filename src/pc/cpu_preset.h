// SPDX-License-Identifier: GPL-3.0-or-later
// How fast each emulated processor runs the demo: its clocks and buses, and from them the
// time of each port access, count-down and instruction sequence (docs/timing.md).
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "pc/vtime.h"

namespace pc {

// The instruction sequences the CPU runs besides port accesses and count-downs, charged by
// the code that runs them; instruction_clocks.cpp lists each one.
enum class Work : std::uint8_t {
  call,             // far call of a routine, its frame and its far return
  argument,         // one word argument put in AX, pushed, and popped after the return
  register_op,      // one register instruction: a move, OR or AND of a register or immediate
  interrupt_flag,   // cli or sti
  pass_head,        // a raw pass's loop test and its divisor into AX
  sweep_step,       // a sweep's divisor stepped and the pass counted
  pair_step,        // an alternating pair's divisor stepped, the other one's turn, the pass counted
  gap_step,         // a running off count stepped and loaded into CX
  tone_on_ignored,  // tone_on's own instructions for a frequency below 19
  tone_on_retune,   // ... retuning a sounding tone
  tone_on_start,    // ... starting a tone from silence
  long_divide,      // tone_on's 32-by-16-bit division through the C run time
  tone_off,         // tone_off's own instructions
  timer_reading,    // read_timer0's own instructions (its two pauses are calls)
  wait_entry,       // wait_ms's own instructions but its loop: registers, the stop value
  wait_step,        // a further pass of wait_ms's loop besides its reading
  tick_entry,       // tick_wait's target worked out from its first reading
  tick_step,        // a further pass of tick_wait's loop besides its BIOS call
  zero_wait_step,   // a pass of an effect loop paced by zero-length waits: its step and test
  bios_service,     // int nn into a BIOS service, its dispatch and iret (an estimate)
  irq_handler,      // the BIOS timer or keyboard interrupt handler with its EOI (an estimate)
};
inline constexpr int kWorkKinds = 21;

// The processor generations, whose instruction clocks differ.
enum class Family : std::uint8_t { i386, i486, pentium };

// One kind of PC: its processor, its buses, and where the 8254 and port 0x61 sit (the 8-bit
// ISA bus on every preset).
struct CpuPreset {
  std::string_view name;
  std::string_view summary;
  Family family;
  std::uint64_t hz;           // the processor's clock
  std::uint64_t bus_hz;       // its own bus: a cycle without wait states takes two of its clocks
  std::uint64_t isa_hz;       // the ISA bus clock
  std::uint64_t pci_hz;       // the PCI bus between the processor and the ISA bridge, 0: none
  std::uint32_t wait_clocks;  // added per memory cycle and per jump's refetch (no cache)

  static constexpr std::uint64_t kCycles64 = (UINT64_MAX / 2) / kUnitsPerSecond;

  // Virtual time of n processor clocks, rounded to the nearest unit.
  VTime cycles(std::uint64_t n) const { return clocks_at(hz, n); }
  // An IN or OUT of a byte at an 8-bit ISA port, from the instruction's start to its end.
  VTime port_in() const;
  VTime port_out() const;
  // A count-down of `iterations` (1 to 65536) dec/jnz passes, the last one falling through.
  VTime spin(std::uint32_t iterations) const;
  VTime work(Work w) const { return cycles(work_clocks(w)); }
  std::uint32_t work_clocks(Work w) const;
  // A count-down's pass (dec cx, jnz back) and its last one (jnz falling through).
  std::uint32_t count_down_pass_clocks() const;
  std::uint32_t count_down_last_clocks() const;
  static constexpr std::uint64_t count_down_clocks(std::uint32_t iterations, std::uint64_t pass,
                                                   std::uint64_t last) {
    return (iterations - std::uint64_t{1}) * pass + last;
  }

  static VTime clocks_at(std::uint64_t clock_hz, std::uint64_t n) {
    // Count-downs and work items fit 64-bit arithmetic; only very long spans need 128 bits.
    if (n <= kCycles64) return (n * kUnitsPerSecond + clock_hz / 2) / clock_hz;
    return static_cast<VTime>((static_cast<unsigned __int128>(n) * kUnitsPerSecond + clock_hz / 2) /
                              clock_hz);
  }

 private:
  VTime port_access(std::uint32_t instruction_clocks) const;
};

std::span<const CpuPreset> cpu_presets();
const CpuPreset& default_cpu();
// nullptr when no preset has this name.
const CpuPreset* find_cpu(std::string_view name);

}  // namespace pc
