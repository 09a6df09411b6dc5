// SPDX-License-Identifier: GPL-3.0-or-later
// The layer's start on the colour text page.
#include "program/textwin/menu.h"
#include "program/textwin/screen.h"
#include "program/textwin/window.h"

namespace textwin {

void video_init() {
  reset_window_stack();
  discard_menu_tree();
}

}  // namespace textwin
