// vornaby list: every item of every pull-down in menu order.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "program/effects/catalogue.h"
#include "program/effects/names.h"

namespace cli {

namespace {

int list() {
  std::printf("%-10s %3s  %-10s %-16s %-15s %s\n", "pull-down", "row", "label", "routine", "kind", "length");
  for (const effects::Pulldown& p : effects::catalogue()) {
    for (const effects::Item& item : p.items) {
      const char* routine = item.routine ? item.routine_name : "none";
      const char* kind = !item.routine                          ? "-"
                         : item.timing == effects::Timing::tone ? "tone-timed"
                                                                : "processor-timed";
      const std::string length = item.nominal_ms ? std::to_string(item.nominal_ms) + " ms" : "-";
      std::printf("%-10s %3d  %-10s %-16s %-15s %s\n", p.title, item.row, effects::label_text(item).c_str(),
                  routine, kind, length.c_str());
    }
    // The Voodoo pull-down ends with the shell's own item.
    if (&p == &effects::catalogue().front())
      std::printf("%-10s %3d  %-10s %-16s %-15s %s\n", p.title, 10, "QUIT!", "farewell_screen", "-", "-");
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

void add_list(CLI::App& cli, Command& chosen) {
  cli.add_subcommand("list", "List every item of every pull-down: row, label, routine, kind, length")
      ->callback([&chosen] { chosen = list; });
}

}  // namespace cli
