// SPDX-License-Identifier: GPL-3.0-or-later
// The clock-tick wait of the processor-timed effects.
#include "program/tones/raw.h"

namespace tones {

// pc::FastPaths::skip_time_of_day_polls repeats this loop's iterations (pc/fast_paths.h).
//   mov ah,0 / int 1Ah / mov bl,dl / add bl,TICKS / again: mov ah,0 / int 1Ah / cmp dl,bl /
//   jne again
void tick_wait(std::uint8_t ticks) {
  pc::execute(pc::Work::tick_entry);
  const auto target = static_cast<std::uint8_t>(pc::bios_time_of_day().low + ticks);
  for (;;) {
    pc::execute(pc::Work::tick_step);
    // The service itself counts a pending tick, so this ends even with interrupts masked.
    if (static_cast<std::uint8_t>(pc::bios_time_of_day().low) == target) return;
    pc::skip_time_of_day_polls();
  }
}

}  // namespace tones
