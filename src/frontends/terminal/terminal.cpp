// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal session: curses, raw input, job control, and the terminal put back.
#include "frontends/terminal/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "desktop/signals.h"

namespace terminal {

namespace {

// A terminfo string capability, or `fallback` when the terminal has none.
std::string capability(const char* name, const char* fallback) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return fallback;
  return s;
}

int open_terminal() {
  if (isatty(STDIN_FILENO) && (fcntl(STDIN_FILENO, F_GETFL) & O_ACCMODE) == O_RDWR)
    return fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
  return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

Terminal::Terminal() {
  // Only the character set follows the user's locale: number formats stay those of "C".
  std::setlocale(LC_CTYPE, "");
  fd_ = open_terminal();
  if (fd_ < 0) throw NoTerminal("no terminal: standard input is not one and /dev/tty cannot be opened");
  if (tcgetattr(fd_, &shell_modes_) != 0) {
    ::close(fd_);
    throw NoTerminal("no terminal: cannot read the terminal's modes");
  }
  // The handlers go in before ncurses starts, so it keeps its own out of the way.
  desktop::install_signal_handlers(desktop::TerminalModes{fd_, &shell_modes_, {}});

  const int ncurses_fd = fcntl(fd_, F_DUPFD_CLOEXEC, 3);
  file_ = ncurses_fd < 0 ? nullptr : fdopen(ncurses_fd, "r+");
  screen_ = file_ ? newterm(nullptr, file_, file_) : nullptr;
  if (!screen_) {
    const char* type = std::getenv("TERM");
    if (file_) std::fclose(file_);
    desktop::uninstall_signal_handlers();
    ::close(fd_);
    throw NoTerminal(type && *type
                         ? std::string("the terminal type \"") + type +
                               "\" is not in the terminfo database; set TERM to your terminal's type"
                         : std::string("TERM is not set; set it to your terminal's type"));
  }
  // The presenter addresses the cursor and clears; a terminal that cannot (dumb, or a
  // printing terminal) gets one line rather than a screen of escape sequences.
  for (const auto& [name, what] :
       {std::pair{"cup", "cursor addressing"}, std::pair{"clear", "a clear screen"}}) {
    const char* s = tigetstr(name);
    if (s != nullptr && s != reinterpret_cast<const char*>(-1)) continue;
    const char* type = std::getenv("TERM");
    delscreen(screen_);
    std::fclose(file_);
    tcsetattr(fd_, TCSADRAIN, &shell_modes_);  // newterm has set its own
    desktop::uninstall_signal_handlers();
    ::close(fd_);
    throw NoTerminal(std::string("the terminal type \"") + (type ? type : "") + "\" has no " + what + " (" +
                     name + "); set TERM to your terminal's type");
  }
  raw();
  noecho();
  nonl();
  // raw() takes the interrupt keys away and keeps 8-bit input as it was; Ctrl-C and the quit
  // key must still interrupt, and the meta bit must come through. Flow control stays off, so
  // Ctrl-S cannot freeze the screen.
  tcgetattr(fd_, &program_modes_);
  program_modes_.c_lflag |= ISIG;
  program_modes_.c_iflag &= ~static_cast<tcflag_t>(ISTRIP);
  program_modes_.c_cflag = (program_modes_.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
  tcsetattr(fd_, TCSADRAIN, &program_modes_);
  def_prog_mode();
  refresh();  // ncurses enters the alternate screen and clears it

  const char* colorterm = std::getenv("COLORTERM");
  color_mode_ = choose_color_mode(colorterm ? colorterm : "", tigetnum("colors"));
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  // xterm itself (it sets XTERM_VERSION) sends Alt as the meta bit by default, as UTF-8 in a
  // UTF-8 locale; other terminals send an Esc prefix.
  const char* xterm = std::getenv("XTERM_VERSION");
  utf8_meta_ = utf8_ && xterm != nullptr && *xterm != '\0';
  presenter_ = std::make_unique<Presenter>(color_mode_, utf8_);
  enter_ = capability("smcup", "");
  leave_ = "\x1b[0m" + capability("cnorm", "\x1b[?25h") + capability("rmcup", "");
  desktop::install_signal_handlers(desktop::TerminalModes{fd_, &shell_modes_, leave_});
  open_ = true;
}

Terminal::~Terminal() {
  if (open_) leave();
  if (fd_ >= 0) ::close(fd_);
}

bool Terminal::foreground() const { return tcgetpgrp(fd_) == getpgrp(); }

void Terminal::leave() {
  open_ = false;
  // Ended while in the background (a signal after bg): the terminal is the shell's, in the
  // shell's modes, and touching it would stop the program for good.
  const bool ours = foreground();
  if (ours) {
    write("\x1b[0m" + capability("cnorm", "\x1b[?25h"));
    endwin();
  }
  delscreen(screen_);
  std::fclose(file_);
  if (ours) tcsetattr(fd_, TCSADRAIN, &shell_modes_);
  desktop::uninstall_signal_handlers();
}

void Terminal::close(const pc::TextScreen& last) {
  if (!open_) return;
  // Asking to be enlarged, the terminal showed the user no screen to leave behind.
  const bool shown = !presenter_->asking_to_enlarge();
  leave();
  if (!shown || !foreground()) return;
  winsize ws{};
  const int cols = ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 ? ws.ws_col : pc::TextScreen::kCols;
  write(presenter_->final_picture(last, cols));
}

void Terminal::take_back_after_stop() {
  if (!desktop::take_continued()) return;
  // Continued in the background (bg, or a SIGCONT while the shell has the terminal): the
  // terminal is the shell's until the user brings the program back.
  constexpr int kPollMs = 50;
  while (tcgetpgrp(fd_) != getpgrp()) {
    desktop::throw_if_stopped();
    poll(nullptr, 0, kPollMs);
  }
  // The shell set its own modes meanwhile.
  tcsetattr(fd_, TCSADRAIN, &program_modes_);
  write(enter_);
  presenter_->invalidate();
}

void Terminal::present(const pc::TextScreen& screen) {
  take_back_after_stop();
  if (desktop::take_repaint() || rows_ == 0) {
    presenter_->invalidate();
    winsize ws{};
    if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      rows_ = ws.ws_row;
      cols_ = ws.ws_col;
    } else {
      rows_ = pc::TextScreen::kRows;
      cols_ = pc::TextScreen::kCols;
    }
  }
  write(presenter_->update(screen, rows_, cols_));
  shown_ = &screen;
}

void Terminal::set_notice(const std::string& text) {
  presenter_->set_notice(text);
  if (shown_) write(presenter_->update(*shown_, rows_, cols_));
}

bool Terminal::wait_input(int timeout_ms) {
  pollfd p{fd_, POLLIN, 0};
  return poll(&p, 1, timeout_ms) > 0;
}

std::string Terminal::read() {
  take_back_after_stop();
  std::string bytes;
  char buf[512];
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return bytes;
    if (!(p.revents & POLLIN)) break;
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
      bytes.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return bytes;
    break;
  }
  desktop::request_stop(SIGHUP);  // end of file or an error: the terminal has gone
  return bytes;
}

void Terminal::write(std::string_view bytes) {
  while (!bytes.empty() && !dead_) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      dead_ = true;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace terminal
