// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's top level: the subcommands, the global options, and the status of the run.
#include "cli/cli.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "cli/commands.h"
#include "cli/global_options.h"
#include "cli/parse_errors.h"
#include "cli/standard_output.h"
#include "session/printable.h"

namespace cli {

namespace {

// The line may quote what was typed: escaped, so that it cannot drive the terminal.
int usage_error(const std::string& line) {
  std::fprintf(stderr, "vornaby: %s\n", session::printable(line, 1000).c_str());
  return 2;
}

}  // namespace

int run_cli(int argc, char** argv) {
  CLI::App cli{
      "vornaby - a demo that plays 68 PC-speaker effects on an emulated 486.\n"
      "With no subcommand, vornaby runs the demo in the terminal, with sound.",
      "vornaby"};
  cli.set_version_flag("--version", "vornaby 0.1.0");
  // Options given twice are told apart after parsing, with the program's own message.
  cli.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  GlobalOptions globals(cli);
  Command chosen;
  add_demo(cli, chosen, globals);
  add_test_card(cli, chosen);
  add_window(cli, chosen, globals);
  // In the order a user meets them.
  add_list(cli, chosen, globals);
  add_info(cli, chosen, globals);
  add_play(cli, chosen, globals);
  add_render(cli, chosen, globals);
  add_spectrogram(cli, chosen, globals);
  add_trace(cli, chosen, globals);
  add_replay(cli, chosen, globals);
  add_headless(cli, chosen, globals);
  // The top level takes no positionals, so nothing may follow a "--" that comes before the
  // subcommand (the parser would take a subcommand's name after it as the subcommand).
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!cli.get_subcommands([&arg](const CLI::App* sub) { return sub->get_name() == arg; }).empty()) break;
    if (arg == "--" && i + 1 < argc)
      return usage_error("unexpected argument " + session::quoted(argv[i + 1]) + "; see vornaby --help");
  }
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return checked_output(cli.exit(e));
  } catch (const CLI::CallForAllHelp& e) {
    return checked_output(cli.exit(e));
  } catch (const CLI::CallForVersion& e) {
    return checked_output(cli.exit(e));
  } catch (const CLI::ParseError& e) {
    return usage_error(parse_error_line(e, cli));
  } catch (const UsageError& e) {
    return usage_error(std::string(e.what()) + "; " + help_pointer(command_in_parse(cli)));
  }
  const CLI::App* command = command_in_parse(cli);
  // What runs without a subcommand (the window, the test card, the window's size) applies to
  // nothing else; the global options are checked for each command apart.
  if (command)
    for (const CLI::Option* option : cli.get_options())
      if (option->count() > 0 && !GlobalOptions::is_global(option->get_name()))
        return usage_error(option->get_name() + " does not apply to " + command->get_name() + "; " +
                           help_pointer(command));
  for (const CLI::App* level : {static_cast<const CLI::App*>(&cli), command}) {
    if (!level) continue;
    // A flag counts each time it is given, as an option with a value does.
    for (const CLI::Option* option : level->get_options())
      if (option->get_items_expected_max() <= 1 && option->count() > 1)
        return usage_error(option->get_name() + " is given twice; " + help_pointer(command));
  }
  const bool screen_test = cli.count("--screen-test") > 0;
  std::string error;
  if (!globals.resolve(command, screen_test ? "--screen-test" : "the demo",
                       screen_test ? kUsesNothing : kRunsMachine | kMakesSound, error))
    return usage_error(error);
  try {
    return checked_output(chosen ? chosen() : 0);
  } catch (const UsageError& e) {
    return usage_error(std::string(e.what()) + "; " + help_pointer(command));
  }
}

}  // namespace cli
