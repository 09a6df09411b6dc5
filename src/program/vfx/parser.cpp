// SPDX-License-Identifier: GPL-3.0-or-later
// The parser: tokens into statements and postfix code, names resolved, constants folded.
#include "program/vfx/parser.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "program/vfx/lexer.h"

namespace vfx {

namespace {

using Kind = Stmt::Kind;

// The statements named by one word, with no value after it.
struct Bare {
  std::string_view word;
  Kind kind;
};
constexpr Bare kBare[] = {{"off", Kind::off},
                          {"square", Kind::square},
                          {"mask", Kind::mask},
                          {"unmask", Kind::unmask},
                          {"bell", Kind::bell}};

// The statements of one word and one value.
struct Single {
  std::string_view word;
  Kind kind;
};
constexpr Single kSingle[] = {{"tone", Kind::tone}, {"wait", Kind::wait}, {"divisor", Kind::divisor},
                              {"load", Kind::load}, {"spin", Kind::spin}, {"ticks", Kind::ticks}};

// `on` is no word of its own: it means a gate's state only after `gate`, and may name the on
// count of a pass.
constexpr std::string_view kOtherWords[] = {"let", "const", "repeat", "for",   "to",  "step",
                                            "if",  "else",  "beep",   "pulse", "gate"};

bool is_word(std::string_view name) {
  for (const Bare& b : kBare)
    if (b.word == name) return true;
  for (const Single& s : kSingle)
    if (s.word == name) return true;
  return std::find(std::begin(kOtherWords), std::end(kOtherWords), name) != std::end(kOtherWords);
}

struct Comparer {
  std::string_view sign;
  Comparison comparison;
};
constexpr Comparer kComparers[] = {{"<", Comparison::less},    {"<=", Comparison::less_or_equal},
                                   {">", Comparison::greater}, {">=", Comparison::greater_or_equal},
                                   {"==", Comparison::equal},  {"!=", Comparison::not_equal}};

std::string where(Position p) { return std::to_string(p.line) + ":" + std::to_string(p.column); }

class Parser {
 public:
  explicit Parser(std::string_view text) : tokens_(tokenize(text)) {}

  Program run() {
    scopes_.emplace_back();
    program_.statements = statements(nullptr);
    return std::move(program_);
  }

 private:
  struct Symbol {
    enum class Role : unsigned char { variable, constant, counter };
    Role role;
    std::uint32_t slot;
    Word value;
    Position declared;
  };

  // A value parsed: its code is the program's from `begin` on.
  struct Value {
    std::uint32_t begin;
    bool constant;
    Word number;
    int depth;  // of the evaluation stack
    Position at;
  };

  [[noreturn]] static void fail(Position at, const std::string& message) { throw SyntaxError(at, message); }

  const Token& peek() const { return tokens_[i_]; }
  const Token& take() { return tokens_[i_ < tokens_.size() - 1 ? i_++ : i_]; }
  bool at_sign(std::string_view sign) const {
    return peek().kind == Token::Kind::sign && peek().text == sign;
  }
  bool at_name(std::string_view name) const {
    return peek().kind == Token::Kind::name && peek().text == name;
  }
  void expect_sign(std::string_view sign, const char* what) {
    if (!at_sign(sign))
      fail(peek().at,
           std::string("expected `") + std::string(sign) + "` " + what + ", found " + described(peek()));
    take();
  }
  bool at_separator() const {
    return peek().kind == Token::Kind::newline || peek().kind == Token::Kind::end || at_sign(";") ||
           at_sign("}");
  }

  const Symbol* find(const std::string& name) const {
    for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope)
      if (const auto it = scope->find(name); it != scope->end()) return &it->second;
    return nullptr;
  }

  // A name a let, const or for declares: not a word of the language, not one already seen.
  void check_new_name(const Token& name) const {
    if (name.kind != Token::Kind::name) fail(name.at, "expected a name, found " + described(name));
    if (is_word(name.text)) fail(name.at, "`" + name.text + "` is a word of the language, not a name");
    if (const Symbol* s = find(name.text))
      fail(name.at, "`" + name.text + "` is already declared at " + where(s->declared));
  }

  std::uint32_t declare(const Token& name, Symbol::Role role, Word value = 0) {
    const std::uint32_t slot = role == Symbol::Role::constant ? 0 : program_.slots++;
    scopes_.back().emplace(name.text, Symbol{role, slot, value, name.at});
    return slot;
  }

  std::vector<Stmt> statements(const Token* open) {
    std::vector<Stmt> out;
    for (;;) {
      while (peek().kind == Token::Kind::newline || at_sign(";")) take();
      if (peek().kind == Token::Kind::end) {
        if (open) fail(peek().at, "the block opened at " + where(open->at) + " has no `}`");
        return out;
      }
      if (at_sign("}")) {
        if (!open) fail(peek().at, "`}` closes no block");
        return out;
      }
      statement(out);
      if (!at_separator()) {
        for (const Comparer& c : kComparers)
          if (at_sign(c.sign)) fail(peek().at, "a comparison goes only after `if`");
        fail(peek().at, "expected the end of the statement, found " + described(peek()));
      }
    }
  }

  std::vector<Stmt> block() {
    if (!at_sign("{")) fail(peek().at, "expected `{`, found " + described(peek()));
    const Token& open = take();
    if (++nesting_ > kMaxNesting)
      fail(open.at, "blocks nest at most " + std::to_string(kMaxNesting) + " deep");
    scopes_.emplace_back();
    std::vector<Stmt> body = statements(&open);
    take();  // the `}`
    scopes_.pop_back();
    --nesting_;
    return body;
  }

  void statement(std::vector<Stmt>& out) {
    const Token& first = take();
    if (first.kind != Token::Kind::name) fail(first.at, "expected a statement, found " + described(first));
    Stmt s;
    s.at = first.at;
    const std::string& word = first.text;
    for (const Bare& b : kBare)
      if (word == b.word) {
        s.kind = b.kind;
        out.push_back(std::move(s));
        return;
      }
    for (const Single& single : kSingle)
      if (word == single.word) {
        s.kind = single.kind;
        s.args[0] = value(s.kind == Kind::ticks);
        s.counted = !number_of(s.args[0]);
        out.push_back(std::move(s));
        return;
      }
    if (word == "let" || word == "const") {
      const Token& name = take();
      check_new_name(name);
      expect_sign("=", "after the name");
      const Value v = expr();
      if (word == "const") {
        if (!v.constant) fail(v.at, "a constant is made of numbers and other constants only");
        program_.code.resize(v.begin);
        declare(name, Symbol::Role::constant, v.number);
        return;
      }
      s.kind = Kind::set;
      s.args[0] = ended(v);
      s.slot = declare(name, Symbol::Role::variable);
    } else if (word == "repeat") {
      s.kind = Kind::repeat;
      s.args[0] = ended(expr());
      s.body = block();
      loop_shape(s);
      s.glide = raw_glide(s.body);
    } else if (word == "for") {
      for_loop(s);
    } else if (word == "if") {
      if_else(s);
    } else if (word == "beep" || word == "pulse") {
      s.kind = word == "beep" ? Kind::beep : Kind::pulse;
      s.args[0] = ended(expr());
      expect_sign(",", "between the values");
      s.args[1] = ended(expr());
      if (s.kind == Kind::pulse && at_sign(",")) {
        take();
        s.args[2] = ended(expr());
      }
    } else if (word == "gate") {
      if (!at_name("on") && !at_name("off"))
        fail(peek().at, "`gate` takes `on` or `off`, not " + described(peek()));
      s.kind = take().text == "on" ? Kind::gate_on : Kind::gate_off;
    } else {
      assignment(first, s);
    }
    out.push_back(std::move(s));
  }

  // The loop's passes: its body's loads, in ifs too but not in loops within it, each marked
  // as opening one; and its waits of no length.
  void loop_shape(Stmt& loop) {
    const auto mark = [this, &loop](auto& self, std::vector<Stmt>& statements) -> void {
      for (Stmt& s : statements) {
        if (s.kind == Kind::load) {
          s.opens_pass = true;
          ++loop.passes;
        }
        if (s.kind == Kind::wait && number_of(s.args[0]) == Word{0}) loop.zero_waits = true;
        if (s.kind != Kind::if_else) continue;
        self(self, s.body);
        for (Stmt& next : s.elifs) self(self, next.body);
        self(self, s.other);
      }
    };
    mark(mark, loop.body);
  }

  // The number `e` is, where it is one.
  std::optional<Word> number_of(Expr e) const {
    if (e.end - e.begin != 1 || program_.code[e.begin].kind != Op::Kind::number) return std::nullopt;
    return program_.code[e.begin].value;
  }

  // Whether `body` is one raw pass of a glide (Stmt::glide).
  bool raw_glide(const std::vector<Stmt>& body) const {
    if (body.size() < 3 || body[0].kind != Kind::load || body[1].kind != Kind::gate_on ||
        body[2].kind != Kind::spin)
      return false;
    const Expr count = body[2].args[0];
    for (std::size_t i = 3; i < body.size(); ++i) {
      if (body[i].kind != Kind::set) return false;
      const Expr value = body[i].args[0];
      for (std::uint32_t op = value.begin; op < value.end; ++op) {
        const Op& o = program_.code[op];
        // A divisor that is not a number may be 0.
        if (o.kind == Op::Kind::binary && (o.op == Operator::divide || o.op == Operator::remainder) &&
            program_.code[op - 1].kind != Op::Kind::number)
          return false;
      }
      for (std::uint32_t op = count.begin; op < count.end; ++op)
        if (program_.code[op].kind == Op::Kind::variable && program_.code[op].slot == body[i].slot)
          return false;
    }
    return true;
  }

  void assignment(const Token& name, Stmt& s) {
    if (is_word(name.text)) fail(name.at, "`" + name.text + "` cannot begin a statement");
    const Symbol* symbol = find(name.text);
    if (!at_sign("=")) {
      if (!symbol) fail(name.at, "`" + name.text + "` is not a statement");
      fail(peek().at, "expected `=` after `" + name.text + "`, found " + described(peek()));
    }
    if (!symbol)
      fail(name.at, "`" + name.text + "` is not declared; `let " + name.text + " = ...` declares it");
    if (symbol->role == Symbol::Role::constant)
      fail(name.at, "`" + name.text + "` is a constant (declared at " + where(symbol->declared) + ")");
    if (symbol->role == Symbol::Role::counter)
      fail(name.at,
           "`" + name.text + "` counts the loop at " + where(symbol->declared) + " and cannot be set");
    take();
    s.kind = Kind::set;
    s.slot = symbol->slot;
    s.args[0] = ended(expr());
  }

  void for_loop(Stmt& s) {
    s.kind = Kind::for_loop;
    const Token& name = take();
    check_new_name(name);
    expect_sign("=", "after the loop's name");
    s.args[0] = ended(expr());
    if (!at_name("to"))
      fail(peek().at, "expected `to` and the loop's last value, found " + described(peek()));
    take();
    s.args[1] = ended(expr());
    if (at_name("step")) {
      take();
      const Value by = expr();
      if (by.constant && by.number == 0) fail(by.at, "a loop's step cannot be 0");
      s.args[2] = ended(by);
    }
    // The counter belongs to the loop's body alone.
    scopes_.emplace_back();
    s.slot = declare(name, Symbol::Role::counter);
    s.body = block();
    scopes_.pop_back();
    loop_shape(s);
  }

  // An if and its else ifs, one after another, however many (no deeper for each), then its
  // else.
  void if_else(Stmt& s) {
    branch(s);
    for (;;) {
      // `else` may stand on the line after the `}`.
      std::size_t ahead = i_;
      while (tokens_[ahead].kind == Token::Kind::newline) ++ahead;
      if (tokens_[ahead].kind != Token::Kind::name || tokens_[ahead].text != "else") return;
      i_ = ahead + 1;
      if (!at_name("if")) {
        s.other = block();
        return;
      }
      Stmt next;
      next.at = take().at;
      branch(next);
      s.elifs.push_back(std::move(next));
    }
  }

  // A condition and its block.
  void branch(Stmt& s) {
    s.kind = Kind::if_else;
    s.args[0] = ended(expr());
    const Comparer* comparer = nullptr;
    for (const Comparer& c : kComparers)
      if (at_sign(c.sign)) comparer = &c;
    if (!comparer)
      fail(peek().at,
           "expected a comparison (`<`, `<=`, `>`, `>=`, `==` or `!=`), found " + described(peek()));
    take();
    s.compare = comparer->comparison;
    s.args[1] = ended(expr());
    s.body = block();
  }

  // The value of a statement that takes one; a tick count known before the run is checked.
  Expr value(bool tick_count) {
    const Value v = expr();
    if (tick_count && v.constant && (v.number < 0 || v.number > 255))
      fail(v.at, "`ticks` takes 0 to 255 ticks");
    return ended(v);
  }

  Expr ended(const Value& v) const { return Expr{v.begin, static_cast<std::uint32_t>(program_.code.size())}; }

  void enter(Position at) {
    if (++expr_nesting_ > kMaxNesting) fail(at, "the value is nested too deeply");
  }

  Value expr() {
    enter(peek().at);
    Value left = term();
    while (at_sign("+") || at_sign("-")) {
      const Token& sign = take();
      left = combine(left, sign.text == "+" ? Operator::add : Operator::subtract, term(), sign.at);
    }
    --expr_nesting_;
    return left;
  }

  Value term() {
    Value left = unary();
    while (at_sign("*") || at_sign("/") || at_sign("%")) {
      const Token& sign = take();
      const Operator op = sign.text == "*"   ? Operator::multiply
                          : sign.text == "/" ? Operator::divide
                                             : Operator::remainder;
      left = combine(left, op, unary(), sign.at);
    }
    return left;
  }

  Value unary() {
    if (!at_sign("-")) return primary();
    const Token& sign = take();
    enter(sign.at);
    Value operand = unary();
    --expr_nesting_;
    if (operand.constant) return number(operand.begin, wrap(-std::int32_t{operand.number}), sign.at);
    program_.code.push_back(Op{Op::Kind::negate, Operator::add, 0, 0, sign.at});
    return Value{operand.begin, false, 0, operand.depth, sign.at};
  }

  Value primary() {
    const Token& t = take();
    const auto begin = static_cast<std::uint32_t>(program_.code.size());
    if (t.kind == Token::Kind::number) return number(begin, wrap(static_cast<std::int32_t>(t.number)), t.at);
    if (t.kind == Token::Kind::name) {
      if (is_word(t.text)) fail(t.at, "`" + t.text + "` is a word of the language, not a value");
      const Symbol* s = find(t.text);
      if (!s) fail(t.at, "`" + t.text + "` is not declared");
      if (s->role == Symbol::Role::constant) return number(begin, s->value, t.at);
      program_.code.push_back(Op{Op::Kind::variable, Operator::add, 0, s->slot, t.at});
      return Value{begin, false, 0, 1, t.at};
    }
    if (t.kind == Token::Kind::sign && t.text == "(") {
      Value inner = expr();
      expect_sign(")", "to close the `(`");
      inner.at = t.at;
      return inner;
    }
    fail(t.at, "expected a value, found " + described(t));
  }

  // `value` as the code from `begin` on.
  Value number(std::uint32_t begin, Word value, Position at) {
    program_.code.resize(begin);
    program_.code.push_back(Op{Op::Kind::number, Operator::add, value, 0, at});
    return Value{begin, true, value, 1, at};
  }

  Value combine(const Value& left, Operator op, const Value& right, Position at) {
    const bool divides = op == Operator::divide || op == Operator::remainder;
    if (divides && right.constant && right.number == 0) fail(at, "division by zero");
    if (left.constant && right.constant)
      return number(left.begin, *apply(op, left.number, right.number), left.at);
    const int depth = std::max(left.depth, right.depth + 1);
    if (depth > kStackDepth) fail(at, "the value is nested too deeply");
    program_.code.push_back(Op{Op::Kind::binary, op, 0, 0, at});
    return Value{left.begin, false, 0, depth, left.at};
  }

  std::vector<Token> tokens_;
  std::size_t i_ = 0;
  Program program_;
  std::vector<std::map<std::string, Symbol, std::less<>>> scopes_;
  int nesting_ = 0;
  int expr_nesting_ = 0;
};

}  // namespace

Program parse(std::string_view text) { return Parser(text).run(); }

}  // namespace vfx
