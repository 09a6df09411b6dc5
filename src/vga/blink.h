// SPDX-License-Identifier: GPL-3.0-or-later
// The VGA's frame timing: when text blinks and the cursor turns.
#pragma once
#include <cstdint>

#include "pc/vtime.h"

namespace vga {

// The VGA in 80 x 25 text mode draws 70.0866 frames a second (a 28.322 MHz dot clock, 900
// dots a line, 449 lines a frame); frame 0 begins at virtual time 0.
inline constexpr std::uint64_t kDotClockHz = 28'322'000;
inline constexpr std::uint64_t kDotsPerFrame = 900 * 449;

// The frame being drawn at `now`.
std::uint64_t frame_at(pc::VTime now);
// When frame `n` begins: the first virtual time whose frame_at is n.
pc::VTime frame_start(std::uint64_t n);

// Blinking text shows for 16 frames and hides for 16; the cursor shows for 8 and hides for 8.
// Both start shown in frame 0.
inline constexpr std::uint64_t kTextBlinkFrames = 32;
inline constexpr std::uint64_t kCursorBlinkFrames = 16;
bool text_blink_shown(pc::VTime now);
bool cursor_blink_shown(pc::VTime now);

// The next time after `now` at which the cursor or blinking text changes: the next multiple
// of 8 frames. A front end whose screen is unchanged need draw no frame before it.
pc::VTime next_blink_change(pc::VTime now);

}  // namespace vga
