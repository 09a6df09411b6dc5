// SPDX-License-Identifier: GPL-3.0-or-later
// Running a routine under a trace, and its summary.
#pragma once
#include "pc/machine.h"
#include "pc/trace.h"
#include "program/effects/catalogue.h"

namespace session {

// Runs `routine` on the bound machine, whose program has started up, every event going to
// `sink` with times from the routine's start; the trace ends when the routine returns.
void run_traced(pc::Machine& machine, effects::Routine routine, pc::TraceSink& sink);

// The summary of `routine` run as a fresh demo run would meet it, on `cpu`.
pc::TraceSummary summarize_routine(effects::Routine routine, const pc::CpuPreset& cpu = pc::default_cpu());

}  // namespace session
