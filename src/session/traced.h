// SPDX-License-Identifier: GPL-3.0-or-later
// Running a routine under a trace, and its summary.
#pragma once
#include <functional>

#include "pc/machine.h"
#include "pc/trace.h"

namespace session {

// Runs `routine` on the bound machine, whose program has started up, every event going to
// `sink` with times from the routine's start; the trace ends when the routine returns. What
// the routine throws goes on to the caller, the machine no longer tracing.
void run_traced(pc::Machine& machine, const std::function<void()>& routine, pc::TraceSink& sink);

// The summary of `routine` run as a fresh demo run would meet it, on `cpu`.
pc::TraceSummary summarize_routine(const std::function<void()>& routine,
                                   const pc::CpuPreset& cpu = pc::default_cpu());

}  // namespace session
