// SPDX-License-Identifier: GPL-3.0-or-later
// Stop signals while a command works: noted, then acted on between blocks of samples.
#pragma once
#include "desktop/signals.h"

namespace cli {

// While a command runs for a while (writing a file, playing), Ctrl-C and the other stop
// signals only note the signal; the work ends at the next block of samples
// (desktop::throw_if_stopped throws desktop::Interrupted), so that the unfinished file is
// removed rather than left half-written. A second signal ends the process at once, and the
// handlers remove the temporary files on the way.
struct StopBetweenBlocks {
  StopBetweenBlocks() { desktop::install_signal_handlers({}); }
  ~StopBetweenBlocks() { desktop::uninstall_signal_handlers(); }
  StopBetweenBlocks(const StopBetweenBlocks&) = delete;
  StopBetweenBlocks& operator=(const StopBetweenBlocks&) = delete;
};

}  // namespace cli
