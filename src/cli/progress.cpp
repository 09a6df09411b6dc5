// SPDX-License-Identifier: GPL-3.0-or-later
// The progress line: its text, and its drawing in place on a terminal.
#include "cli/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace cli {

namespace {

constexpr int kWidestBar = 40;
constexpr int kNarrowestBar = 10;
// The bar leaves this much room for the name whatever the name is, so it keeps its length.
constexpr int kNameRoom = 12;

// m:ss, or h:mm:ss from an hour on.
std::string clock_time(std::chrono::milliseconds t) {
  const long long s = std::max<long long>(0, t.count()) / 1000;
  char text[32];
  if (s < 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  return text;
}

int terminal_width(int fd) {
  winsize ws{};
  return ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 ? ws.ws_col : 80;
}

}  // namespace

std::string progress_line(std::string_view name, std::size_t place, std::size_t finished, std::size_t total,
                          std::chrono::milliseconds elapsed, int width) {
  const std::size_t done = std::min(finished, total);
  const std::string total_text = std::to_string(total);
  std::string count = std::to_string(std::min(place, total));
  count.insert(0, total_text.size() - std::min(count.size(), total_text.size()), ' ');
  count += " of " + total_text;

  std::string times = clock_time(elapsed) + " elapsed, ";
  times += done == 0
               ? "-:--"
               : clock_time(elapsed * static_cast<long long>(total - done) / static_cast<long long>(done));
  times += " left";

  const int room = width - 1;
  const int fixed = static_cast<int>(count.size() + 1 + times.size() + 2) + kNameRoom;
  const int bar = std::min(kWidestBar, room - fixed - 3);
  std::string line = count;
  if (bar >= kNarrowestBar) {
    const auto filled = static_cast<int>(total ? done * static_cast<std::size_t>(bar) / total : bar);
    line += " [" + std::string(static_cast<std::size_t>(filled), '#') +
            std::string(static_cast<std::size_t>(bar - filled), '-') + "]";
  }
  line += " " + times + "  ";
  line += name;
  line.resize(std::min(line.size(), static_cast<std::size_t>(std::max(0, room))));
  return line;
}

Progress::Progress(int fd, std::size_t total) : fd_(fd), shown_(isatty(fd) == 1), total_(total) {}

Progress::~Progress() { clear(); }

void Progress::show(std::string_view name, std::size_t place, std::size_t finished) {
  if (!shown_) return;
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin_);
  const std::string line = progress_line(name, place, finished, total_, elapsed, terminal_width(fd_));
  // Blanks cover what is left of a longer line before.
  write("\r" + line + std::string(drawn_ > line.size() ? drawn_ - line.size() : 0, ' '));
  drawn_ = line.size();
}

void Progress::clear() {
  if (!shown_ || drawn_ == 0) return;
  write("\r" + std::string(drawn_, ' ') + "\r");
  drawn_ = 0;
}

void Progress::write(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const ssize_t n = ::write(fd_, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    // A terminal that cannot take the line only loses the progress, never the rendering.
    if (n <= 0) {
      shown_ = false;
      return;
    }
    at += static_cast<std::size_t>(n);
  }
}

}  // namespace cli
