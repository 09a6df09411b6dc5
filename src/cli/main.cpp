// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry: the command line, and the last line of defence for what it lets through.
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>

#include "cli/cli.h"

int main(int argc, char** argv) {
  // A write past the file size limit fails with EFBIG, reported as any failed write is,
  // rather than ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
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
