// SPDX-License-Identifier: GPL-3.0-or-later
// The parser's errors in the program's own words.
#pragma once
#include <string>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

namespace cli {

// The subcommand the parser was in when it stopped (nullptr: the top level).
const CLI::App* command_in_parse(const CLI::App& top);

// "see vornaby render --help", or "see vornaby --help" at the top level.
std::string help_pointer(const CLI::App* command);

// One line, without the program's name, for an error of the command-line parser: what was
// wrong, naming the option or argument, and where to read about it.
std::string parse_error_line(const CLI::ParseError& error, const CLI::App& top);

}  // namespace cli
