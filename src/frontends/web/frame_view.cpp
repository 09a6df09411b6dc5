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

bool shows_cursor(const pc::TextScreen& screen) {
  return screen.cursor_visible() && pc::TextScreen::inside(screen.cursor_row(), screen.cursor_col());
}

bool blinks_text(const pc::TextScreen& screen) {
  for (int row = 0; row < pc::TextScreen::kRows; ++row)
    for (int col = 0; col < pc::TextScreen::kCols; ++col)
      if (screen.at(row, col).attr & 0x80) return true;
  return false;
}

// Whether anything on the screen changes with the blink phases.
bool turns_by_itself(const pc::TextScreen& screen) { return shows_cursor(screen) || blinks_text(screen); }

// The phase of a picture: bit 0 blinking text shown, bit 1 the cursor.
int phase_at(pc::VTime now) {
  return (vga::text_blink_shown(now) ? 1 : 0) | (vga::cursor_blink_shown(now) ? 2 : 0);
}

constexpr std::uint64_t kQuarterFrames = vga::kCursorBlinkFrames / 2;

int phase_of_quarter(std::uint64_t quarter) { return phase_at(vga::frame_start(quarter * kQuarterFrames)); }

}  // namespace

bool FrameView::update(const pc::TextScreen& screen, pc::VTime now, int factor) {
  if (drawn_ && factor == factor_ && screen.version() == version_ && now < next_change_) return false;
  if (!drawn_ || factor != factor_ || screen.version() != version_) cached_.fill(false);
  // A screen left as it is shows at most four pictures, one for each phase of blinking text
  // and cursor: each is drawn once and kept, so that an idle screen's turns cost no drawing.
  const int phase = phase_at(now);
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
  next_change_ =
      turns_by_itself(screen) ? vga::next_blink_change(now) : std::numeric_limits<pc::VTime>::max();
  return true;
}

FrameView::Turns FrameView::turns(const pc::TextScreen& screen) {
  Turns t;
  // A phase's bit for what the screen does not show changes nothing: the ids leave it out.
  const int shown = (blinks_text(screen) ? 1 : 0) | (shows_cursor(screen) ? 2 : 0);
  for (std::size_t quarter = 0; quarter < 4; ++quarter) {
    const int phase = phase_of_quarter(quarter);
    const auto i = static_cast<std::size_t>(phase);
    if (!cached_[i]) {
      vga::rasterize(screen, vga::frame_start(quarter * kQuarterFrames), frame_);
      vga::scale(frame_, factor_, true, phases_[i]);
      cached_[i] = true;
    }
    t.pictures[quarter] = &phases_[i];
    t.ids[quarter] = phase & shown;
  }
  if (shown == 0) return t;
  const vga::Frame& first = *t.pictures[0];
  const auto row_bytes = static_cast<std::size_t>(first.width) * 3;
  const auto differs = [&](int y) {
    const std::size_t at = static_cast<std::size_t>(y) * row_bytes;
    for (const vga::Frame* p : t.pictures)
      if (std::memcmp(p->rgb.data() + at, first.rgb.data() + at, row_bytes) != 0) return true;
    return false;
  };
  int begin = 0, end = first.height;
  while (begin < end && !differs(begin)) ++begin;
  while (end > begin && !differs(end - 1)) --end;
  t.first_row = begin;
  t.rows = end - begin;
  return t;
}

void FrameView::shown_as(int quarter) { shown_ = phase_of_quarter(static_cast<std::uint64_t>(quarter) % 4); }

}  // namespace web
