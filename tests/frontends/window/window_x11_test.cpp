// SPDX-License-Identifier: GPL-3.0-or-later
// The window in a real X server without a window manager: Xvfb on a free display, `vornaby
// --window` at one step of square pixels, keys typed with xdotool, the window captured with
// ImageMagick's import and compared pixel for pixel with `headless --png` for the same keys,
// then a close request as a window manager sends it, which leaves through the farewell with
// status 0; the window's first size on screens large and small, full screen and back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/png_read.h"
#include "support/vornaby_binary.h"
#include "x_close.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing_support::vornaby_binary;

bool on_path(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Standard output of a shell command; `status` gets its exit status.
std::string shell(const std::string& command, int* status = nullptr) {
  std::string out;
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int rc = pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// A child process, killed if the test ends before it does.
struct Child {
  pid_t pid = -1;
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  // The exit status, or -1 when the child is still running after `timeout`.
  int wait_for(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      int rc = 0;
      if (waitpid(pid, &rc, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : 128 + WTERMSIG(rc);
      }
      if (std::chrono::steady_clock::now() > until) return -1;
      std::this_thread::sleep_for(20ms);
    }
  }
};

// Starts `argv` with `env` added to the environment and its standard output and error in
// the files given; other descriptors without close-on-exec are inherited.
void spawn(Child& child, const std::vector<std::string>& argv, const std::vector<std::string>& env,
           const std::string& out_path, const std::string& err_path) {
  std::vector<std::string> environment(env);
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    bool replaced = false;
    for (const std::string& mine : env)
      replaced |= var.substr(0, var.find('=')) == mine.substr(0, mine.find('='));
    if (!replaced) environment.push_back(var);
  }
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int rc = posix_spawn(&child.pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(rc, 0) << "cannot start " << argv[0];
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The frame headless draws for `keys` at one step, square or 4:3, and its cursor cell.
struct Expected {
  testing_support::RgbPicture picture;
  bool aspect = false;
  int cursor_row = -1, cursor_col = -1;
};

Expected headless_frame(const std::string& keys, bool aspect, const fs::path& dir) {
  Expected e;
  e.aspect = aspect;
  const fs::path png = dir / "headless.png";
  const std::string dump = shell(vornaby_binary() + " headless --keys '" + keys + "' --png " + png.string() +
                                 (aspect ? " --aspect" : "") + " 2>/dev/null");
  e.picture = testing_support::read_png(png.string());
  if (const auto at = dump.rfind("cursor "); at != std::string::npos)
    std::sscanf(dump.c_str() + at, "cursor %d %d", &e.cursor_row, &e.cursor_col);
  return e;
}

// Pixels of the window that differ from the headless frame, leaving out the cursor's
// underline (scan lines 14 and 15 of its cell, and the 4:3 rows they reach), which blinks
// with the host's clock in the window.
long differing(const std::string& rgb, const Expected& e) {
  const int height = e.aspect ? 540 : 400;
  if (rgb.size() != 720u * static_cast<std::size_t>(height) * 3u || e.picture.width != 720 ||
      e.picture.height != height)
    return -1;
  const int underline = e.cursor_row * 16 + 14;
  const int first = e.aspect ? underline * 540 / 400 : underline;
  const int end = e.aspect ? ((underline + 2) * 540 + 399) / 400 : underline + 2;
  long n = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 720; ++x) {
      if (y >= first && y < end && x / 9 == e.cursor_col) continue;
      const std::size_t i = (static_cast<std::size_t>(y) * 720 + static_cast<std::size_t>(x)) * 3;
      const picture::Rgb want = e.picture.at(x, y);
      n += static_cast<std::uint8_t>(rgb[i]) != want.r || static_cast<std::uint8_t>(rgb[i + 1]) != want.g ||
           static_cast<std::uint8_t>(rgb[i + 2]) != want.b;
    }
  return n;
}

class WindowOnX : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
      ASSERT_TRUE(on_path(tool)) << tool
                                 << " is missing: scripts/install-deps installs xvfb, xdotool, imagemagick";
    dir_ = fs::temp_directory_path() / ("vornaby_window_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    open_screen("1024x768");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A new X server with one screen of `size` ("WIDTHxHEIGHT") in place of the one before.
  void open_screen(const std::string& size) {
    xvfb_ = Child{};
    // Xvfb picks a free display number itself and writes it to the pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    spawn(xvfb_,
          {"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", size + "x24", "-nolisten",
           "tcp"},
          {}, "/dev/null", (dir_ / "xvfb.err").string());  // the pipe has no close-on-exec
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 10'000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start: " << file_text(dir_ / "xvfb.err");
    display_ = ":" + number;
  }

  std::string x(const std::string& command, int* status = nullptr) {
    return shell("DISPLAY=" + display_ + " " + command, status);
  }

  // Captures the window (its part `crop`, "WxH+X+Y", when given) until it shows `e` or
  // `timeout` passes; the pixels that differed last.
  long await_picture(const std::string& window, const Expected& e, std::chrono::milliseconds timeout,
                     const std::string& crop = "") {
    const auto until = std::chrono::steady_clock::now() + timeout;
    long diff = -1;
    do {
      diff = differing(x("import -window " + window + (crop.empty() ? "" : " -crop " + crop) +
                         " -depth 8 rgb:- 2>/dev/null"),
                       e);
      if (diff == 0) return 0;
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < until);
    return diff;
  }

  // The window's size and place, as "WxH+X+Y".
  std::string geometry(const std::string& window) {
    const std::string g = x("xdotool getwindowgeometry --shell " + window);
    int values[4] = {};
    const char* names[4] = {"WIDTH=", "HEIGHT=", "X=", "Y="};
    for (int i = 0; i < 4; ++i)
      if (const auto at = g.find(names[i]); at != std::string::npos)
        values[i] = std::atoi(g.c_str() + at + std::strlen(names[i]));
    return std::to_string(values[0]) + "x" + std::to_string(values[1]) + "+" + std::to_string(values[2]) +
           "+" + std::to_string(values[3]);
  }

  // Starts the demo in a window with `args`; the window's id, empty when none came.
  std::string start(Child& demo, const std::vector<std::string>& args) {
    std::vector<std::string> argv{vornaby_binary(), "--window"};
    argv.insert(argv.end(), args.begin(), args.end());
    spawn(demo, argv,
          {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy",
           "LSAN_OPTIONS=print_suppressions=0:suppressions=" VORNABY_TEST_DATA "/lsan_display.supp"},
          (dir_ / "out").string(), (dir_ / "err").string());
    const std::string window =
        x("timeout 10 xdotool search --sync --onlyvisible --name '^Vornaby' 2>/dev/null | head -n 1");
    return window.substr(0, window.find('\n'));
  }

  fs::path dir_;
  Child xvfb_;
  std::string display_;
};

TEST_F(WindowOnX, ShowsWhatHeadlessDrawsTakesKeysAndLeavesThroughTheFarewellOnClose) {
  const Expected main_screen = headless_frame("", false, dir_);
  const Expected pulldown = headless_frame("Enter Right Right", false, dir_);
  ASSERT_EQ(main_screen.picture.width, 720) << main_screen.picture.error;
  ASSERT_EQ(pulldown.picture.width, 720) << pulldown.picture.error;

  Child demo;
  const std::string id = start(demo, {"--scale", "1", "--no-aspect"});
  ASSERT_FALSE(id.empty()) << "no window: " << file_text(dir_ / "err");
  EXPECT_EQ(x("xdotool getwindowname " + id), "Vornaby \u2014 486dx2-66\n");
  EXPECT_EQ(await_picture(id, main_screen, 5s), 0) << "the main screen";

  x("xdotool windowfocus --sync " + id + " key --delay 30 Return Right Right");
  EXPECT_EQ(await_picture(id, pulldown, 5s), 0) << "the AbysS pull-down";

  ASSERT_TRUE(testing_support::send_close_request(display_, std::stoul(id)));
  EXPECT_EQ(demo.wait_for(10s), 0) << file_text(dir_ / "err");
  EXPECT_NE(file_text(dir_ / "out").find("Do these sound all right on your 486 System?"), std::string::npos)
      << "the farewell's lines on standard output";
  EXPECT_EQ(file_text(dir_ / "err"), "");
}

// The 4:3 picture is the one headless --aspect writes; a close request while SwansoN plays
// waits for its end and leaves as well.
TEST_F(WindowOnX, FourThreePictureAndCloseDuringAnEffect) {
  const Expected pulldown = headless_frame("Enter", true, dir_);
  ASSERT_EQ(pulldown.picture.width, 720) << pulldown.picture.error;

  Child demo;
  const std::string id = start(demo, {"--scale", "1", "--cpu", "386sx-16"});
  ASSERT_FALSE(id.empty()) << "no window: " << file_text(dir_ / "err");
  EXPECT_EQ(x("xdotool getwindowname " + id), "Vornaby \u2014 386sx-16\n");
  x("xdotool windowfocus --sync " + id + " key Return");
  EXPECT_EQ(await_picture(id, pulldown, 5s), 0) << "the Voodoo pull-down, 4:3";

  x("xdotool key Return");
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(testing_support::send_close_request(display_, std::stoul(id)));
  EXPECT_EQ(demo.wait_for(10s), 0) << file_text(dir_ / "err");
  EXPECT_NE(file_text(dir_ / "out").find("Do these sound all right on your 486 System?"), std::string::npos);
}

// The window never opens larger than the screen: at the steps asked for or as many as fit,
// on a screen smaller than a step the picture's shape as large as fits.
TEST_F(WindowOnX, TheWindowOpensAsLargeAsFitsTheScreenAndNeverLarger) {
  const struct {
    const char* screen;
    std::vector<std::string> args;
    const char* geometry;
  } cases[] = {
      {"1920x1080", {}, "1440x1080+240+0"},  // two steps of 4:3 fill its height
      {"1920x1080", {"--no-aspect"}, "1440x800+240+140"},
      {"1920x1080", {"--scale", "8"}, "1440x1080+240+0"},
      {"1920x1080", {"--scale", "1"}, "720x540+600+270"},
      {"640x480", {}, "640x480+0+0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen << " " << testing::PrintToString(c.args));
    open_screen(c.screen);
    Child demo;
    const std::string id = start(demo, c.args);
    ASSERT_FALSE(id.empty()) << "no window: " << file_text(dir_ / "err");
    EXPECT_EQ(geometry(id), c.geometry);
  }
}

// Without a window manager Alt-Enter itself makes the window cover the screen, the picture
// whole in its middle, and back.
TEST_F(WindowOnX, AltEnterWithoutAWindowManagerCoversTheScreenAndComesBack) {
  const Expected main_screen = headless_frame("", true, dir_);
  ASSERT_EQ(main_screen.picture.width, 720) << main_screen.picture.error;
  Child demo;
  const std::string id = start(demo, {"--scale", "1"});
  ASSERT_FALSE(id.empty()) << "no window: " << file_text(dir_ / "err");
  EXPECT_EQ(await_picture(id, main_screen, 5s), 0) << "the main screen";
  x("xdotool windowfocus --sync " + id + " key alt+Return");
  EXPECT_EQ(await_picture(id, main_screen, 5s, "720x540+152+114"), 0) << "the picture in the middle";
  EXPECT_EQ(geometry(id), "1024x768+0+0");
  EXPECT_EQ(x("import -window " + id + " -crop 152x768+0+0 -depth 8 -format %[fx:maxima] info:- 2>/dev/null"),
            "0")
      << "the bar on the left is black";
  x("xdotool key alt+Return");
  EXPECT_EQ(await_picture(id, main_screen, 5s), 0) << "the window as it was";
  EXPECT_EQ(geometry(id), "720x540+152+114");
}

// Without a display, one line names the display it could not open, or says that none was.
TEST(WindowWithoutDisplay, SaysSoInOneLineAndExitsWith1) {
  const std::pair<const char*, const char*> cases[] = {
      {"-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {"-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:31999", "cannot open DISPLAY=:31999"},
      {"-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11", "DISPLAY is not set"},
      // libwayland's own complaint about XDG_RUNTIME_DIR is kept off the one line.
      {"-u DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR WAYLAND_DISPLAY=nowhere",
       "cannot open WAYLAND_DISPLAY=nowhere"},
      {"-u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR DISPLAY=:31999 WAYLAND_DISPLAY=nowhere",
       "cannot open DISPLAY=:31999 or WAYLAND_DISPLAY=nowhere"},
  };
  for (const auto& [env, why] : cases) {
    int status = 0;
    const std::string err =
        shell("env " + std::string(env) +
                  " LSAN_OPTIONS=print_suppressions=0:suppressions=" VORNABY_TEST_DATA "/lsan_display.supp " +
                  vornaby_binary() + " --window 2>&1 >/dev/null",
              &status);
    EXPECT_EQ(status, 1) << env;
    EXPECT_EQ(err, "vornaby: no display: " + std::string(why) +
                       " (without --window the demo runs in the terminal)\n");
  }
}

}  // namespace
