#include "app/cli.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "app/commands.h"

namespace app {

int run_cli(int argc, char** argv) {
  CLI::App cli{"vornaby - PC-speaker sound effects on an emulated 486", "vornaby"};
  cli.set_version_flag("--version", "vornaby 0.1.0");
  Command chosen;
  add_screen_test(cli, chosen);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }
  return chosen ? chosen() : 0;
}

}  // namespace app
