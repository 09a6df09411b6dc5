// SPDX-License-Identifier: GPL-3.0-or-later
// The farewell screen and the closing lines.
#include <string>

#include "pc/platform.h"
#include "program/shell/shell.h"
#include "program/textwin/screen.h"
#include "program/textwin/window.h"
#include "program/tones/tone.h"

namespace shell {

void farewell_screen() {
  textwin::close_all_windows();
  pc::bios_set_cursor(0, 0);
  pc::bios_write_char_attr(176, 0x1F, 2000);
  textwin::open_window(11, 2, 13, 75, textwin::kBoxSingle, 0x4E, 0x47);
  textwin::window_write("   Vornaby 486  Vornaby 486   Vornaby 486  Vornaby 486  Vornaby 486  ");
  textwin::window_shadow(0x07);
  tones::wait_ms(1000);
  textwin::cursor_to(24, 0);
  pc::console_write(std::string("\n Do these sound all right on your 486 System?\n If not, write to: ") +
                    kContactLine + "\n");
  pc::exit_program(0);
}

}  // namespace shell
