#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "app/demo.h"
#include "pc/machine.h"
#include "pc/platform.h"
#include "pc/trace.h"
#include "support/scripted_keys.h"
#include "textwin/screen.h"

namespace testing_support {

// One run of the whole demo on a fresh machine with scripted keys.
struct DemoRun {
  // shots[i] and times[i]: the screen and the virtual time while the demo waits for key i;
  // the last are those it was left waiting on when the keys ran out.
  std::vector<pc::TextScreen> shots;
  std::vector<pc::VTime> times;
  std::optional<int> exit_status;  // none when the keys ran out first
  pc::TextScreen final_screen;
  pc::VTime end_time = 0;
  pc::TraceLog trace;  // from the moment key `trace_from` was handed over
};

inline DemoRun run_demo(std::vector<std::uint16_t> keys, std::size_t trace_from = SIZE_MAX) {
  DemoRun run;
  pc::Machine machine;
  pc::Bind bind(machine);
  ScriptedKeys host(std::move(keys));
  host.before_key = [&](std::size_t i) {
    run.shots.push_back(machine.screen());
    run.times.push_back(machine.now());
    if (i == trace_from) machine.set_trace(&run.trace);
  };
  machine.set_host(&host);
  try {
    run.exit_status = app::run_demo(machine);
  } catch (const KeysExhausted&) {
  }
  machine.set_trace(nullptr);
  run.final_screen = machine.screen();
  run.end_time = machine.now();
  textwin::video_init();
  return run;
}

}  // namespace testing_support
