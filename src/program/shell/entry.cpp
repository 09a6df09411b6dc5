// SPDX-License-Identifier: GPL-3.0-or-later
// The entry routine: the main screen painted, the menus defined and run.
#include <string>

#include "program/shell/banner.h"
#include "program/shell/shell.h"
#include "program/textwin/menu.h"
#include "program/textwin/screen.h"
#include "program/textwin/window.h"

namespace shell {

void entry() {
  textwin::video_init();
  textwin::fill_region(0, 0, 24, 79, 178, 0x79);
  textwin::print_at(24, 0, 0x74, " Alt-X ");
  // 78 characters from column 7: the last five blanks fall past the row and are dropped.
  static const std::string status =
      "Exits       Choose a Sound from menu and press ENTER to play" + std::string(18, ' ');
  textwin::print_at(24, 7, 0x70, status);
  textwin::open_window(5, 5, 20, 73, textwin::kBoxSingle, 0x18, 0x1E);
  textwin::window_write(banner());
  define_menus();
  textwin::menu_run();
  farewell_screen();
}

}  // namespace shell
