// SPDX-License-Identifier: GPL-3.0-or-later
// The VGA's frames in virtual time and when blink and cursor turn.
#include "vga/blink.h"

#include <cstdint>
#include <numeric>

namespace vga {

namespace {

// Frames per virtual-time unit, kNum / kDen in lowest terms. Quotient and remainder are taken
// apart so nothing overflows 64 bits over the 30 years the clock lasts.
constexpr std::uint64_t kCommon = std::gcd(kDotClockHz, kDotsPerFrame* pc::kUnitsPerSecond);
constexpr std::uint64_t kNum = kDotClockHz / kCommon;
constexpr std::uint64_t kDen = kDotsPerFrame * pc::kUnitsPerSecond / kCommon;
static_assert(kDen <= UINT64_MAX / kNum);

}  // namespace

std::uint64_t frame_at(pc::VTime now) { return now / kDen * kNum + now % kDen * kNum / kDen; }

pc::VTime frame_start(std::uint64_t n) { return n / kNum * kDen + (n % kNum * kDen + kNum - 1) / kNum; }

bool text_blink_shown(pc::VTime now) { return frame_at(now) % kTextBlinkFrames < kTextBlinkFrames / 2; }

bool cursor_blink_shown(pc::VTime now) { return frame_at(now) % kCursorBlinkFrames < kCursorBlinkFrames / 2; }

pc::VTime next_blink_change(pc::VTime now) {
  constexpr std::uint64_t kStep = kCursorBlinkFrames / 2;
  return frame_start((frame_at(now) / kStep + 1) * kStep);
}

}  // namespace vga
