// SPDX-License-Identifier: GPL-3.0-or-later
// The built program in a real terminal: vornaby --screen-test inside tmux, driven by keys and
// signals, read back from the pane.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "support/vornaby_binary.h"

namespace {

namespace fs = std::filesystem;
using testing_support::vornaby_binary;

std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 100; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// A tmux server of its own with one pane running the screen test under a shell that reports
// the exit status and whether the terminal modes came back as they were.
class Tmux {
 public:
  Tmux(int cols, int rows) {
    static int serial = 0;
    socket_ = "vornaby-e2e-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    dir_ = fs::temp_directory_path() / socket_;
    fs::create_directories(dir_);
    const std::string modes = quoted((dir_ / "modes").string());
    const std::string script = "stty -g >" + modes + "; env -u COLORTERM TERM=tmux-256color LANG=C.UTF-8 " +
                               quoted(vornaby_binary()) +
                               " --screen-test; echo EXIT=$?; stty -g | cmp -s - " + modes +
                               " && echo MODES=same; sleep 60";
    tmux("new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " " + quoted(script));
  }
  ~Tmux() {
    tmux("kill-server");
    fs::remove_all(dir_);
  }

  std::string tmux(const std::string& args) const {
    return run("tmux -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null");
  }
  std::string pane(bool escapes = false) const {
    return tmux(escapes ? "capture-pane -p -e" : "capture-pane -p");
  }
  bool shows(const std::string& text) const {
    return eventually([&] { return pane().find(text) != std::string::npos; });
  }
  void keys(const std::string& k) const { tmux("send-keys " + k); }
  std::string format(const std::string& f) const { return tmux("display -p " + quoted(f)); }

  // The pid of the program the pane's shell started.
  pid_t program() const {
    const std::string shell = format("#{pane_pid}");
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::ifstream stat(entry.path() / "stat");
      std::string pid, comm, state, ppid;
      if (stat >> pid >> comm >> state >> ppid && ppid + "\n" == shell && comm == "(vornaby)")
        return static_cast<pid_t>(std::stoi(pid));
    }
    return -1;
  }

 private:
  std::string socket_;
  fs::path dir_;
};

class ScreenTestInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(fs::exists(vornaby_binary())) << "no vornaby program: set VORNABY_BINARY";
  }
};

TEST_F(ScreenTestInTmux, DrawsTheCardEchoesKeysAndLeavesTheScreenBehind) {
  Tmux t(100, 30);
  ASSERT_TRUE(t.shows("Vornaby screen test")) << t.pane();
  const std::string pane = t.pane();
  for (const char* line :
       {"┌─┬─┐  ╔═╦═╗  ╒═╤═╕  ╓─╥─╖", "├─┼─┤  ╠═╬═╣  ╞═╪═╡  ╟─╫─╢", "└─┴─┘  ╚═╩═╝  ╘═╧═╛  ╙─╨─╜",
        "0_  ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼", "B_░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐",
        "7_p q r s t u v w x y z { | } ~ ⌂", "F_≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■"})
    EXPECT_NE(pane.find(line), std::string::npos) << line << "\n" << pane;
  // Colours by their fixed xterm-256 indices: black on light grey, bright white on blue, blink.
  const std::string colours = t.pane(true);
  EXPECT_NE(colours.find("\x1b[38;5;16m\x1b[48;5;248m Vornaby screen test"), std::string::npos) << colours;
  EXPECT_NE(colours.find("\x1b[38;5;231m\x1b[48;5;19m┌─┬─┐"), std::string::npos);
  EXPECT_NE(colours.find("\x1b[5m"), std::string::npos);
  EXPECT_EQ(t.format("#{cursor_x} #{cursor_y} #{cursor_flag} #{alternate_on}"), "7 24 1 1\n");

  t.keys("q Up Home M-x");
  ASSERT_TRUE(t.shows("2D00 Alt-X  4700 Home  4800 Up  1071 'q'")) << t.pane();
  EXPECT_EQ(t.format("#{cursor_x} #{cursor_y}"), "49 24\n");  // just after the text

  t.keys("Escape");
  ASSERT_TRUE(t.shows("EXIT=0")) << t.pane();
  EXPECT_TRUE(t.shows("MODES=same")) << t.pane();
  EXPECT_EQ(t.format("#{alternate_on} #{cursor_flag}"), "0 1\n");
  const std::string after = t.pane();
  EXPECT_EQ(after.find(" Vornaby screen test"), 0u) << after;  // the last screen, above the prompt
  EXPECT_LT(after.find("2D00 Alt-X"), after.find("EXIT=0"));
}

TEST_F(ScreenTestInTmux, InterruptsAndSignalsRestoreTheTerminalAndExitWithTheirStatus) {
  struct Case {
    const char* what;
    const char* key;  // sent to the pane, or nullptr to signal the process
    int signal;
    int status;
  };
  const Case cases[] = {
      {"Ctrl-C", "C-c", 0, 130},
      {"Ctrl-\\", "'C-\\'", 0, 131},
      {"SIGTERM", nullptr, SIGTERM, 143},
      {"SIGHUP", nullptr, SIGHUP, 129},
      // Signals the program does not catch for itself still end it, the terminal put back first.
      {"SIGUSR1", nullptr, SIGUSR1, 128 + SIGUSR1},
      {"SIGALRM", nullptr, SIGALRM, 128 + SIGALRM},
  };
  for (const Case& c : cases) {
    Tmux t(100, 30);
    ASSERT_TRUE(t.shows("Vornaby screen test")) << c.what;
    if (c.key) {
      t.keys(c.key);
    } else {
      const pid_t pid = t.program();
      ASSERT_GT(pid, 0) << c.what;
      kill(pid, c.signal);
    }
    ASSERT_TRUE(t.shows("EXIT=" + std::to_string(c.status))) << c.what << "\n" << t.pane();
    EXPECT_TRUE(t.shows("MODES=same")) << c.what;
    EXPECT_EQ(t.format("#{alternate_on} #{cursor_flag}"), "0 1\n") << c.what;
  }
}

TEST_F(ScreenTestInTmux, SmallTerminalSaysWhatItNeedsAndTheScreenComesBack) {
  Tmux t(100, 30);
  ASSERT_TRUE(t.shows("Vornaby screen test"));
  t.tmux("resize-window -x 70 -y 20");
  ASSERT_TRUE(t.shows("needs a terminal of 80x25; this one is 70x20")) << t.pane();
  EXPECT_TRUE(t.shows("it, or press Esc to leave.")) << t.pane();
  t.keys("z");  // keys still reach the program meanwhile
  t.tmux("resize-window -x 90 -y 28");
  ASSERT_TRUE(t.shows("2C7A 'z'")) << t.pane();
  EXPECT_TRUE(t.shows("╔═╦═╗"));
}

// Where the screen cannot be seen, Esc, q and Alt-X leave at once, and nothing of it is left
// behind; other keys wait for it.
TEST_F(ScreenTestInTmux, SmallTerminalLeavesWithEscQOrAltX) {
  for (const char* key : {"Escape", "q", "M-x"}) {
    Tmux t(80, 24);
    ASSERT_TRUE(t.shows("this one is 80x24. Please enlarge it, or\npress Esc to leave.")) << key << t.pane();
    t.keys("z " + std::string(key));
    ASSERT_TRUE(t.shows("EXIT=0")) << key << "\n" << t.pane();
    EXPECT_TRUE(t.shows("MODES=same")) << key;
    EXPECT_EQ(t.format("#{alternate_on} #{cursor_flag}"), "0 1\n") << key;
    EXPECT_EQ(t.pane().find("screen test"), std::string::npos) << key << "\n" << t.pane();
  }
}

TEST(ScreenTest, WithoutAnyTerminalSaysSoInOneLine) {
  if (run("command -v setsid").empty()) GTEST_SKIP() << "setsid is not installed";
  const std::string binary = vornaby_binary();
  ASSERT_TRUE(fs::exists(binary));
  int status = 0;
  // setsid leaves the program without a controlling terminal, so /dev/tty cannot be opened.
  const std::string err =
      run("setsid -w " + quoted(binary) + " --screen-test </dev/null 2>&1 >/dev/null", &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("no terminal"), std::string::npos) << err;
  EXPECT_NE(err.find("headless"), std::string::npos) << err;
}

}  // namespace
