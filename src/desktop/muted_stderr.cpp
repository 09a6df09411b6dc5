// SPDX-License-Identifier: GPL-3.0-or-later
// Standard error muted while a library prints what the program says in its own words.
#include "desktop/muted_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace desktop {

MutedStderr::MutedStderr() {
  std::fflush(stderr);
  saved_ = dup(STDERR_FILENO);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  if (null >= 0) ::close(null);
}

MutedStderr::~MutedStderr() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  ::close(saved_);
}

}  // namespace desktop
