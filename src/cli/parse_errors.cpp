// SPDX-License-Identifier: GPL-3.0-or-later
// CLI11's errors turned into the program's own one-line messages.
#include "cli/parse_errors.h"

#include <CLI/CLI.hpp>

#include "session/printable.h"

namespace cli {

namespace {

// The parser's messages start with the option's name: "--cpu: At Most 1 required ...".
std::string leading_name(const std::string& what) { return what.substr(0, what.find(':')); }

// The first argument the parser left over, in command-line order, from the innermost
// command that has one; "--" itself is not one.
std::string first_extra(const CLI::App& top) {
  const CLI::App* at = &top;
  std::string extra;
  for (;;) {
    for (const std::string& left : at->remaining())
      if (left != "--") {
        extra = left;
        break;
      }
    const std::vector<CLI::App*> subs = at->get_subcommands();
    if (subs.empty()) return extra;
    at = subs.back();
  }
}

// "wav or flac" from the type shown in help, "TEXT:{wav,flac}"; "1 to 8" from a range's,
// "INT:INT in [1 - 8]".
std::string allowed_values(const CLI::Option& option) {
  std::string type = option.get_type_name();
  if (const auto range = type.find(" in ["); range != std::string::npos) {
    type = type.substr(range + 5, type.find(']', range) - range - 5);
    const auto dash = type.find(" - ");
    return dash == std::string::npos ? std::string() : type.substr(0, dash) + " to " + type.substr(dash + 3);
  }
  const auto open = type.find('{');
  if (open == std::string::npos) return {};
  type = type.substr(open + 1, type.find('}', open) - open - 1);
  const auto last = type.rfind(',');
  if (last != std::string::npos) type.replace(last, 1, " or ");
  for (std::size_t comma; (comma = type.find(',')) != std::string::npos;) type.replace(comma, 1, ", ");
  return type;
}

std::string message(const CLI::ParseError& e, const CLI::App& top, const CLI::App* where) {
  const std::string what = e.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
    const std::string extra = first_extra(top);
    const std::string option = extra.substr(0, extra.find('='));
    if (where && top.get_option_no_throw(option)) return option + " does not apply to " + where->get_name();
    if (extra.starts_with("-")) return "unknown option " + session::quoted(extra);
    if (!where) return session::quoted(extra) + " is not a subcommand";
    return "unexpected argument " + session::quoted(extra);
  }
  if (dynamic_cast<const CLI::RequiredError*>(&e)) {
    if (what.find("subcommand") != std::string::npos) return "a subcommand is needed";
    return what.substr(0, what.find(" is required")) + " is required";
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&e)) {
    const auto at = what.find(" excludes ");
    return what.substr(0, at) + " and " + what.substr(at + 10) + " do not go together";
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
    const std::string name = leading_name(what);
    if (what.find("At Most") != std::string::npos) return name + " is given twice";
    return name + " needs a value";
  }
  if (dynamic_cast<const CLI::ValidationError*>(&e)) {
    const std::string name = leading_name(what);
    const CLI::App* in = where ? where : &top;
    const CLI::Option* option = in->get_option_no_throw(name);
    if (!option) return what;
    const std::string given = option->results().empty() ? std::string() : option->results().back();
    const std::string allowed = allowed_values(*option);
    return name + " " + session::quoted(given) + " is not allowed" +
           (allowed.empty() ? "" : "; it takes " + allowed);
  }
  return what;
}

}  // namespace

const CLI::App* command_in_parse(const CLI::App& top) {
  const std::vector<CLI::App*> subs = top.get_subcommands();
  return subs.empty() ? nullptr : subs.back();
}

std::string help_pointer(const CLI::App* command) {
  return "see vornaby " + (command ? command->get_name() + " " : std::string()) + "--help";
}

std::string parse_error_line(const CLI::ParseError& error, const CLI::App& top) {
  const CLI::App* where = command_in_parse(top);
  return message(error, top, where) + "; " + help_pointer(where);
}

}  // namespace cli
