#pragma once
#include "effects/catalogue.h"
#include "pc/machine.h"
#include "pc/trace.h"

namespace app {

// What the run time's start-up code does on a freshly powered-on machine (bound with
// pc::Bind): program-wide variables cleared and calibrate_wait run; then the clock is moved on
// to the next 8254 clock edge, so that a run recorded from there replays exactly.
void start_demo(pc::Machine& machine);

// Runs `routine` on a machine prepared by start_demo, every event going to `sink` with times
// from the routine's start; the trace ends when the routine returns.
void run_traced(pc::Machine& machine, effects::Routine routine, pc::TraceSink& sink);

// The summary of `routine` run as a fresh demo run would meet it, on `cpu`.
pc::TraceSummary summarize_routine(effects::Routine routine, const pc::CpuPreset& cpu = pc::default_cpu());

}  // namespace app
