#pragma once
#include <cstdint>

#include "pc/text_screen.h"
#include "pc/vtime.h"
#include "vga/frame.h"

namespace web {

// The VGA frame the page shows, redrawn only when it can have changed: when the screen did,
// or when the cursor or blinking text changes phase.
class FrameView {
 public:
  FrameView();
  // Redraws the frame of `screen` at virtual time `now` if it can differ from the one held;
  // true when it was redrawn.
  bool update(const pc::TextScreen& screen, pc::VTime now);
  // Forgets what was drawn: the next update redraws.
  void invalidate() { drawn_ = false; }
  // 720 x 400 RGB, row 0 at the top; its buffer stays where it is across updates.
  const vga::Frame& frame() const { return frame_; }

 private:
  vga::Frame frame_;
  bool drawn_ = false;
  std::uint64_t version_ = 0;
  pc::VTime next_change_ = 0;
};

}  // namespace web
