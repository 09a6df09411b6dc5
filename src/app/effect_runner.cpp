#include "app/effect_runner.h"

#include "pc/platform.h"
#include "speaker/tone.h"

namespace app {

void start_demo(pc::Machine& machine) {
  speaker::start_program();
  speaker::calibrate_wait();
  const pc::VTime edge = (machine.now() / pc::kUnitsPerPitClock + 1) * pc::kUnitsPerPitClock;
  machine.idle_until(edge);
}

void run_traced(pc::Machine& machine, effects::Routine routine, pc::TraceSink& sink) {
  machine.set_trace(&sink);
  routine();
  machine.end_trace();
  machine.set_trace(nullptr);
}

pc::TraceSummary summarize_routine(effects::Routine routine, const pc::CpuPreset& cpu) {
  pc::Machine machine(cpu);
  pc::Bind bind(machine);
  start_demo(machine);
  pc::SummaryCounter counter;
  run_traced(machine, routine, counter);
  return counter.summary();
}

}  // namespace app
