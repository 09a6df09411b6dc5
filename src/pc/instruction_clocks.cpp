// SPDX-License-Identifier: GPL-3.0-or-later
// The instruction clock table and the demo's instruction sequences, as a plain 16-bit C
// compiler of the time emits them (large model: far calls, frames in BP, register variables in
// SI and DI, the port functions in line with the port in DX); docs/timing.md has the sources.
#include "pc/instruction_clocks.h"

#include <algorithm>
#include <array>

namespace pc::instruction_clocks {

namespace {

// The 386 figures are its manual's for real mode; a transfer adds its "+m" from the step. The
// 486's and the Pentium's assume cache hits, as the demo's few hundred bytes of code and
// stack always are.
constexpr std::array<OpClocks, kOps> kOps_{{
    {"reg", 2, 1, 1, 0, false},
    {"load", 4, 1, 1, 1, false},
    {"store", 2, 1, 1, 1, false},
    {"alu_mem_imm", 7, 3, 3, 2, false},
    {"inc_mem", 6, 3, 3, 2, false},
    {"cmp_mem_imm", 5, 2, 2, 1, false},
    {"alu_reg_mem", 6, 2, 2, 1, false},
    {"shift_cl", 3, 3, 4, 0, false},
    {"jcc_taken", 7, 3, 1, 0, true},
    {"jcc_not_taken", 3, 1, 1, 0, false},
    {"mispredict", 0, 0, 4, 0, false},
    {"jmp", 7, 3, 1, 0, true},
    {"push", 2, 1, 1, 1, false},
    {"push_mem", 5, 4, 2, 2, false},
    {"pop", 4, 4, 1, 1, false},
    {"call_far", 17, 18, 4, 2, true},
    {"retf", 18, 13, 4, 2, true},
    {"retf_n", 18, 14, 4, 2, true},
    {"pushf", 4, 4, 4, 1, false},
    {"popf", 5, 9, 6, 1, false},
    {"cli", 3, 5, 7, 0, false},
    {"div16", 22, 24, 25, 0, false},
    {"mul16", 22, 26, 11, 0, false},
    {"dx_port", 1, 0, 0, 0, false},
    {"in_port", 12, 14, 7, 0, false},
    {"out_port", 10, 16, 12, 0, false},
    {"bios_service", 220, 150, 110, 0, false},
    {"irq_handler", 320, 220, 160, 0, false},
}};

using O = Op;
constexpr bool V = true;

// Each step: its form, the 386's m where it is a transfer, and V where the Pentium pairs it
// with the step before.

// A far call of a routine with its frame in BP.
constexpr Step kCall[] = {
    {O::call_far, 1},  // call far ROUTINE
    {O::push},         // push bp
    {O::reg},          // mov bp,sp
    {O::pop},          // pop bp
    {O::retf, 1},      // retf
};

// One word argument, taken off again by the caller.
constexpr Step kArgument[] = {
    {O::reg},   // mov ax,VALUE
    {O::push},  // push ax
    {O::pop},   // pop cx
};

constexpr Step kRegisterOp[] = {
    {O::reg},  // mov al,ah / or al,3 / mov cx,COUNT ...
};

constexpr Step kInterruptFlag[] = {
    {O::cli},  // cli or sti
};

// The top of a raw pass.
constexpr Step kPassHead[] = {
    {O::reg},              // cmp si,PASSES
    {O::jcc_taken, 2, V},  // jb next
    {O::reg},              // next: mov ax,di
};

constexpr Step kSweepStep[] = {
    {O::reg},        // add di,STEP
    {O::reg, 0, V},  // inc si
};

// The step of an alternating pair: the other divisor waits in the frame.
constexpr Step kPairStep[] = {
    {O::reg},         // add di,STEP
    {O::load, 0, V},  // mov ax,[bp-2]
    {O::store},       // mov [bp-2],di
    {O::reg, 0, V},   // mov di,ax
    {O::reg},         // inc si
};

// A running off count in the frame (a sweep loads it, then steps it).
constexpr Step kGapStep[] = {
    {O::alu_mem_imm},  // sub word [bp-4],BY
    {O::load},         // mov cx,[bp-4]
};

constexpr Step kToneOnIgnored[] = {
    {O::push},          // push si
    {O::cmp_mem_imm},   // cmp word [bp+6],19
    {O::jcc_taken, 1},  // jb done
    {O::pop},           // done: pop si
};

// The division stands after the jb; the accesses are the machine's.
constexpr Step kToneOnRetune[] = {
    {O::push},             // push si
    {O::cmp_mem_imm},      // cmp word [bp+6],19
    {O::jcc_not_taken},    // jb done
    {O::reg},              // mov dx,61h
    {O::dx_port},          // in al,dx
    {O::reg},              // test al,3
    {O::jcc_taken, 2, V},  // jnz tune
    {O::reg},              // tune: mov dx,42h
    {O::reg, 0, V},        // mov ax,si
    {O::dx_port},          // out dx,al
    {O::reg},              // mov al,ah
    {O::dx_port},          // out dx,al
    {O::pop},              // done: pop si
};

constexpr Step kToneOnStart[] = {
    {O::push},                 // push si
    {O::cmp_mem_imm},          // cmp word [bp+6],19
    {O::jcc_not_taken},        // jb done
    {O::reg},                  // mov dx,61h
    {O::dx_port},              // in al,dx
    {O::reg},                  // test al,3
    {O::jcc_not_taken, 0, V},  // jnz tune
    {O::reg},                  // or al,3
    {O::dx_port},              // out dx,al
    {O::reg},                  // mov dx,43h
    {O::reg, 0, V},            // mov al,0B6h
    {O::dx_port},              // out dx,al
    {O::reg},                  // tune: mov dx,42h
    {O::reg, 0, V},            // mov ax,si
    {O::dx_port},              // out dx,al
    {O::reg},                  // mov al,ah
    {O::dx_port},              // out dx,al
    {O::pop},                  // done: pop si
};

// 1193181 / freq through the run time's unsigned long division, which pops its arguments.
constexpr Step kLongDivide[] = {
    {O::reg},                  // xor ax,ax
    {O::push},                 // push ax
    {O::push_mem},             // push word [bp+6]
    {O::reg},                  // mov ax,12h
    {O::push},                 // push ax
    {O::reg},                  // mov ax,34DDh
    {O::push},                 // push ax
    {O::call_far, 1},          // call far LUDIV@
    {O::push},                 // push bp
    {O::reg},                  // mov bp,sp
    {O::load},                 // mov cx,[bp+10]
    {O::load, 0, V},           // mov bx,[bp+12]
    {O::reg},                  // or bx,bx
    {O::jcc_not_taken, 0, V},  // jnz long
    {O::load},                 // mov ax,[bp+8]
    {O::reg, 0, V},            // xor dx,dx
    {O::div16},                // div cx
    {O::reg},                  // mov bx,ax
    {O::load, 0, V},           // mov ax,[bp+6]
    {O::div16},                // div cx
    {O::reg},                  // mov dx,bx
    {O::pop, 0, V},            // pop bp
    {O::retf_n, 2},            // retf 8
    {O::reg},                  // mov si,ax
};

constexpr Step kToneOff[] = {
    {O::reg},      // mov dx,61h
    {O::dx_port},  // in al,dx
    {O::reg},      // and al,0FCh
    {O::dx_port},  // out dx,al
};

// read_timer0 but its two pauses, each a call of an empty routine.
constexpr Step kTimerReading[] = {
    {O::push},        // push si
    {O::push, 0, V},  // push di
    {O::pushf},       // pushf
    {O::cli},         // cli
    {O::reg},         // mov dx,43h
    {O::reg, 0, V},   // xor al,al
    {O::dx_port},     // out dx,al
    {O::reg},         // mov dx,40h
    {O::dx_port},     // in al,dx
    {O::reg},         // mov ah,0
    {O::reg},         // mov si,ax
    {O::reg},         // mov dx,40h
    {O::dx_port},     // in al,dx
    {O::reg},         // mov ah,0
    {O::reg},         // mov di,ax
    {O::popf},        // popf
    {O::reg},         // mov ax,di
    {O::reg, 0, V},   // mov cl,8
    {O::shift_cl},    // shl ax,cl
    {O::reg},         // or ax,si
    {O::reg},         // not ax
    {O::pop},         // pop di
    {O::pop, 0, V},   // pop si
};

// wait_ms but its readings and its loop: the stop is the first reading plus ms times
// counts_per_ms, through the run time's long multiplication.
constexpr Step kWaitEntry[] = {
    {O::push},             // push si
    {O::push, 0, V},       // push di
    {O::reg},              // mov si,ax
    {O::load},             // mov ax,[bp+6]
    {O::reg, 0, V},        // xor dx,dx
    {O::load},             // mov bx,[_counts_per_ms]
    {O::load, 0, V},       // mov cx,[_counts_per_ms+2]
    {O::call_far, 1},      // call far LXMUL@
    {O::push},             // push si
    {O::reg, 0, V},        // mov si,ax
    {O::reg},              // mov ax,dx
    {O::reg},              // or ax,ax
    {O::jcc_taken, 2, V},  // jz 1
    {O::reg},              // 1: or cx,cx
    {O::jcc_taken, 2, V},  // jz 2
    {O::reg},              // 2: mov ax,si
    {O::mul16},            // mul bx
    {O::pop},              // pop si
    {O::retf, 2},          // retf
    {O::reg},              // add ax,si
    {O::reg},              // adc dx,0
    {O::store},            // mov [bp-4],ax
    {O::store, 0, V},      // mov [bp-2],dx
    {O::pop},              // pop di
    {O::pop, 0, V},        // pop si
};

// A further pass of wait_ms's loop after its reading.
constexpr Step kWaitStep[] = {
    {O::reg},                  // mov di,ax
    {O::cmp_mem_imm},          // cmp word [bp-2],0
    {O::jcc_not_taken},        // jne 1
    {O::alu_reg_mem},          // cmp di,[bp-4]
    {O::jcc_not_taken, 0, V},  // jae done
    {O::reg},                  // 1: cmp di,si
    {O::jcc_taken, 2, V},      // jae 2
    {O::reg},                  // 2: mov si,di
    {O::jmp, 3, V},            // jmp again
};

// Around tick_wait's first BIOS call.
constexpr Step kTickEntry[] = {
    {O::reg},  // mov ah,0
    {O::reg},  // mov bl,dl
    {O::reg},  // add bl,TICKS
};

// Around each further BIOS call.
constexpr Step kTickStep[] = {
    {O::reg},              // again: mov ah,0
    {O::reg},              // cmp dl,bl
    {O::jcc_taken, 2, V},  // jne again
};

// The end of a pass of a loop paced by zero-length waits.
constexpr Step kZeroWaitStep[] = {
    {O::reg},            // add si,5
    {O::inc_mem, 0, V},  // inc word [_fx_j]
    {O::cmp_mem_imm},    // cmp word [_fx_j],LAST
    {O::jcc_taken, 2},   // jl body
};

constexpr Step kBiosService[] = {
    {O::bios_service},  // int nn ... iret
};

constexpr Step kIrqHandler[] = {
    {O::irq_handler},  // the interrupt ... iret
};

constexpr Step kCountDownPass[] = {
    {O::reg},              // wait: dec cx
    {O::jcc_taken, 1, V},  // jnz wait
};

constexpr Step kCountDownLast[] = {
    {O::reg},                  // dec cx
    {O::jcc_not_taken, 0, V},  // jnz wait
    {O::mispredict},           // predicted taken
};

struct Listing {
  std::string_view name;
  std::span<const Step> steps;
};

constexpr std::array<Listing, kWorkKinds> kListings{{
    {"call", kCall},
    {"argument", kArgument},
    {"register_op", kRegisterOp},
    {"interrupt_flag", kInterruptFlag},
    {"pass_head", kPassHead},
    {"sweep_step", kSweepStep},
    {"pair_step", kPairStep},
    {"gap_step", kGapStep},
    {"tone_on_ignored", kToneOnIgnored},
    {"tone_on_retune", kToneOnRetune},
    {"tone_on_start", kToneOnStart},
    {"long_divide", kLongDivide},
    {"tone_off", kToneOff},
    {"timer_reading", kTimerReading},
    {"wait_entry", kWaitEntry},
    {"wait_step", kWaitStep},
    {"tick_entry", kTickEntry},
    {"tick_step", kTickStep},
    {"zero_wait_step", kZeroWaitStep},
    {"bios_service", kBiosService},
    {"irq_handler", kIrqHandler},
}};

}  // namespace

std::span<const OpClocks> ops() { return kOps_; }
const OpClocks& op(Op o) { return kOps_[static_cast<int>(o)]; }
std::span<const Step> listing(Work w) { return kListings[static_cast<int>(w)].steps; }
std::string_view work_name(Work w) { return kListings[static_cast<int>(w)].name; }
std::span<const Step> count_down_pass() { return kCountDownPass; }
std::span<const Step> count_down_last() { return kCountDownLast; }

std::uint32_t clocks(std::span<const Step> steps, Family family, std::uint32_t wait_clocks) {
  std::uint32_t total = 0;
  std::uint32_t u_pipe = 0;  // the clocks of the instruction a V-pipe one pairs with
  for (const Step& s : steps) {
    const OpClocks& o = op(s.op);
    const std::uint32_t c = o.of(family) + (family == Family::i386 ? s.m : 0u) +
                            wait_clocks * (o.memory_cycles + (o.transfer ? 1u : 0u));
    if (family == Family::pentium && s.v_pipe) {
      total += c > u_pipe ? c - u_pipe : 0;
      u_pipe = 0;
    } else {
      total += c;
      u_pipe = c;
    }
  }
  return total;
}

}  // namespace pc::instruction_clocks
