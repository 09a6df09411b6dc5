// SPDX-License-Identifier: GPL-3.0-or-later
// Standard error muted while a library looks for a device.
#pragma once

namespace desktop {

// Standard error goes to /dev/null while one of these lives: alsa-lib reports a missing card,
// and libwayland a missing display, on stderr in lines of their own, where the program's one
// line from SDL_GetError is what the user needs.
class MutedStderr {
 public:
  MutedStderr();
  ~MutedStderr();
  MutedStderr(const MutedStderr&) = delete;
  MutedStderr& operator=(const MutedStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace desktop
