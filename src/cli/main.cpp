// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <exception>
#include <new>

#include "cli/cli.h"

int main(int argc, char** argv) {
  // Whatever a command lets through still ends in one line and a status, never an abort;
  // the files it was writing are removed on the way out.
  try {
    return cli::run_cli(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("vornaby: out of memory\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vornaby: %s\n", e.what());
  }
  return 1;
}
