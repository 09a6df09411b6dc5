// SPDX-License-Identifier: GPL-3.0-or-later
// How fast each emulated processor runs the demo: the cost of its instructions, port
// accesses, calls and BIOS services, per preset.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "pc/vtime.h"

namespace pc {

// Work the CPU does besides port accesses and count-downs, charged by the code that does it.
enum class Work : std::uint8_t {
  call,          // far call, frame set-up and return of a small routine
  long_divide,   // 32-by-16-bit division of the C run time (tone_on's divisor)
  loop_step,     // one compare-and-branch step of a C loop (polling loops)
  flags_guard,   // pushf/cli ... popf around a timer reading
  bios_service,  // int nn into a BIOS service, its dispatch and iret
  irq_handler,   // the BIOS timer or keyboard interrupt handler with its EOI
};
inline constexpr int kWorkKinds = 6;

// How fast one kind of PC runs the demo. Cycle counts are per instruction sequence from the
// processor's own instruction timing tables; port accesses are bound by the 8 MHz ISA bus.
struct CpuPreset {
  std::string_view name;
  std::string_view summary;
  std::uint64_t hz;
  std::uint32_t spin_iteration_cycles;  // dec cx / jnz taken
  std::uint32_t port_access_ns;         // in/out instruction plus its ISA bus cycle
  std::uint32_t work_cycles[kWorkKinds];

  static constexpr std::uint64_t kCycles64 = (UINT64_MAX / 2) / kUnitsPerSecond;

  // Virtual time of n cycles, rounded to the nearest unit.
  VTime cycles(std::uint64_t n) const {
    // Count-downs and work items fit 64-bit arithmetic; only very long spans need 128 bits.
    if (n <= kCycles64) return (n * kUnitsPerSecond + hz / 2) / hz;
    return static_cast<VTime>((static_cast<unsigned __int128>(n) * kUnitsPerSecond + hz / 2) / hz);
  }
  VTime port_access() const { return from_ns(port_access_ns); }
  VTime work(Work w) const { return cycles(work_cycles[static_cast<int>(w)]); }
  VTime spin(std::uint32_t iterations) const {
    return cycles(std::uint64_t{iterations} * spin_iteration_cycles);
  }
};

std::span<const CpuPreset> cpu_presets();
const CpuPreset& default_cpu();
// nullptr when no preset has this name.
const CpuPreset* find_cpu(std::string_view name);

}  // namespace pc
