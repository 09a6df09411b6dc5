// SPDX-License-Identifier: GPL-3.0-or-later
// The screen as text: characters, attributes and cursor.
#pragma once
#include <string>

#include "pc/text_screen.h"

namespace vga {

// The screen as text: 25 lines of 80 characters (UTF-8 from code page 437), 25 lines of 160
// hex digits (each cell's attribute byte), then "cursor ROW COL".
std::string dump_screen(const pc::TextScreen& screen);

}  // namespace vga
