// SPDX-License-Identifier: GPL-3.0-or-later
// Asking an X window to close, as a window manager does.
#pragma once
#include <string>

namespace testing_support {

// Asks `window` on X display `display` to close as a window manager does: the
// WM_DELETE_WINDOW message of the WM_PROTOCOLS. False when the display cannot be opened.
bool send_close_request(const std::string& display, unsigned long window);

}  // namespace testing_support
