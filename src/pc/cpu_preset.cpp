// SPDX-License-Identifier: GPL-3.0-or-later
// The four presets: each processor's clock and buses, and the time of a port access on them
// (docs/timing.md gives every figure's source).
#include "pc/cpu_preset.h"

#include <array>

#include "pc/instruction_clocks.h"

namespace pc {

namespace {

namespace ic = instruction_clocks;

// An 8-bit ISA I/O cycle: 6 bus clocks with the bus's standard 4 wait states, and one more
// for the cycle to start on a bus clock and its end to reach the processor's clock.
constexpr std::uint64_t kIsaCycleClocks = 6 + 1;
// On a PCI machine the access crosses the host bridge and the PCI-to-ISA bridge: 4 PCI clocks.
constexpr std::uint64_t kBridgeClocks = 4;

constexpr std::array kPresets{
    // A 16-bit bus at the processor's clock, no cache, memory with one wait state; the ISA
    // bus at half the processor's clock.
    CpuPreset{"386sx-16", "Intel 386SX at 16 MHz", Family::i386, 16'000'000, 16'000'000, 8'000'000, 0, 1},
    // Its bus at the processor's clock, the ISA bus at a quarter of it.
    CpuPreset{"486dx-33", "Intel 486DX at 33 MHz", Family::i486, 33'333'333, 33'333'333, 8'333'333, 0, 0},
    // The same core at twice the clock of its 33 MHz bus; the ISA bus as on the 486DX.
    CpuPreset{"486dx2-66", "Intel 486DX2 at 66 MHz (the demo's own target)", Family::i486, 66'666'667,
              33'333'333, 8'333'333, 0, 0},
    // A 66 MHz bus to the host bridge, PCI at 33 MHz, the ISA bus at a quarter of PCI.
    CpuPreset{"pentium-100", "Intel Pentium at 100 MHz", Family::pentium, 100'000'000, 66'666'667, 8'333'333,
              33'333'333, 0},
};

}  // namespace

// The instruction's clocks count one bus cycle without wait states (two bus clocks); the
// ISA cycle takes its place, with the bridges where there are any.
VTime CpuPreset::port_access(std::uint32_t instruction_clocks) const {
  const VTime bridges = pci_hz == 0 ? 0 : clocks_at(pci_hz, kBridgeClocks);
  return cycles(instruction_clocks) - clocks_at(bus_hz, 2) + clocks_at(isa_hz, kIsaCycleClocks) + bridges;
}

VTime CpuPreset::port_in() const { return port_access(ic::op(ic::Op::in_port).of(family)); }
VTime CpuPreset::port_out() const { return port_access(ic::op(ic::Op::out_port).of(family)); }

std::uint32_t CpuPreset::count_down_pass_clocks() const {
  return ic::clocks(ic::count_down_pass(), family, wait_clocks);
}
std::uint32_t CpuPreset::count_down_last_clocks() const {
  return ic::clocks(ic::count_down_last(), family, wait_clocks);
}

VTime CpuPreset::spin(std::uint32_t iterations) const {
  return cycles(count_down_clocks(iterations, count_down_pass_clocks(), count_down_last_clocks()));
}

std::uint32_t CpuPreset::work_clocks(Work w) const { return ic::clocks(ic::listing(w), family, wait_clocks); }

std::span<const CpuPreset> cpu_presets() { return kPresets; }

const CpuPreset& default_cpu() { return kPresets[2]; }

const CpuPreset* find_cpu(std::string_view name) {
  for (const CpuPreset& preset : kPresets)
    if (preset.name == name) return &preset;
  return nullptr;
}

}  // namespace pc
