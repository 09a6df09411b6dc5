// SPDX-License-Identifier: GPL-3.0-or-later
// Reading an effect file into a program that runs.
#pragma once
#include <string_view>

#include "program/vfx/parsed_file.h"

namespace vfx {

// Blocks inside blocks go at most this deep, and so do parentheses and signs in a value.
inline constexpr int kMaxNesting = 32;

// The program `text` says, or a SyntaxError at the first fault: of the text itself, of the
// grammar, of a name (undeclared, declared twice, a constant or a loop's counter set, a word
// of the language), or of a value known before the run (a division by zero, a tick count or a
// loop's step out of range). docs/effects-language.md is the language.
Program parse(std::string_view text);

}  // namespace vfx
