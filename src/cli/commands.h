#pragma once
#include <functional>

namespace CLI {
class App;
}

namespace cli {

// The command the command line chose; runs it and returns the exit status.
using Command = std::function<int()>;

// Each command adds its flag or subcommand to the parser and, when it is chosen, sets
// `chosen`.
void add_screen_test(CLI::App& cli, Command& chosen);
void add_window(CLI::App& cli, Command& chosen);
void add_replay(CLI::App& cli, Command& chosen);
// The demo itself, the command when no other is chosen.
void add_demo(CLI::App& cli, Command& chosen);
void add_list(CLI::App& cli, Command& chosen);
void add_trace(CLI::App& cli, Command& chosen);
void add_headless(CLI::App& cli, Command& chosen);
void add_play(CLI::App& cli, Command& chosen);
void add_render(CLI::App& cli, Command& chosen);
void add_spectrogram(CLI::App& cli, Command& chosen);

}  // namespace cli
