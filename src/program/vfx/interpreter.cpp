// SPDX-License-Identifier: GPL-3.0-or-later
// The interpreter: each statement through the tone library, the code around them charged by its shape.
#include "program/vfx/interpreter.h"

#include <string>
#include <vector>

#include "pc/platform.h"
#include "program/tones/raw.h"
#include "program/tones/tone.h"

namespace vfx {

namespace {

using Kind = Stmt::Kind;

std::uint16_t unsigned_of(Word value) { return static_cast<std::uint16_t>(value); }

// 200000000 as "200,000,000".
std::string grouped(std::uint64_t n) {
  std::string digits = std::to_string(n);
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

std::string duration_text(pc::VTime t) {
  const pc::VTime minute = pc::from_ms(60'000);
  if (t % minute == 0) return grouped(t / minute) + (t == minute ? " minute" : " minutes");
  return grouped(t / pc::from_ms(1)) + " ms";
}

class Interpreter {
 public:
  Interpreter(const Program& program, const Limits& limits)
      : program_(program),
        limits_(limits),
        vars_(program.slots),
        deadline_(pc::machine().now() + limits.time) {}

  void run() {
    block(program_.statements);
    // An effect ends with the speaker silent and interrupts enabled, as the demo's own do.
    if (sounding_) tones::speaker_gate_off();
    if (masked_) tones::unmask_interrupts();
  }

 private:
  Word eval(const Expr& e) {
    const Op* op = program_.code.data() + e.begin;
    const Op* const end = program_.code.data() + e.end;
    if (end - op == 1) return op->kind == Op::Kind::number ? op->value : vars_[op->slot];
    // A variable stepped by a number, as the effects step their divisors and frequencies.
    if (end - op == 3 && op[0].kind == Op::Kind::variable && op[1].kind == Op::Kind::number &&
        (op[2].op == Operator::add || op[2].op == Operator::subtract))
      return wrap(op[2].op == Operator::add ? vars_[op[0].slot] + op[1].value
                                            : vars_[op[0].slot] - op[1].value);
    Word stack[kStackDepth];
    int top = 0;
    for (; op != end; ++op) {
      switch (op->kind) {
        case Op::Kind::number:
          stack[top++] = op->value;
          break;
        case Op::Kind::variable:
          stack[top++] = vars_[op->slot];
          break;
        case Op::Kind::negate:
          stack[top - 1] = wrap(-std::int32_t{stack[top - 1]});
          break;
        case Op::Kind::binary: {
          const std::optional<Word> result = apply(op->op, stack[top - 2], stack[top - 1]);
          if (!result) throw RunError(op->at, "division by zero");
          stack[top - 2] = *result;
          --top;
          break;
        }
      }
    }
    return stack[0];
  }

  void count(const Stmt& s) {
    if (++steps_ > limits_.steps)
      throw RunError(s.at, "the effect runs past its bound of " + grouped(limits_.steps) + " steps");
  }

  // After a statement that takes virtual time.
  void timed(const Stmt& s) const {
    if (pc::machine().now() > deadline_)
      throw RunError(s.at, "the effect runs past its bound of " + duration_text(limits_.time) +
                               " of virtual time on " + std::string(pc::machine().cpu().name));
  }

  // The innermost loop running and the raw pass of it that is open: as the demo's passes, a
  // pass opens with the loop's test and its divisor into AX, and ends with its divisor's step
  // and the pass counted, a single divisor's or, where the loop's body has more than one
  // pass, the turn of an alternating pair's.
  struct Loop {
    pc::Work step = pc::Work::sweep_step;
    bool open = false;
    bool gate_closed = false;  // the open pass has closed its gate
  };
  class Running {
   public:
    Running(Interpreter& in, const Stmt& s) : in_(in), outer_(in.loop_) {
      loop_.step = s.passes > 1 ? pc::Work::pair_step : pc::Work::sweep_step;
      in.loop_ = &loop_;
    }
    ~Running() { in_.loop_ = outer_; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

   private:
    Interpreter& in_;
    Loop* outer_;
    Loop loop_;
  };

  // cmp si,PASSES / jb next / next: mov ax,di, after the step of the pass before.
  void open_pass() {
    if (loop_->open) pc::execute(loop_->step);
    pc::execute(pc::Work::pass_head);
    loop_->open = true;
    loop_->gate_closed = false;
  }

  // The end of a loop's pass: the open raw pass's step; in a loop paced by waits of no length,
  // its own step and test (add si,5 / inc word [_fx_j] / cmp word [_fx_j],LAST / jl body).
  void end_pass(const Stmt& s) {
    if (loop_->open) {
      pc::execute(loop_->step);
      loop_->open = false;
    }
    if (s.zero_waits) pc::execute(pc::Work::zero_wait_step);
  }

  // After a glide's pass run for real, with the gate open: up to `most` more passes on the
  // machine's devices, as the tone library's glides run them, each with its steps counted
  // and its settings made; the machine stops short of its next interrupt or sync point
  // (within milliseconds), and none run near the bounds, so that a run that passes one
  // stops at the statement it would stop at run for real. Returns the passes run.
  std::uint32_t glide_passes(const Stmt& s, std::uint32_t most) {
    static constexpr pc::VTime kMargin = pc::from_ms(1'000);
    const std::uint64_t steps = 1 + s.body.size();
    if (pc::machine().now() + kMargin > deadline_ || steps_ + steps * most > limits_.steps) return 0;
    const Word on = eval(s.body[2].args[0]);
    const std::uint32_t passes = pc::run_raw_passes(most, unsigned_of(on), pc::Work::sweep_step, [this, &s] {
      const Word divisor = eval(s.body[0].args[0]);
      for (std::size_t i = 3; i < s.body.size(); ++i) vars_[s.body[i].slot] = eval(s.body[i].args[0]);
      return unsigned_of(divisor);
    });
    steps_ += steps * passes;
    return passes;
  }

  void block(const std::vector<Stmt>& statements) {
    for (const Stmt& s : statements) statement(s);
  }

  void statement(const Stmt& s) {
    count(s);
    switch (s.kind) {
      case Kind::set:
        vars_[s.slot] = eval(s.args[0]);
        return;
      case Kind::repeat: {
        Running running(*this, s);
        for (std::uint32_t n = unsigned_of(eval(s.args[0])); n > 0;) {
          count(s);
          block(s.body);
          end_pass(s);
          --n;
          if (s.glide && n > 0) n -= glide_passes(s, n);
        }
        return;
      }
      case Kind::for_loop: {
        const Word from = eval(s.args[0]);
        const Word last = eval(s.args[1]);
        const Word by = s.args[2].given() ? eval(s.args[2]) : Word{1};
        if (by == 0) throw RunError(s.at, "a loop's step cannot be 0");
        const std::uint32_t passes = for_count(from, last, by);
        Running running(*this, s);
        for (std::uint32_t k = 0; k < passes; ++k) {
          count(s);
          vars_[s.slot] = wrap(from + static_cast<std::int32_t>(k) * by);
          block(s.body);
          end_pass(s);
        }
        return;
      }
      case Kind::if_else:
        if (holds(s.compare, eval(s.args[0]), eval(s.args[1]))) return block(s.body);
        for (const Stmt& next : s.elifs) {
          count(next);
          if (holds(next.compare, eval(next.args[0]), eval(next.args[1]))) return block(next.body);
        }
        return block(s.other);
      case Kind::tone: {
        const std::uint16_t freq = unsigned_of(eval(s.args[0]));
        tones::tone_on(freq);
        sounding_ |= freq >= 19;
        break;
      }
      case Kind::off:
        tones::tone_off();
        sounding_ = false;
        break;
      case Kind::wait:
        tones::wait_ms(unsigned_of(eval(s.args[0])));
        break;
      case Kind::beep: {
        const std::uint16_t first = unsigned_of(eval(s.args[0]));
        tones::beep_pair(first, unsigned_of(eval(s.args[1])));
        sounding_ = false;
        break;
      }
      case Kind::pulse: {
        const std::uint16_t freq = unsigned_of(eval(s.args[0]));
        const std::uint16_t ms = unsigned_of(eval(s.args[1]));
        const Word silence = s.args[2].given() ? eval(s.args[2]) : Word{1};
        tones::tone_pulse(freq, ms, silence);
        sounding_ = silence == 0 && (sounding_ || freq >= 19);
        break;
      }
      case Kind::divisor: {
        const std::uint16_t divisor = unsigned_of(eval(s.args[0]));
        tones::pit_mode_square();
        pc::execute(pc::Work::register_op);  // mov ax,DIVISOR
        tones::pit_load_divisor(divisor);
        break;
      }
      case Kind::load: {
        const std::uint16_t divisor = unsigned_of(eval(s.args[0]));
        if (s.opens_pass) {
          open_pass();
        } else {
          pc::execute(pc::Work::register_op);  // mov ax,DIVISOR
        }
        tones::pit_load_divisor(divisor);
        break;
      }
      case Kind::square:
        tones::pit_mode_square();
        break;
      case Kind::gate_on:
        tones::speaker_gate_on();
        sounding_ = true;
        break;
      case Kind::gate_off:
        tones::speaker_gate_off();
        sounding_ = false;
        if (loop_ && loop_->open) loop_->gate_closed = true;
        break;
      case Kind::spin: {
        const std::uint16_t count = unsigned_of(eval(s.args[0]));
        if (s.counted && loop_ && loop_->open && loop_->gate_closed) {
          // A running gap, kept in the frame: sub word [bp-4],BY / mov cx,[bp-4].
          pc::execute(pc::Work::gap_step);
          pc::spin(count);
        } else {
          tones::spin_wait(count);
        }
        break;
      }
      case Kind::ticks: {
        const Word ticks = eval(s.args[0]);
        if (ticks < 0 || ticks > 255)
          throw RunError(s.at, "`ticks` takes 0 to 255 ticks, not " + std::to_string(ticks));
        tones::tick_wait(static_cast<std::uint8_t>(ticks));
        break;
      }
      case Kind::mask:
        tones::mask_interrupts();
        masked_ = true;
        break;
      case Kind::unmask:
        tones::unmask_interrupts();
        masked_ = false;
        break;
      case Kind::bell:
        tones::bell();
        break;
    }
    timed(s);
  }

  const Program& program_;
  const Limits& limits_;
  std::vector<Word> vars_;
  const pc::VTime deadline_;
  std::uint64_t steps_ = 0;
  Loop* loop_ = nullptr;
  bool sounding_ = false;  // the speaker's gate is open, as the statements left it
  bool masked_ = false;
};

}  // namespace

void run(const Program& program, const Limits& limits) { Interpreter(program, limits).run(); }

}  // namespace vfx
