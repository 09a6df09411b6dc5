// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string_view>

struct termios;

namespace desktop {

// Thrown by the hosts when a signal asks the program to stop: Ctrl-C, Ctrl-\, SIGTERM,
// SIGHUP, or the terminal going away.
struct Interrupted {
  int signal;
  int exit_status() const { return 128 + signal; }
};

// What the handlers need to put the terminal back by themselves, when the program cannot: on
// a crash, on a second stop signal, and around a suspend (Ctrl-Z).
struct TerminalModes {
  int fd = -1;
  const termios* shell = nullptr;    // the modes the terminal had before
  const termios* program = nullptr;  // the modes the program runs the terminal in
  std::string_view leave;            // colours off, cursor on, out of the alternate screen
  std::string_view enter;            // back into the alternate screen
};

// Installs the handlers while a terminal session is open; uninstall puts the earlier ones back.
void install_signal_handlers(const TerminalModes& modes);
void uninstall_signal_handlers();

// The stop signal received, 0 when none.
int pending_stop();
void request_stop(int signal);
void throw_if_stopped();
// True once after each resize and each return from a suspend.
bool take_repaint();
bool repaint_pending();

}  // namespace desktop
