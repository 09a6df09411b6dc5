// SPDX-License-Identifier: GPL-3.0-or-later
// The progress line of a folder render: its text, its redrawing in place on a terminal, and
// its silence anywhere else.
#include "cli/progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "support/vornaby_binary.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using testing_support::vornaby_binary;

TEST(ProgressLine, CountsBarTimesAndName) {
  struct Case {
    const char* name;
    std::size_t place, finished, total;
    long long elapsed_ms;
    int width;
    const char* line;
  };
  const Case cases[] = {
      // Nothing finished yet: no time left can be told.
      {"swanson", 1, 0, 68, 0, 80,
       " 1 of 68 [------------------------------] 0:00 elapsed, -:-- left  swanson"},
      {"chase", 35, 34, 68, 30'400, 80,
       "35 of 68 [###############---------------] 0:30 elapsed, 0:30 left  chase"},
      {"beep3", 68, 67, 68, 67'000, 80,
       "68 of 68 [#############################-] 1:07 elapsed, 0:01 left  beep3"},
      // The bar stops growing at 40; from an hour on the clock shows hours.
      {"siren", 2, 1, 3, 7'200'000, 140,
       "2 of 3 [#############---------------------------] 2:00:00 elapsed, 4:00:00 left  siren"},
      // Too narrow for a bar of 10: the line goes without, and is cut one short of the edge.
      {"delicious", 6, 5, 68, 6'000, 56, " 6 of 68 0:06 elapsed, 1:15 left  delicious"},
      {"delicious", 6, 5, 68, 6'000, 40, " 6 of 68 0:06 elapsed, 1:15 left  delic"},
      {"x", 1, 0, 1, 0, 1, ""},
      // Jobs side by side: the render begun last is further on than those finished.
      {"karate", 16, 12, 68, 12'000, 80,
       "16 of 68 [#####-------------------------] 0:12 elapsed, 0:56 left  karate"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cli::progress_line(c.name, c.place, c.finished, c.total, milliseconds(c.elapsed_ms), c.width),
              c.line)
        << c.name << " " << c.place << " of " << c.total << ", width " << c.width;
}

// What a terminal line shows after the bytes written to it: carriage returns go back to the
// start, other characters overwrite.
std::string shown(const std::string& bytes) {
  std::string line;
  std::size_t col = 0;
  for (char c : bytes) {
    if (c == '\r') {
      col = 0;
      continue;
    }
    if (col >= line.size()) line.resize(col + 1, ' ');
    line[col++] = c;
  }
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

std::string drain(int fd) {
  std::string out;
  char buf[4096];
  for (pollfd p{fd, POLLIN, 0}; poll(&p, 1, 20) > 0;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

struct Pty {
  Pty(int cols) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = 24;
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  }
  ~Pty() {
    close(master);
    close(slave);
  }
  int master = -1, slave = -1;
};

TEST(Progress, RedrawsOneLineInPlaceOnATerminalAndClearsIt) {
  Pty pty(60);
  std::string bytes;
  {
    cli::Progress progress(pty.slave, 3);
    progress.show("delicious", 1, 0);
    bytes += drain(pty.master);
    EXPECT_EQ(shown(bytes), cli::progress_line("delicious", 1, 0, 3, milliseconds(0), 60));
    progress.show("ah", 2, 1);
    bytes += drain(pty.master);
    // Nothing of the longer name before may be left over.
    EXPECT_EQ(shown(bytes), cli::progress_line("ah", 2, 1, 3, milliseconds(0), 60));
  }
  bytes += drain(pty.master);
  EXPECT_EQ(bytes.find('\n'), std::string::npos) << "one line, never a new one";
  EXPECT_EQ(shown(bytes), "") << "the line is blank once the work ends";
}

TEST(Progress, WritesNothingWhenNotATerminal) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  {
    cli::Progress progress(pipe_fds[1], 2);
    progress.show("swanson", 1, 0);
    progress.show("shirk", 2, 1);
  }
  close(pipe_fds[1]);
  char c;
  EXPECT_EQ(read(pipe_fds[0], &c, 1), 0);
  close(pipe_fds[0]);
}

// `vornaby render --all -o DIR` with standard error on `err_fd`.
pid_t start_render_all(const fs::path& dir, int err_fd) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    const std::string b = vornaby_binary();
    execl(b.c_str(), b.c_str(), "render", "--all", "-o", dir.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Waits for the render to end, reading the terminal's side as it writes so that it never
// blocks on a full buffer; as soon as `cue` has shown, sends `signal`. Returns the exit
// status.
int finish(pid_t pid, int reader, std::string& bytes, const std::string& cue = "", int signal = 0) {
  int status = 0;
  bool sent = false;
  char buf[4096];
  while (waitpid(pid, &status, WNOHANG) == 0) {
    pollfd p{reader, POLLIN, 0};
    if (poll(&p, 1, 5) > 0) {
      const ssize_t n = read(reader, buf, sizeof buf);
      if (n > 0) bytes.append(buf, static_cast<std::size_t>(n));
    }
    if (signal && !sent && bytes.find(cue) != std::string::npos) sent = kill(pid, signal) == 0;
  }
  bytes += drain(reader);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Progress, RenderAllShowsEveryRoutineOnATerminalOnly) {
  const fs::path dir = fs::temp_directory_path() / ("vornaby-progress-" + std::to_string(getpid()));
  Pty pty(100);
  std::string bytes;
  ASSERT_EQ(finish(start_render_all(dir / "tty", pty.slave), pty.master, bytes), 0);
  // Every line a count and the name it counts, the render begun last (jobs side by side
  // begin more than one between redraws): each name shown with one count only, each count
  // with one name, up to the last.
  std::map<std::string, std::set<int>> counts;
  std::istringstream redraws(bytes);
  for (std::string line; std::getline(redraws, line, '\r');) {
    line.erase(line.find_last_not_of(' ') + 1);
    int count = 0;
    if (line.empty() || std::sscanf(line.c_str(), "%d of 68", &count) != 1) continue;
    counts[line.substr(line.rfind(' ') + 1)].insert(count);
  }
  EXPECT_GT(counts.size(), 1u) << bytes;
  std::set<int> places;
  for (const auto& [name, seen] : counts) {
    EXPECT_EQ(seen.size(), 1u) << name << " shown with " << seen.size() << " counts";
    places.insert(*seen.begin());
  }
  EXPECT_EQ(places.size(), counts.size()) << "each count names one effect";
  EXPECT_EQ(*places.rbegin(), 68);
  EXPECT_EQ(bytes.find('\n'), std::string::npos);
  EXPECT_EQ(shown(bytes), "");

  const fs::path err = dir / "err";
  fs::create_directories(dir);
  const int file = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  int status = 0;
  waitpid(start_render_all(dir / "file", file), &status, 0);
  close(file);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(fs::file_size(err), 0u) << "standard error is a file: no progress";
  fs::remove_all(dir);
}

TEST(Progress, CtrlCStopsARenderWithCompleteFilesOnlyAndTheLineCleared) {
  const fs::path dir = fs::temp_directory_path() / ("vornaby-progress-int-" + std::to_string(getpid()));
  Pty pty(100);
  std::string bytes;
  EXPECT_EQ(finish(start_render_all(dir, pty.slave), pty.master, bytes, "[#", SIGINT), 130);
  EXPECT_EQ(shown(bytes), "");
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    ++files;
    // A finished WAV file's header gives the length of its samples.
    std::ifstream wav(entry.path(), std::ios::binary);
    char header[44];
    ASSERT_TRUE(wav.read(header, sizeof header)) << entry.path();
    std::uint32_t data_size;
    std::memcpy(&data_size, header + 40, sizeof data_size);
    EXPECT_EQ(data_size + 44, fs::file_size(entry.path())) << entry.path() << " is cut short";
  }
  EXPECT_GE(files, 1);
  EXPECT_LT(files, 68) << "the render ended before the signal came";
  fs::remove_all(dir);
}

}  // namespace
