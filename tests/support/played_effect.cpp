// SPDX-License-Identifier: GPL-3.0-or-later
// An effect as the ports saw it, rebuilt from its trace.
#include "support/played_effect.h"

#include <gtest/gtest.h>

#include "pc/machine.h"
#include "pc/platform.h"
#include "program/effects/catalogue.h"
#include "program/effects/names.h"
#include "program/shell/program.h"
#include "session/traced.h"

namespace testing_support {

void SpeakerLog::record(const pc::TraceEvent& e) {
  if (e.type == pc::TraceEvent::Type::mark && std::string_view(e.name) == "tone_on") {
    calls.push_back({static_cast<std::uint16_t>(e.value), false, false, 0, e.time});
    return;
  }
  if (e.type != pc::TraceEvent::Type::out) return;
  const auto value = static_cast<std::uint8_t>(e.value);
  if (e.port == 0x43 && (value >> 6) == 2 && (value & 0x30) != 0) {
    low_byte_next_ = true;
    if (!calls.empty()) calls.back().from_silence = true;
  } else if (e.port == 0x42) {
    if (low_byte_next_) {
      low_ = value;
    } else if (!calls.empty()) {
      calls.back().loaded = true;
      calls.back().divisor = static_cast<std::uint16_t>(low_ | value << 8);
    }
    low_byte_next_ = !low_byte_next_;
  } else if (e.port == 0x61) {
    if ((value & 3) == 0) ++silences;
  } else {
    return;
  }
  writes.push_back({e.time, e.port, value});
}

std::vector<std::uint16_t> PlayedEffect::voice(std::size_t first, std::size_t stride) const {
  std::vector<std::uint16_t> result;
  for (std::size_t i = first; i < log.calls.size(); i += stride) result.push_back(log.calls[i].freq);
  return result;
}

PlayedEffect play_effect(std::string_view item, const pc::CpuPreset& cpu) {
  PlayedEffect played;
  const effects::Item* found = effects::find_item(item);
  if (!found || !found->routine) {
    ADD_FAILURE() << "no routine for " << item;
    return played;
  }
  pc::Machine machine(cpu);
  pc::Bind bind(machine);
  shell::start_up();
  pc::SummaryCounter counter;
  pc::TraceTee tee;
  tee.add(&counter);
  tee.add(&played.log);
  session::run_traced(machine, found->routine, tee);
  played.summary = counter.summary();
  played.silent_at_end = (machine.bus_in(0x61) & 3) == 0;
  return played;
}

}  // namespace testing_support
