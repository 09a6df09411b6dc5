#include "frontends/web/frame.h"

#include "vga/blink.h"
#include "vga/rasterizer.h"

namespace web {

FrameView::FrameView() : frame_(vga::kFrameWidth, vga::kFrameHeight) {}

bool FrameView::update(const pc::TextScreen& screen, pc::VTime now) {
  if (drawn_ && screen.version() == version_ && now < next_change_) return false;
  vga::rasterize(screen, now, frame_);
  drawn_ = true;
  version_ = screen.version();
  next_change_ = vga::next_blink_change(now);
  return true;
}

}  // namespace web
