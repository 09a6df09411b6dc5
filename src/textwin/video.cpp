#include "textwin/menu.h"
#include "textwin/screen.h"
#include "textwin/window.h"

namespace textwin {

void video_init() {
  reset_window_stack();
  discard_menu_tree();
}

}  // namespace textwin
