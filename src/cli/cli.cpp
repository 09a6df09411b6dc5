#include "cli/cli.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "cli/commands.h"

namespace cli {

int run_cli(int argc, char** argv) {
  CLI::App cli{"vornaby - PC-speaker sound effects on an emulated 486", "vornaby"};
  cli.set_version_flag("--version", "vornaby 0.1.0");
  Command chosen;
  add_demo(cli, chosen);
  add_screen_test(cli, chosen);
  add_window(cli, chosen);
  add_replay(cli, chosen);
  add_list(cli, chosen);
  add_trace(cli, chosen);
  add_headless(cli, chosen);
  add_play(cli, chosen);
  add_render(cli, chosen);
  add_spectrogram(cli, chosen);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return cli.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "vornaby: %s (see vornaby --help)\n", e.what());
    return 2;
  }
  return chosen ? chosen() : 0;
}

}  // namespace cli
