// SPDX-License-Identifier: GPL-3.0-or-later
// The line that says why no window could open, naming the display.
#include "frontends/window/no_display.h"

#include <SDL.h>

#include <cstdlib>
#include <string_view>

#include "desktop/muted_stderr.h"
#include "frontends/window/sdl_video_api.h"
#include "session/printable.h"

namespace window {

namespace {

// The variable's value, or nullptr when it is unset or empty.
const char* named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value ? value : nullptr;
}

}  // namespace

std::string video_drivers() {
  if (const char* chosen = named("SDL_VIDEODRIVER")) return chosen;
  const bool x11 = named("DISPLAY"), wayland = named("WAYLAND_DISPLAY");
  return x11 && wayland ? "x11,wayland" : x11 ? "x11" : wayland ? "wayland" : "";
}

std::string why_no_display(const std::string& drivers, const std::string& sdl_error) {
  std::string opened, unset;
  for (std::string_view rest = drivers; !rest.empty();) {
    const std::string_view driver = rest.substr(0, rest.find(','));
    rest.remove_prefix(std::min(rest.size(), driver.size() + 1));
    const char* variable = driver == "x11" ? "DISPLAY" : driver == "wayland" ? "WAYLAND_DISPLAY" : nullptr;
    if (!variable) return sdl_error;
    if (const char* value = named(variable))
      opened += (opened.empty() ? "cannot open " : " or ") + std::string(variable) + "=" +
                session::printable(value);
    else
      unset += (unset.empty() ? "" : " and ") + std::string(variable);
  }
  if (!unset.empty()) unset += unset.find(" and ") == std::string::npos ? " is not set" : " are not set";
  return opened.empty() ? unset : unset.empty() ? opened : opened + "; " + unset;
}

int open_video() {
  const desktop::MutedStderr muted;
  return sdl_video().init_sub_system(SDL_INIT_VIDEO);
}

}  // namespace window
