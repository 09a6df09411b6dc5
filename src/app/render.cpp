#include "app/render.h"

#include "app/effect_runner.h"
#include "app/sync_host.h"
#include "pc/platform.h"
#include "pc/replay.h"

namespace app {

pc::VTime render_routine(effects::Routine routine, const SampleOutput& output, const pc::CpuPreset& cpu) {
  pc::Machine machine(cpu);
  pc::Bind bind(machine);
  start_demo(machine);
  AudioPipe pipe(machine, output);
  SyncHost host([&pipe] { pipe.pump(); });
  machine.set_host(&host);
  const pc::VTime start = machine.now();
  routine();
  pipe.finish();
  machine.set_host(nullptr);
  return machine.now() - start;
}

std::vector<float> render_routine(effects::Routine routine, const pc::CpuPreset& cpu) {
  std::vector<float> samples;
  render_routine(
      routine, [&samples](std::span<const float> s) { samples.insert(samples.end(), s.begin(), s.end()); },
      cpu);
  return samples;
}

void render_trace(const pc::ParsedTrace& trace, const SampleOutput& output) {
  pc::Machine machine;
  AudioPipe pipe(machine, output);
  SyncHost host([&pipe] { pipe.pump(); });
  machine.set_host(&host);
  pc::replay(trace, machine);
  pipe.finish();
  machine.set_host(nullptr);
}

}  // namespace app
