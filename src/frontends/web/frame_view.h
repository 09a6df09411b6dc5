// SPDX-License-Identifier: GPL-3.0-or-later
// The picture the page shows of the demo's screen, redrawn only when it can have changed.
#pragma once
#include <array>
#include <cstdint>

#include "pc/text_screen.h"
#include "pc/vtime.h"
#include "vga/frame.h"

namespace web {

// The picture the page shows: the VGA frame as a 4:3 display shows it, 720 x 540 pixels a
// step (vga::scale). Redrawn only when it can have changed: when the screen did, when the
// cursor or blinking text changes phase (if the screen shows either), or when another size
// is asked for.
class FrameView {
 public:
  // Redraws the picture of `screen` at virtual time `now`, `factor` steps large (1 to
  // vga::kMaxScale), if it can differ from the one held; true when it was redrawn.
  bool update(const pc::TextScreen& screen, pc::VTime now, int factor);
  // Forgets what was drawn: the next update redraws.
  void invalidate() { drawn_ = false; }
  // RGB, row 0 at the top.
  const vga::Frame& picture() const { return phases_[static_cast<std::size_t>(shown_)]; }
  // The rows of the picture that the last redraw changed (all of them after a first draw or
  // a change of size; none when the redraw gave the same picture).
  int first_changed_row() const { return first_changed_; }
  int changed_rows() const { return changed_rows_; }

  // What the screen last updated shows by itself while it stays as it is, a picture for each
  // quarter of the blink cycle (8 VGA frames: vga/blink.h), from the quarter that begins at
  // frame 0: the cursor's two phases and blinking text's two.
  struct Turns {
    std::array<const vga::Frame*, 4> pictures{};
    std::array<int, 4> ids{};  // the same number where two quarters show the same picture
    int first_row = 0;         // the rows in which the pictures differ
    int rows = 0;              // none: nothing turns
  };
  // Draws the pictures not drawn yet; valid until the next update.
  Turns turns(const pc::TextScreen& screen);
  // The page shows the picture of `quarter` (0 to 3) of the last turns() now: the next update
  // sends what differs from it.
  void shown_as(int quarter);

 private:
  vga::Frame frame_;
  std::array<vga::Frame, 4> phases_;  // by blink phase: bit 0 text shown, bit 1 cursor shown
  std::array<bool, 4> cached_{};      // which of them show the screen as it is
  int shown_ = 0;
  int first_changed_ = 0;
  int changed_rows_ = 0;
  bool drawn_ = false;
  int factor_ = 0;
  std::uint64_t version_ = 0;
  pc::VTime next_change_ = 0;
};

}  // namespace web
