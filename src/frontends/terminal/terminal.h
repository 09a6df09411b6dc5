// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal session: curses set up and put back, raw input, job control.
#pragma once
#include <termios.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "frontends/terminal/colors.h"
#include "frontends/terminal/presenter.h"
#include "pc/text_screen.h"

struct screen;

namespace terminal {

// There is no terminal to run on, or ncurses does not know it.
struct NoTerminal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What the live loop needs of a terminal: drawing, and input without blocking the sound.
class TerminalIo {
 public:
  virtual ~TerminalIo() = default;
  // Draws what changed on `screen` (everything after a resize or a suspend).
  virtual void present(const pc::TextScreen& screen) = 0;
  // Waits up to `timeout_ms` for input; false on a timeout or a signal.
  virtual bool wait_input(int timeout_ms) = 0;
  // What the terminal has sent, without waiting.
  virtual std::string read() = 0;
  virtual bool utf8() const = 0;
  // In UTF-8, the terminal sends Alt as the meta bit (see KeyDecoder).
  virtual bool utf8_meta() const { return false; }
  // The emulated screen is not what the terminal shows (it is too small): keys typed now are
  // held for the program until it is.
  virtual bool screen_hidden() const { return false; }
  // Shows `text` on the line under the emulated screen, where the terminal has one.
  virtual void set_notice(const std::string& /*text*/) {}
};

// A session on the user's terminal: ncurses sets it up from terminfo (alternate screen, raw
// input with the interrupt keys kept), the presenter draws on it, and closing it (also by a
// signal or a crash) gives the terminal back as it was, with the last emulated screen left
// in the normal screen above the shell prompt. After a stop and continue (Ctrl-Z, SIGSTOP,
// with or without bg) it waits, touching nothing, until it is in the foreground again, then
// puts its modes back and redraws.
class Terminal final : public TerminalIo {
 public:
  // Opens standard input when it is a terminal, else /dev/tty. Throws NoTerminal.
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Restores the terminal and prints `last` into the normal screen, unless the terminal was
  // too small to show it.
  void close(const pc::TextScreen& last);

  void present(const pc::TextScreen& screen) override;
  bool wait_input(int timeout_ms) override;
  // The terminal going away counts as SIGHUP.
  std::string read() override;
  bool utf8() const override { return utf8_; }
  bool utf8_meta() const override { return utf8_meta_; }
  bool screen_hidden() const override { return presenter_->asking_to_enlarge(); }

  void set_notice(const std::string& text) override;

  int fd() const { return fd_; }
  ColorMode color_mode() const { return color_mode_; }

 private:
  void write(std::string_view bytes);
  void leave();
  bool foreground() const;
  // After a stop: once the program is in the foreground again, its modes and screen back.
  void take_back_after_stop();

  int fd_ = -1;
  std::FILE* file_ = nullptr;  // ncurses' stream on the terminal
  ::screen* screen_ = nullptr;
  termios shell_modes_{};
  termios program_modes_{};
  std::string leave_, enter_;
  ColorMode color_mode_ = ColorMode::ansi8;
  bool utf8_ = false;
  bool utf8_meta_ = false;
  bool open_ = false;
  bool dead_ = false;  // writes failed: the terminal is gone
  int rows_ = 0, cols_ = 0;
  std::unique_ptr<Presenter> presenter_;
  const pc::TextScreen* shown_ = nullptr;  // the screen presented last
};

}  // namespace terminal
