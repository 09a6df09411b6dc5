// SPDX-License-Identifier: GPL-3.0-or-later
// The language's arithmetic on signed 16-bit words, shared by the parser's folding of
// constants and the interpreter.
#pragma once
#include <cstdint>
#include <optional>

// Every value is a signed 16-bit word and every operation wraps to one, as the demo's own
// arithmetic does. Division truncates towards zero and a remainder takes the dividend's sign,
// as in C; -32768 / -1 wraps to -32768 (remainder 0). Dividing by zero has no result.
namespace vfx {

using Word = std::int16_t;

enum class Operator : std::uint8_t { add, subtract, multiply, divide, remainder };

constexpr Word wrap(std::int32_t value) { return static_cast<Word>(value); }

// nullopt: division or remainder by zero.
constexpr std::optional<Word> apply(Operator op, Word left, Word right) {
  switch (op) {
    case Operator::add:
      return wrap(std::int32_t{left} + right);
    case Operator::subtract:
      return wrap(std::int32_t{left} - right);
    case Operator::multiply:
      return wrap(std::int32_t{left} * right);
    case Operator::divide:
      if (right == 0) return std::nullopt;
      return wrap(std::int32_t{left} / right);
    case Operator::remainder:
      if (right == 0) return std::nullopt;
      return wrap(std::int32_t{left} % right);
  }
  return std::nullopt;
}

enum class Comparison : std::uint8_t { less, less_or_equal, greater, greater_or_equal, equal, not_equal };

constexpr bool holds(Comparison c, Word left, Word right) {
  switch (c) {
    case Comparison::less:
      return left < right;
    case Comparison::less_or_equal:
      return left <= right;
    case Comparison::greater:
      return left > right;
    case Comparison::greater_or_equal:
      return left >= right;
    case Comparison::equal:
      return left == right;
    case Comparison::not_equal:
      return left != right;
  }
  return false;
}

// How many times `for NAME = from to last step by` runs: none when `from` is already past
// `last`; the counter never wraps.
constexpr std::uint32_t for_count(Word from, Word last, Word by) {
  if (by > 0 && from <= last) return static_cast<std::uint32_t>((std::int32_t{last} - from) / by + 1);
  if (by < 0 && from >= last)
    return static_cast<std::uint32_t>((std::int32_t{from} - last) / -std::int32_t{by} + 1);
  return 0;
}

}  // namespace vfx
