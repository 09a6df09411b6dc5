// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/traced.h"

#include "program/shell/program.h"
#include "session/session.h"

namespace session {

void run_traced(pc::Machine& machine, effects::Routine routine, pc::TraceSink& sink) {
  machine.set_trace(&sink);
  routine();
  machine.end_trace();
  machine.set_trace(nullptr);
}

pc::TraceSummary summarize_routine(effects::Routine routine, const pc::CpuPreset& cpu) {
  Session session(cpu);
  shell::start_up();
  pc::SummaryCounter counter;
  run_traced(session.machine(), routine, counter);
  return counter.summary();
}

}  // namespace session
