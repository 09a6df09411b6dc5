// SPDX-License-Identifier: GPL-3.0-or-later
// A command run on a pseudo-terminal, its output read as it comes.
#pragma once
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace testing_support {

// `command`, run by sh on a 100 x 30 pseudo-terminal (TERM xterm-256color, a UTF-8 locale);
// everything it writes, both streams, is read in order. Start the program with `exec` for
// its own process id.
class PtyRun {
 public:
  using Clock = std::chrono::steady_clock;

  explicit PtyRun(const std::string& command) {
    winsize size{30, 100, 0, 0};
    pid_ = forkpty(&fd_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PtyRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The pseudo-terminal's master side: its modes are the terminal's (tcgetattr, tcsetattr).
  int master() const { return fd_; }
  const std::string& output() const { return out_; }

  // Reads output until it contains `text` (from byte `from` on) or `limit` passes.
  bool read_until(const std::string& text, std::chrono::milliseconds limit, std::size_t from = 0) {
    const auto end = Clock::now() + limit;
    while (out_.find(text, from) == std::string::npos && Clock::now() < end)
      if (!read_for(10)) break;
    return out_.find(text, from) != std::string::npos;
  }
  // Reads output for this long.
  void drain(std::chrono::milliseconds d) {
    const auto end = Clock::now() + d;
    while (Clock::now() < end)
      if (!read_for(10)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  bool type(const std::string& bytes) {
    return write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

  // Reads to the end of the output; the exit status, or -1 if the program did not end in time.
  int wait_exit(std::chrono::milliseconds limit) {
    rusage usage{};
    const int status = wait_for_end(limit, usage);
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Waits for the program to end; its peak resident memory in bytes, -1 if it did not.
  double wait_peak_rss(std::chrono::milliseconds limit) {
    rusage usage{};
    return wait_for_end(limit, usage) >= 0 ? static_cast<double>(usage.ru_maxrss) * 1024.0 : -1;
  }

  // CPU seconds all the program's threads have used so far, to the nanosecond.
  double cpu_seconds() const {
    double ns = 0;
    std::error_code ec;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", ec)) {
      std::ifstream stat(task.path() / "schedstat");
      double t = 0;
      if (stat >> t) ns += t;
    }
    return ns / 1e9;
  }

 private:
  // The wait status, -1 if the program did not end within `limit`.
  int wait_for_end(std::chrono::milliseconds limit, rusage& usage) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      const bool open = read_for(10);
      int status = 0;
      if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
        pid_ = -1;
        while (read_for(10)) {
        }
        return status;
      }
      if (!open) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  // False at the end of the output.
  bool read_for(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return true;
    char buf[8192];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    out_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  std::string out_;
};

}  // namespace testing_support
