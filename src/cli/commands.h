// SPDX-License-Identifier: GPL-3.0-or-later
// The subcommands: each adds itself to the parser and sets the command to run.
#pragma once
#include <functional>
#include <stdexcept>

namespace CLI {
class App;
}

namespace cli {

class GlobalOptions;

// The command the command line chose; runs it and returns the exit status.
using Command = std::function<int()>;

// A command line that parses but asks for something that cannot be: one line, without the
// program's name, said with exit status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Each command adds its flag or subcommand to the parser, with the global options that apply
// to it, and, when it is chosen, sets `chosen`; it reads the global options' values when it
// runs.
void add_test_card(CLI::App& cli, Command& chosen);
void add_window(CLI::App& cli, Command& chosen, const GlobalOptions& globals);
// The demo itself, the command when no other is chosen.
void add_demo(CLI::App& cli, Command& chosen, const GlobalOptions& globals);
void add_list(CLI::App& cli, Command& chosen, GlobalOptions& globals);
void add_info(CLI::App& cli, Command& chosen, GlobalOptions& globals);
void add_play(CLI::App& cli, Command& chosen, GlobalOptions& globals);
void add_render(CLI::App& cli, Command& chosen, GlobalOptions& globals);
void add_spectrogram(CLI::App& cli, Command& chosen, GlobalOptions& globals);
void add_trace(CLI::App& cli, Command& chosen, GlobalOptions& globals);
void add_replay(CLI::App& cli, Command& chosen, GlobalOptions& globals);
void add_headless(CLI::App& cli, Command& chosen, GlobalOptions& globals);

}  // namespace cli
