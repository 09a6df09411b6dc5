// SPDX-License-Identifier: GPL-3.0-or-later
// Xlib apart from the tests: its macros (None, Bool, Status) clash with gtest's names.
#include "x_close.h"

#include <X11/Xlib.h>

namespace testing_support {

bool send_close_request(const std::string& display, unsigned long window) {
  ::Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &ev);
  XCloseDisplay(d);
  return true;
}

}  // namespace testing_support
