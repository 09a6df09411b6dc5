// SPDX-License-Identifier: GPL-3.0-or-later
// The page's picture of the screen: the four blink phases drawn once each and kept.
#include "frontends/web/frame_view.h"

#include <cstring>
#include <limits>

#include "vga/blink.h"
#include "vga/rasterizer.h"
#include "vga/scale.h"

namespace web {

namespace {

// Whether anything on the screen changes with the blink phases: the cursor, where it shows,
// or a cell with the blink bit.
bool turns(const pc::TextScreen& screen) {
  if (screen.cursor_visible() && pc::TextScreen::inside(screen.cursor_row(), screen.cursor_col()))
    return true;
  for (int row = 0; row < pc::TextScreen::kRows; ++row)
    for (int col = 0; col < pc::TextScreen::kCols; ++col)
      if (screen.at(row, col).attr & 0x80) return true;
  return false;
}

}  // namespace

bool FrameView::update(const pc::TextScreen& screen, pc::VTime now, int factor) {
  if (drawn_ && factor == factor_ && screen.version() == version_ && now < next_change_) return false;
  if (!drawn_ || factor != factor_ || screen.version() != version_) cached_.fill(false);
  // A screen left as it is shows at most four pictures, one for each phase of blinking text
  // and cursor: each is drawn once and kept, so that an idle screen's turns cost no drawing.
  const int phase = (vga::text_blink_shown(now) ? 1 : 0) | (vga::cursor_blink_shown(now) ? 2 : 0);
  const int before = drawn_ && cached_[static_cast<std::size_t>(shown_)] ? shown_ : -1;
  if (!cached_[static_cast<std::size_t>(phase)]) {
    vga::rasterize(screen, now, frame_);
    vga::scale(frame_, factor, true, phases_[static_cast<std::size_t>(phase)]);
    cached_[static_cast<std::size_t>(phase)] = true;
  }
  shown_ = phase;
  const vga::Frame& now_shown = picture();
  if (before < 0) {
    first_changed_ = 0;
    changed_rows_ = now_shown.height;
  } else {
    // A turn of the cursor or of blinking text changes a few rows: only they go to the page.
    const vga::Frame& old = phases_[static_cast<std::size_t>(before)];
    const auto row_bytes = static_cast<std::size_t>(now_shown.width) * 3;
    const auto same = [&](int y) {
      const std::size_t at = static_cast<std::size_t>(y) * row_bytes;
      return std::memcmp(old.rgb.data() + at, now_shown.rgb.data() + at, row_bytes) == 0;
    };
    int first = 0, end = now_shown.height;
    while (first < end && same(first)) ++first;
    while (end > first && same(end - 1)) --end;
    first_changed_ = first;
    changed_rows_ = end - first;
  }
  drawn_ = true;
  factor_ = factor;
  version_ = screen.version();
  next_change_ = turns(screen) ? vga::next_blink_change(now) : std::numeric_limits<pc::VTime>::max();
  return true;
}

}  // namespace web
