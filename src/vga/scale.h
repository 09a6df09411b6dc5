// SPDX-License-Identifier: GPL-3.0-or-later
// Scaling the VGA frame by whole steps, or to a 4:3 display.
#pragma once
#include "vga/frame.h"

namespace vga {

inline constexpr int kMaxScale = 8;

// `in` enlarged `factor` times (1 to kMaxScale) with every pixel an exact block, or, with
// `aspect`, as a 4:3 display shows it: width times `factor`, height width * 3/4 * factor
// (720 x 400 becomes 720 x 540 per step), each output row the area-weighted mean of the
// input rows it covers. Integer arithmetic throughout, so the pixels are the same on every
// host. Throws std::invalid_argument for a factor out of range.
Frame scale(const Frame& in, int factor, bool aspect);
// The same into `out`, whose storage is kept from call to call (for a window's frames).
void scale(const Frame& in, int factor, bool aspect, Frame& out);
// `out`, scaled so from an earlier frame of the size of `in`, made what scale() makes of `in`
// where the two frames differ only within `changed`: only the pixels those reach are drawn
// again, and returned.
Box rescale(const Frame& in, int factor, bool aspect, const Box& changed, Frame& out);

}  // namespace vga
