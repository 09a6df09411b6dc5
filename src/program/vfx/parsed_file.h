// SPDX-License-Identifier: GPL-3.0-or-later
// An effect file as the parser leaves it: statements with their places in the file, names
// resolved to slots, expressions as postfix code with their constants folded.
#pragma once
#include <cstdint>
#include <vector>

#include "program/vfx/arithmetic.h"
#include "program/vfx/errors.h"

namespace vfx {

// One step of an expression's postfix code.
struct Op {
  enum class Kind : std::uint8_t { number, variable, negate, binary };
  Kind kind = Kind::number;
  Operator op = Operator::add;  // binary
  Word value = 0;               // number
  std::uint32_t slot = 0;       // variable
  Position at;                  // of the operator: where a division by zero is reported
};

// An expression: the program's code from `begin` up to `end`; empty where a statement's
// optional value was left out.
struct Expr {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  bool given() const { return end > begin; }
};

// The deepest an expression's evaluation stack may grow: the parser refuses deeper ones.
inline constexpr int kStackDepth = 64;

struct Stmt {
  enum class Kind : std::uint8_t {
    set,       // slot = args[0] (let and assignment alike)
    repeat,    // body, args[0] times read as unsigned
    for_loop,  // slot from args[0] to args[1] by args[2] (1 where not given)
    if_else,   // args[0] compare args[1]: body; else the first of elifs that holds; else other
    tone,      // tone_on(args[0])
    off,       // tone_off
    wait,      // wait_ms(args[0])
    beep,      // beep_pair(args[0], args[1])
    pulse,     // tone_pulse(args[0], args[1], args[2]; 1 where not given)
    divisor,   // the control word, then args[0] into counter 2
    load,      // args[0] into counter 2
    square,    // the control word alone
    gate_on,
    gate_off,
    spin,   // a count-down of args[0]
    ticks,  // tick_wait(args[0])
    mask,
    unmask,
    bell,  // the console's bell
  };
  Kind kind = Kind::off;
  // What the statement costs besides its primitive, as the demo's code of the same shape
  // (docs/effects-language.md, "What it costs"). A loop (repeat, for_loop): the loads of its
  // body, outside loops within it, each opening a raw pass of the loop, and whether a wait of
  // no length in it paces the loop. A load: whether it opens a pass. A spin: whether its
  // count is worked out, so that after a pass's gate closes it counts down a running gap.
  std::uint32_t passes = 0;
  bool zero_waits = false;
  bool opens_pass = false;
  bool counted = false;
  // A repeat whose body is one raw pass of a glide: `load`, `gate on` and `spin`, then only
  // settings of variables that cannot fail, none of them read by the spin's count. The
  // machine may run its passes on its devices, as it runs the tone library's glides.
  bool glide = false;
  Comparison compare = Comparison::equal;  // if_else
  std::uint32_t slot = 0;                  // set, for_loop
  Expr args[3];
  Position at;  // of its first word: where an error of its run is reported
  std::vector<Stmt> body;
  std::vector<Stmt> elifs;  // if_else: its else ifs in order, each an if_else without elifs or other
  std::vector<Stmt> other;
};

struct Program {
  std::vector<Stmt> statements;
  std::vector<Op> code;
  std::uint32_t slots = 0;  // variables, each with a slot of its own
};

}  // namespace vfx
