// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX signals: stop requests, job control and the terminal put back.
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
// a crash, on a second stop signal, and before a suspend (Ctrl-Z). Taking it again after a
// suspend is the program's work (take_continued), once it is in the foreground.
struct TerminalModes {
  int fd = -1;
  const termios* shell = nullptr;  // the modes the terminal had before
  std::string_view leave;          // colours off, cursor on, out of the alternate screen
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
// True once after each return from a stop (SIGTSTP, SIGSTOP, SIGTTIN, SIGTTOU).
bool take_continued();

// Temporary files the handlers remove when a signal ends the process at once (a second stop
// signal, a crash, a signal the program does not catch for itself). Returns the file's slot,
// or -1 when the list is full or the name is too long for it.
int note_temporary_file(const char* path);
void forget_temporary_file(int slot);

}  // namespace desktop
