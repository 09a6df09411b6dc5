// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/signals.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace desktop {

namespace {

volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_repaint = 0;

// Copies of the terminal modes and strings, so the handlers touch no object the program may
// be changing when the signal comes.
struct Saved {
  int fd = -1;
  termios shell{};
  termios program{};
  std::array<char, 256> leave{};
  std::size_t leave_size = 0;
  std::array<char, 256> enter{};
  std::size_t enter_size = 0;
};
Saved g_saved;

constexpr std::array kStopSignals = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr std::array kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::array kAllSignals = {SIGINT,  SIGQUIT, SIGTERM, SIGHUP, SIGWINCH, SIGCONT, SIGTSTP,
                                    SIGPIPE, SIGSEGV, SIGBUS,  SIGFPE, SIGILL,   SIGABRT};
std::array<struct sigaction, kAllSignals.size()> g_previous{};
bool g_installed = false;

void write_all(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(g_saved.fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Async-signal-safe: write and tcsetattr only.
void leave_terminal() {
  if (g_saved.fd < 0) return;
  write_all(g_saved.leave.data(), g_saved.leave_size);
  tcsetattr(g_saved.fd, TCSADRAIN, &g_saved.shell);
}

void on_stop(int sig) {
  // A second stop signal while the first waits to be acted on: the program is stuck.
  if (g_stop != 0) {
    leave_terminal();
    _exit(128 + sig);
  }
  g_stop = sig;
}

void on_repaint(int) { g_repaint = 1; }

void on_suspend(int) {
  const int saved_errno = errno;
  leave_terminal();
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  // Continued.
  struct sigaction sa {};
  sa.sa_handler = on_suspend;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTSTP, &sa, nullptr);
  if (g_saved.fd >= 0) {
    tcsetattr(g_saved.fd, TCSADRAIN, &g_saved.program);
    write_all(g_saved.enter.data(), g_saved.enter_size);
  }
  g_repaint = 1;
  errno = saved_errno;
}

void on_fatal(int sig) {
  leave_terminal();
  raise(sig);  // SA_RESETHAND put the default action back: die of the signal as before
}

void copy(std::array<char, 256>& to, std::size_t& size, std::string_view from) {
  size = std::min(from.size(), to.size());
  if (size > 0) std::memcpy(to.data(), from.data(), size);
}

}  // namespace

void install_signal_handlers(const TerminalModes& modes) {
  g_saved.fd = modes.fd;
  if (modes.shell) g_saved.shell = *modes.shell;
  if (modes.program) g_saved.program = *modes.program;
  copy(g_saved.leave, g_saved.leave_size, modes.leave);
  copy(g_saved.enter, g_saved.enter_size, modes.enter);
  g_stop = 0;
  g_repaint = 0;
  if (g_installed) return;
  for (std::size_t i = 0; i < kAllSignals.size(); ++i) {
    const int sig = kAllSignals[i];
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    if (std::find(kStopSignals.begin(), kStopSignals.end(), sig) != kStopSignals.end()) {
      sa.sa_handler = on_stop;
    } else if (std::find(kFatalSignals.begin(), kFatalSignals.end(), sig) != kFatalSignals.end()) {
      sa.sa_handler = on_fatal;
      sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    } else if (sig == SIGTSTP) {
      sa.sa_handler = on_suspend;
    } else if (sig == SIGPIPE) {
      sa.sa_handler = SIG_IGN;  // a closed pipe on standard output is an error, not a kill
    } else {
      sa.sa_handler = on_repaint;
    }
    sigaction(sig, &sa, &g_previous[i]);
  }
  g_installed = true;
}

void uninstall_signal_handlers() {
  if (!g_installed) return;
  for (std::size_t i = 0; i < kAllSignals.size(); ++i) sigaction(kAllSignals[i], &g_previous[i], nullptr);
  g_installed = false;
  g_saved.fd = -1;
}

int pending_stop() { return g_stop; }
void request_stop(int signal) {
  if (g_stop == 0) g_stop = signal;
}

void throw_if_stopped() {
  if (const int sig = g_stop) throw Interrupted{sig};
}

bool take_repaint() {
  const bool pending = g_repaint != 0;
  g_repaint = 0;
  return pending;
}

bool repaint_pending() { return g_repaint != 0; }

}  // namespace desktop
