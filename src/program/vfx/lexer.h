// SPDX-License-Identifier: GPL-3.0-or-later
// The words, numbers and signs of an effect file, with their places.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "program/vfx/errors.h"

namespace vfx {

struct Token {
  enum class Kind : unsigned char { name, number, sign, newline, end };
  Kind kind = Kind::end;
  std::string text;          // name or sign as written
  unsigned long number = 0;  // 0 to 65535
  Position at;
};

inline constexpr std::size_t kMaxNameLength = 64;

// The tokens of `text`, ending with one `end`. UTF-8 throughout (a byte-order mark first is
// skipped), characters past ASCII only in comments, no control characters but tab, carriage
// return and line feed; `#` comments to the end of the line. Line ends inside parentheses
// are blanks, and a run of line ends is one token. Throws SyntaxError.
std::vector<Token> tokenize(std::string_view text);

// How a token is named in a message: `tone`, `{`, a number, the end of the line.
std::string described(const Token& token);

}  // namespace vfx
