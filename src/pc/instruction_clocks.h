// SPDX-License-Identifier: GPL-3.0-or-later
// The clocks of the instructions the demo runs, per processor generation, and the sequences
// they make: the table docs/timing.md gives with its sources.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "pc/cpu_preset.h"

namespace pc::instruction_clocks {

// The instruction forms the sequences are made of (16-bit real mode).
enum class Op : std::uint8_t {
  reg,            // MOV, ADD, SUB, AND, OR, XOR, CMP, TEST, INC, DEC, NOT: registers, immediates
  load,           // MOV reg, mem
  store,          // MOV mem, reg
  alu_mem_imm,    // ADD, SUB mem, imm
  inc_mem,        // INC, DEC mem
  cmp_mem_imm,    // CMP mem, imm
  alu_reg_mem,    // CMP reg, mem
  shift_cl,       // SHL reg, CL
  jcc_taken,      // a conditional jump taken (predicted so on the Pentium)
  jcc_not_taken,  // ... falling through
  mispredict,     // the Pentium's penalty for a branch in its V pipe predicted the other way
  jmp,            // JMP short
  push,           // PUSH reg
  push_mem,       // PUSH mem
  pop,            // POP reg
  call_far,       // CALL ptr16:16
  retf,           // RETF
  retf_n,         // RETF imm16
  pushf,
  popf,
  cli,           // or STI
  div16,         // DIV r16
  mul16,         // MUL r16
  dx_port,       // the one clock an IN or OUT with the port in DX takes beyond the immediate form
  in_port,       // IN AL, imm8: its clocks before the bus's own time (cpu_preset.cpp)
  out_port,      // OUT imm8, AL
  bios_service,  // an estimate: int nn, the BIOS's dispatch and service, iret
  irq_handler,   // an estimate: the interrupt's acknowledge, the BIOS handler, EOI, iret
};
inline constexpr int kOps = 28;

struct OpClocks {
  std::string_view name;  // as docs/timing.md names it
  std::uint16_t i386, i486, pentium;
  std::uint8_t memory_cycles;  // data cycles on the bus, each a wait state where memory has them
  bool transfer;               // a jump, call or return: the code at its target is fetched anew
  std::uint16_t of(Family f) const { return f == Family::i386 ? i386 : f == Family::i486 ? i486 : pentium; }
};

// One instruction of a sequence: `m` is the 386's count of components of the instruction a
// transfer goes to (its "+m"), `v_pipe` that the Pentium issues it beside the one before.
struct Step {
  Op op;
  std::uint8_t m = 0;
  bool v_pipe = false;
};

std::span<const OpClocks> ops();
const OpClocks& op(Op o);
std::span<const Step> listing(Work w);
std::string_view work_name(Work w);
// A count-down's pass (dec cx, jnz taken) and its last one (jnz falling through).
std::span<const Step> count_down_pass();
std::span<const Step> count_down_last();

// Clocks of a sequence on a family with `wait_clocks` per memory cycle and per refetch. The
// Pentium's pairs take as long as the slower of the two.
std::uint32_t clocks(std::span<const Step> steps, Family family, std::uint32_t wait_clocks);

}  // namespace pc::instruction_clocks
