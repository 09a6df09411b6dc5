// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "desktop/signals.h"

namespace cli {

// While a command writes an audio file, Ctrl-C and the other stop signals only note the
// signal; the work ends at the next block of samples (desktop::throw_if_stopped throws
// desktop::Interrupted), so that the unfinished file is removed rather than left half-written.
struct StopBetweenBlocks {
  StopBetweenBlocks() { desktop::install_signal_handlers({}); }
  ~StopBetweenBlocks() { desktop::uninstall_signal_handlers(); }
  StopBetweenBlocks(const StopBetweenBlocks&) = delete;
  StopBetweenBlocks& operator=(const StopBetweenBlocks&) = delete;
};

}  // namespace cli
