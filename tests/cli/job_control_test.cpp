// SPDX-License-Identifier: GPL-3.0-or-later
// The demo stopped and continued on a pseudo-terminal: it puts its terminal modes back after
// any continue, and touches nothing while it runs in the background.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/pty_run.h"
#include "support/vornaby_binary.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::PtyRun;

using testing_support::vornaby_binary;

// Raw for the demo: no line editing, no echo.
bool raw(int fd) {
  termios t{};
  return tcgetattr(fd, &t) == 0 && !(t.c_lflag & ICANON) && !(t.c_lflag & ECHO);
}

// What a shell does when its job stops: its own modes back, line editing and echo on.
void cooked(int fd) {
  termios t{};
  tcgetattr(fd, &t);
  t.c_lflag |= ICANON | ECHO;
  tcsetattr(fd, TCSANOW, &t);
}

// The process state letter of /proc/PID/stat: T when stopped.
char state_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = all.rfind(')');
  return close == std::string::npos || close + 2 >= all.size() ? '?' : all[close + 2];
}

bool wait_state(pid_t pid, bool stopped) {
  for (int i = 0; i < 200; ++i) {
    if ((state_of(pid) == 'T') == stopped) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

pid_t child_of(pid_t parent) {
  std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
  pid_t pid = -1;
  children >> pid;
  return pid;
}

// Without a shell in between: stopped by a signal, the terminal's modes changed meanwhile,
// then continued. (Ctrl-Z needs a shell: the kernel does not stop a process group that no
// shell watches.)
TEST(JobControl, AfterAStopAndContinueTheDemoPutsItsModesBack) {
  PtyRun pty("SDL_AUDIODRIVER=dummy exec " + vornaby_binary());
  ASSERT_TRUE(pty.read_until("press ENTER to play", 5s)) << pty.output();
  ASSERT_TRUE(raw(pty.master()));

  kill(pty.pid(), SIGSTOP);
  ASSERT_TRUE(wait_state(pty.pid(), true));
  cooked(pty.master());
  kill(pty.pid(), SIGCONT);
  pty.drain(300ms);
  EXPECT_TRUE(raw(pty.master())) << "after SIGSTOP and SIGCONT";

  // Still the demo: it takes keys as keys, and Alt-X ends it.
  ASSERT_TRUE(pty.type("\x1bx"));
  EXPECT_EQ(pty.wait_exit(5s), 0) << pty.output();
}

// Under an interactive shell with job control: Ctrl-Z, bg (the demo runs on in the
// background without touching the terminal, so it is not stopped for it), fg; then a stop
// from outside, a continue while the shell holds the terminal, and fg.
TEST(JobControl, UnderAShellCtrlZBgFgAndAStopFromOutside) {
  PtyRun pty("PS1='$ ' exec bash --norc --noprofile --noediting -i");
  ASSERT_TRUE(pty.read_until("$ ", 5s)) << pty.output();
  ASSERT_TRUE(pty.type("SDL_AUDIODRIVER=dummy " + vornaby_binary() + "\r"));
  ASSERT_TRUE(pty.read_until("press ENTER to play", 5s)) << pty.output();
  const pid_t demo = child_of(pty.pid());
  ASSERT_GT(demo, 0);

  ASSERT_TRUE(pty.type("\x1a"));
  ASSERT_TRUE(pty.read_until("Stopped", 5s)) << pty.output();
  ASSERT_TRUE(pty.type("bg\r"));
  pty.drain(500ms);
  const std::size_t since_bg = pty.output().size();
  pty.drain(500ms);
  EXPECT_NE(state_of(demo), 'T') << "stopped for touching the terminal from the background";
  EXPECT_EQ(pty.output().find("\x1b[", since_bg), std::string::npos) << "drew in the background";
  EXPECT_FALSE(raw(pty.master())) << "the shell's terminal";

  ASSERT_TRUE(pty.type("fg\r"));
  pty.drain(500ms);
  EXPECT_TRUE(raw(pty.master())) << "after Ctrl-Z, bg, fg";

  const std::size_t before_stop = pty.output().size();
  kill(demo, SIGSTOP);
  ASSERT_TRUE(pty.read_until("Stopped", 5s, before_stop));
  kill(demo, SIGCONT);  // continued, but the shell keeps the terminal
  pty.drain(500ms);
  EXPECT_NE(state_of(demo), 'T');
  EXPECT_FALSE(raw(pty.master()));
  ASSERT_TRUE(pty.type("fg\r"));
  pty.drain(500ms);
  EXPECT_TRUE(raw(pty.master())) << "after SIGSTOP, SIGCONT, fg";

  ASSERT_TRUE(pty.type("\x1bx"));
  pty.drain(1500ms);
  ASSERT_TRUE(pty.type("echo status=$?\r"));
  EXPECT_TRUE(pty.read_until("status=0", 5s)) << pty.output();
}

}  // namespace

namespace {

// A signal while it runs in the background ends it (143), rather than stopping it for
// putting back a terminal that is the shell's.
TEST(JobControl, ASignalInTheBackgroundEndsItWithoutTouchingTheTerminal) {
  PtyRun pty("PS1='$ ' exec bash --norc --noprofile --noediting -i");
  ASSERT_TRUE(pty.read_until("$ ", 5s)) << pty.output();
  ASSERT_TRUE(pty.type("SDL_AUDIODRIVER=dummy " + vornaby_binary() + "\r"));
  ASSERT_TRUE(pty.read_until("press ENTER to play", 5s)) << pty.output();
  ASSERT_TRUE(pty.type("\x1a"));
  ASSERT_TRUE(pty.read_until("Stopped", 5s)) << pty.output();
  ASSERT_TRUE(pty.type("bg\r"));
  pty.drain(300ms);
  const std::size_t since = pty.output().size();
  ASSERT_TRUE(pty.type("kill %1; sleep 1; jobs\r"));
  EXPECT_TRUE(pty.read_until("Exit 143", 5s, since)) << pty.output().substr(since);
  EXPECT_EQ(pty.output().find("tty output", since), std::string::npos);
  EXPECT_FALSE(raw(pty.master()));
}

}  // namespace
