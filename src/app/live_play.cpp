#include "app/live_play.h"

#include "app/effect_runner.h"
#include "app/live_audio.h"
#include "app/sync_host.h"
#include "pc/machine.h"
#include "pc/platform.h"

namespace app {

LivePlay play_live(std::span<const effects::Item* const> items, const pc::CpuPreset& cpu) {
  LivePlay result;
  pc::Machine machine(cpu);
  pc::Bind bind(machine);
  start_demo(machine);
  LiveAudio live(machine);
  result.opened = live.open();
  if (!result.opened) {
    result.notice = live.device_error();
    return result;
  }
  SyncHost host([&live] { live.sync(); });
  machine.set_host(&host);
  const pc::VTime start = machine.now();
  for (const effects::Item* item : items) item->routine();
  result.length = machine.now() - start;
  machine.set_host(nullptr);
  result.underruns = live.underruns();
  live.finish();
  result.notice = live.notice();
  return result;
}

}  // namespace app
