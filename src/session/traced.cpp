// SPDX-License-Identifier: GPL-3.0-or-later
// A routine run under a trace, and its summary.
#include "session/traced.h"

#include "program/shell/program.h"
#include "session/session.h"

namespace session {

void run_traced(pc::Machine& machine, const std::function<void()>& routine, pc::TraceSink& sink) {
  machine.set_trace(&sink);
  try {
    routine();
  } catch (...) {
    machine.set_trace(nullptr);
    throw;
  }
  machine.end_trace();
  machine.set_trace(nullptr);
}

pc::TraceSummary summarize_routine(const std::function<void()>& routine, const pc::CpuPreset& cpu) {
  Session session(cpu);
  shell::start_up();
  pc::SummaryCounter counter;
  run_traced(session.machine(), routine, counter);
  return counter.summary();
}

}  // namespace session
