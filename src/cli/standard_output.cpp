// SPDX-License-Identifier: GPL-3.0-or-later
// Standard output flushed and checked at the end of a command.
#include "cli/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace cli {

int checked_output(int status) {
  std::cout.flush();
  // errno still holds the cause of a write that failed earlier, and a flush that fails
  // sets it anew.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout) && std::cout.good()) return status;
  const int error = errno != 0 ? errno : EIO;
  std::fprintf(stderr, "vornaby: cannot write standard output: %s\n", std::strerror(error));
  return 1;
}

}  // namespace cli
