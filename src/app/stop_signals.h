#pragma once
#include "term/signals.h"

namespace app {

// While a command writes an audio file, Ctrl-C and the other stop signals only note the
// signal; the work ends at the next block of samples (term::throw_if_stopped throws
// term::Interrupted), so that the unfinished file is removed rather than left half-written.
struct StopBetweenBlocks {
  StopBetweenBlocks() { term::install_signal_handlers({}); }
  ~StopBetweenBlocks() { term::uninstall_signal_handlers(); }
  StopBetweenBlocks(const StopBetweenBlocks&) = delete;
  StopBetweenBlocks& operator=(const StopBetweenBlocks&) = delete;
};

}  // namespace app
