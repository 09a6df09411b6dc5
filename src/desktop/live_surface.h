// SPDX-License-Identifier: GPL-3.0-or-later
// What a live front end does over its own input and picture, for the live loop.
#pragma once
#include <string>

#include "pc/machine.h"

namespace desktop {

// Thrown by a surface when the user leaves where the program cannot take the keys (a terminal
// too small for the screen, which asks to be enlarged or left): the run ends at once, with
// status 0.
struct LeftEarly {};

// A desktop front end's own I/O, under LiveLoop, which holds the policy: when to take input,
// when to draw, how long to sleep. A new front end is one of these.
class LiveSurface {
 public:
  virtual ~LiveSurface() = default;
  // Sleeps until input may have come, for at most `timeout_ms`, without taking it.
  virtual void wait_input(int timeout_ms) = 0;
  // Hands what came to `machine`'s keyboard, or holds it while the user cannot see the screen.
  virtual void take_input(pc::Machine& machine) = 0;
  // The picture shown is not the machine's screen as it is now.
  virtual bool stale(const pc::Machine& machine) const = 0;
  virtual void present(pc::Machine& machine) = 0;
  // The longest a sleep on the input may last from now, from 1 to `most_ms`: shorter when
  // something of the surface's own falls due (an escape sequence's timeout, the cursor's turn).
  virtual int longest_wait_ms(const pc::Machine& machine, int most_ms) const = 0;
  // The user asked to close the front end (the window's close button).
  virtual bool closing() const { return false; }
  // A line of the program's own for the user while it runs (the run is silent, and why).
  virtual void show_notice(const std::string& /*text*/) {}
};

}  // namespace desktop
