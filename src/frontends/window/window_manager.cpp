// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a window manager runs on the display, and the room its frame takes.
#include "frontends/window/window_manager.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "desktop/shared_library.h"
#include "frontends/window/sdl_video_api.h"

namespace window {

namespace {

// The Xlib calls that read a property of the root window, from the libX11 that SDL loaded.
struct Xlib {
  decltype(&XInternAtom) intern_atom;
  decltype(&XGetWindowProperty) get_window_property;
  decltype(&XDefaultRootWindow) default_root_window;
  decltype(&XFree) free;
};

const Xlib& xlib() {
  static const Xlib x = [] {
    const desktop::SharedLibrary library("libX11.so.6", "no display");
    Xlib api{};
    library.bind(api.intern_atom, "XInternAtom");
    library.bind(api.get_window_property, "XGetWindowProperty");
    library.bind(api.default_root_window, "XDefaultRootWindow");
    library.bind(api.free, "XFree");
    return api;
  }();
  return x;
}

}  // namespace

bool has_window_manager(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!sdl_video().get_window_wm_info(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  // A window manager after the EWMH names a window of its own on the root window.
  const Xlib& x = xlib();
  ::Display* display = info.info.x11.display;
  const Atom check = x.intern_atom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  const int status = x.get_window_property(display, x.default_root_window(display), check, 0, 1, False,
                                           XA_WINDOW, &type, &format, &items, &left, &data);
  if (data) x.free(data);
  return status == Success && type == XA_WINDOW && items == 1;
}

}  // namespace window
