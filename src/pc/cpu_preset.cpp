// SPDX-License-Identifier: GPL-3.0-or-later
#include "pc/cpu_preset.h"

#include <array>

namespace pc {

namespace {

// work_cycles: call, long_divide, loop_step, flags_guard, bios_service, irq_handler.
constexpr std::array kPresets{
    // Intel 386SX datasheet: DEC r16 2 + JNZ taken 7+m; far CALL/RET ~35; 16-bit bus, ISA I/O ~1 us.
    CpuPreset{"386sx-16", "Intel 386SX at 16 MHz", 16'000'000, 11, 1000, {36, 120, 10, 14, 220, 320}},
    // i486 manual: DEC 1 + JNZ taken 3; far CALL 18 + RET 13; DIV 24-40; ISA I/O ~0.75 us.
    CpuPreset{"486dx-33", "Intel 486DX at 33 MHz", 33'333'333, 4, 750, {18, 60, 6, 18, 150, 220}},
    // Same core as the 486DX at twice the clock; I/O stays bound by the 8.33 MHz ISA bus.
    CpuPreset{"486dx2-66",
              "Intel 486DX2 at 66 MHz (the demo's own target)",
              66'666'667,
              4,
              700,
              {18, 60, 6, 18, 150, 220}},
    // Pentium manual: DEC/JNZ pair in the U and V pipes, 1 clock; DIV 25-41; ISA I/O ~0.65 us.
    CpuPreset{"pentium-100", "Intel Pentium at 100 MHz", 100'000'000, 1, 650, {8, 45, 2, 16, 110, 160}},
};

}  // namespace

std::span<const CpuPreset> cpu_presets() { return kPresets; }

const CpuPreset& default_cpu() { return kPresets[2]; }

const CpuPreset* find_cpu(std::string_view name) {
  for (const CpuPreset& preset : kPresets)
    if (preset.name == name) return &preset;
  return nullptr;
}

}  // namespace pc
