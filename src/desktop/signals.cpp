// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX signals: the flags the handlers set for the program's threads, and what the handlers
// put right by themselves when the process ends at once (the terminal, temporary files).
#include "desktop/signals.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace desktop {

namespace {

// Set by the handlers, on whatever thread the signal lands, and read by the program's
// threads (a render's workers check the stop at every sync): atomics that need no lock are
// both safe in a handler and defined across threads, where a volatile sig_atomic_t is only
// the first.
std::atomic<int> g_stop{0};
std::atomic<bool> g_repaint{false};
std::atomic<bool> g_continued{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handlers set the flags");

// Copies of the terminal modes and strings, so the handlers touch no object the program may
// be changing when the signal comes.
struct Saved {
  int fd = -1;
  termios shell{};
  std::array<char, 256> leave{};
  std::size_t leave_size = 0;
};
Saved g_saved;

// The temporary files being written. A slot is claimed (busy) while its name is copied in and
// only then marked live, so a handler never reads half a name.
constexpr int kFree = 0, kBusy = 1, kLive = 2;
constexpr std::size_t kTemporarySlots = 64;
constexpr std::size_t kTemporaryName = 4096;
std::array<std::atomic<int>, kTemporarySlots> g_temporary_state{};
std::array<std::array<char, kTemporaryName>, kTemporarySlots> g_temporary_name{};

constexpr std::array kStopSignals = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
// Signals whose default action ends the process: the handler puts the terminal back and
// removes the temporary files, then the process dies of the signal as before.
constexpr std::array kFatalSignals = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,   SIGABRT,   SIGTRAP,
                                      SIGSYS,  SIGUSR1, SIGUSR2, SIGALRM,  SIGVTALRM, SIGPROF,
                                      SIGIO,   SIGPWR,  SIGXCPU, SIGSTKFLT};
constexpr std::array kOtherSignals = {SIGWINCH, SIGCONT, SIGTSTP, SIGPIPE, SIGXFSZ};
constexpr std::size_t kRealTimeSignals = 32;
constexpr std::size_t kHandled = kStopSignals.size() + kFatalSignals.size() + kOtherSignals.size();
std::array<int, kHandled + kRealTimeSignals> g_signals{};
std::array<struct sigaction, kHandled + kRealTimeSignals> g_previous{};
std::size_t g_signal_count = 0;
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

// Async-signal-safe: write, tcsetattr and the ioctl of tcgetpgrp only. In the background the
// terminal is the shell's: touching it would stop the process instead of ending it.
void leave_terminal() {
  if (g_saved.fd < 0 || tcgetpgrp(g_saved.fd) != getpgrp()) return;
  write_all(g_saved.leave.data(), g_saved.leave_size);
  tcsetattr(g_saved.fd, TCSADRAIN, &g_saved.shell);
}

// Async-signal-safe: unlink only.
void remove_temporary_files() {
  for (std::size_t i = 0; i < kTemporarySlots; ++i)
    if (g_temporary_state[i].load() == kLive) unlink(g_temporary_name[i].data());
}

void on_stop(int sig) {
  // A second stop signal while the first waits to be acted on: the program is stuck, or the
  // signal came twice (timeout sends one to the process and one to its group).
  int none = 0;
  if (!g_stop.compare_exchange_strong(none, sig)) {
    remove_temporary_files();
    leave_terminal();
    _exit(128 + sig);
  }
}

void on_repaint(int) { g_repaint.store(true); }

void on_continue(int) {
  g_continued.store(true);
  g_repaint.store(true);
}

void on_suspend(int) {
  const int saved_errno = errno;
  leave_terminal();
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  // Continued, perhaps in the background: the program thread takes the terminal back once it
  // is in the foreground (take_continued).
  struct sigaction sa {};
  sa.sa_handler = on_suspend;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTSTP, &sa, nullptr);
  on_continue(SIGCONT);
  errno = saved_errno;
}

void on_fatal(int sig) {
  remove_temporary_files();
  leave_terminal();
  raise(sig);  // SA_RESETHAND put the default action back: die of the signal as before
}

template <std::size_t N>
bool among(const std::array<int, N>& list, int sig) {
  return std::find(list.begin(), list.end(), sig) != list.end();
}

void copy(std::array<char, 256>& to, std::size_t& size, std::string_view from) {
  size = std::min(from.size(), to.size());
  if (size > 0) std::memcpy(to.data(), from.data(), size);
}

}  // namespace

void install_signal_handlers(const TerminalModes& modes) {
  g_saved.fd = modes.fd;
  if (modes.shell) g_saved.shell = *modes.shell;
  copy(g_saved.leave, g_saved.leave_size, modes.leave);
  g_stop.store(0);
  g_repaint.store(false);
  g_continued.store(false);
  if (g_installed) return;
  g_signal_count = 0;
  for (int sig : kStopSignals) g_signals[g_signal_count++] = sig;
  for (int sig : kFatalSignals) g_signals[g_signal_count++] = sig;
  for (int sig : kOtherSignals) g_signals[g_signal_count++] = sig;
  for (int sig = SIGRTMIN; sig <= SIGRTMAX && g_signal_count < g_signals.size(); ++sig)
    g_signals[g_signal_count++] = sig;
  for (std::size_t i = 0; i < g_signal_count; ++i) {
    const int sig = g_signals[i];
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    if (among(kStopSignals, sig)) {
      sa.sa_handler = on_stop;
    } else if (sig == SIGTSTP) {
      sa.sa_handler = on_suspend;
    } else if (sig == SIGCONT) {
      sa.sa_handler = on_continue;
    } else if (sig == SIGWINCH) {
      sa.sa_handler = on_repaint;
    } else if (sig == SIGXFSZ || (sig == SIGPIPE && modes.fd >= 0)) {
      // A file past the size limit, or a closed pipe on the demo's standard output, is an
      // error the program reports, not a kill.
      sa.sa_handler = SIG_IGN;
    } else {
      sa.sa_handler = on_fatal;
      sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    }
    sigaction(sig, &sa, &g_previous[i]);
  }
  g_installed = true;
}

void uninstall_signal_handlers() {
  if (!g_installed) return;
  for (std::size_t i = 0; i < g_signal_count; ++i) sigaction(g_signals[i], &g_previous[i], nullptr);
  g_installed = false;
  g_saved.fd = -1;
}

int pending_stop() { return g_stop.load(); }
void request_stop(int signal) {
  int none = 0;
  g_stop.compare_exchange_strong(none, signal);
}

void throw_if_stopped() {
  if (const int sig = g_stop.load()) throw Interrupted{sig};
}

bool take_repaint() { return g_repaint.exchange(false); }

bool repaint_pending() { return g_repaint.load(); }

bool take_continued() { return g_continued.exchange(false); }

int note_temporary_file(const char* path) {
  const std::size_t size = std::strlen(path);
  if (size >= kTemporaryName) return -1;
  for (std::size_t i = 0; i < kTemporarySlots; ++i) {
    int expected = kFree;
    if (!g_temporary_state[i].compare_exchange_strong(expected, kBusy)) continue;
    std::memcpy(g_temporary_name[i].data(), path, size + 1);
    g_temporary_state[i].store(kLive);
    return static_cast<int>(i);
  }
  return -1;
}

void forget_temporary_file(int slot) {
  if (slot >= 0 && static_cast<std::size_t>(slot) < kTemporarySlots)
    g_temporary_state[static_cast<std::size_t>(slot)].store(kFree);
}

}  // namespace desktop
