// The demo with sound on a pseudo-terminal, its sound card going away while it runs.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string binary() {
  if (const char* b = std::getenv("VORNABY_BINARY")) return b;
  return (fs::read_symlink("/proc/self/exe").parent_path() / "vornaby").string();
}

// `command` run by sh on a 100 x 30 pseudo-terminal; everything it writes, both streams, is
// read in order.
class Pty {
 public:
  explicit Pty(const std::string& command) {
    winsize size{30, 100, 0, 0};
    pid_ = forkpty(&fd_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Pty() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }

  bool read_until(const std::string& text, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (out_.find(text) == std::string::npos && std::chrono::steady_clock::now() < end)
      if (!read_for(10)) break;
    return out_.find(text) != std::string::npos;
  }
  void drain(std::chrono::milliseconds d) {
    const auto end = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < end && read_for(10)) {
    }
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // Reads to the end of the output; the exit status, or -1 if the program did not end in time.
  int wait_exit(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      const bool open = read_for(10);
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        while (read_for(10)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (!open) std::this_thread::sleep_for(10ms);
    }
    return -1;
  }
  const std::string& output() const { return out_; }

 private:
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

// SDL's disk driver stands in for a sound card that is unplugged after 64 KiB (a third of a
// second) of sound: writing past the shell's file size limit fails and SDL reports the
// device gone. The demo plays on, silent, and says so once the terminal is itself again.
TEST(LiveDemo, GoesOnSilentlyWhenTheCardGoesAwayAndSaysSoAfterTheTerminalIsRestored) {
  const fs::path raw = fs::temp_directory_path() / ("vornaby-live-" + std::to_string(getpid()) + ".raw");
  Pty pty("trap '' XFSZ; ulimit -f 128; SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + raw.string() + " exec " +
          binary());
  ASSERT_TRUE(pty.read_until("press ENTER to play", 5s)) << pty.output();
  pty.drain(600ms);  // the card is gone by now
  pty.type("\r");    // Voodoo
  pty.drain(200ms);
  pty.type("\r");  // SwansoN, a second, silent
  pty.drain(1500ms);
  pty.type("\x1b");
  pty.drain(300ms);
  pty.type("\x1b");
  const int status = pty.wait_exit(5s);
  fs::remove(raw);
  EXPECT_EQ(status, 0);

  const std::string& out = pty.output();
  const std::string notice = "vornaby: the sound card went away during play; the rest was silent";
  const std::size_t said = out.find(notice);
  ASSERT_NE(said, std::string::npos) << out;
  EXPECT_EQ(out.find(notice, said + 1), std::string::npos) << "said twice";
  const std::size_t restored = out.rfind("\x1b[?1049l");  // back from the alternate screen
  ASSERT_NE(restored, std::string::npos);
  EXPECT_LT(restored, said);
  // The farewell's question, printed as the run ended, comes before the notice too.
  const std::size_t farewell = out.rfind("Do these sound all right");
  ASSERT_NE(farewell, std::string::npos);
  EXPECT_LT(farewell, said);
}

}  // namespace
