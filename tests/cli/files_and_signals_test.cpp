// SPDX-License-Identifier: GPL-3.0-or-later
// Nothing lost, nothing stuck: the built program under memory limits, signals, full disks and
// unwritable standard output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sndfile.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "support/vornaby_binary.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using testing_support::vornaby_binary;

// The program started by sh (`exec`, so the pid is the program's), its stderr kept.
class Program {
 public:
  Program(const std::string& command, const fs::path& err) : err_(err) {
    pid_ = fork();
    if (pid_ == 0) {
      const std::string line = command + " 2>" + err.string() + " </dev/null";
      execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Program() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  // The exit status (128 + n when killed by signal n, as a shell shows it), -1 on a timeout.
  int wait(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(5ms);
    }
    return -1;
  }
  std::string err() const {
    std::ifstream in(err_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  pid_t pid_ = -1;
  fs::path err_;
};

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

int lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

class FilesAndSignals : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vornaby-files-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "out");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path out(const std::string& name) const { return dir_ / "out" / name; }
  fs::path err() const { return dir_ / "stderr"; }

  // A 1 kHz tone for `tone_ms`, then silence up to `end_ms`.
  fs::path tone_trace(const std::string& name, long long tone_ms, long long end_ms) const {
    const fs::path p = dir_ / name;
    std::ofstream(p) << "vornaby-trace 1\nclock 1000\n0 out 0x43 0xb6\n0 out 0x42 0xa9\n0 out 0x42 0x04\n"
                     << "0 out 0x61 0x03\n"
                     << tone_ms << " out 0x61 0x00\n"
                     << end_ms << " end\n";
    return p;
  }

  fs::path dir_;
};

struct Samples {
  long long frames = -1;
  std::vector<short> first;
};

Samples read_audio(const fs::path& p, std::size_t first) {
  Samples s;
  SF_INFO info{};
  SNDFILE* f = sf_open(p.c_str(), SFM_READ, &info);
  if (!f) return s;
  s.frames = info.frames;
  s.first.resize(first);
  s.first.resize(static_cast<std::size_t>(sf_read_short(f, s.first.data(), static_cast<sf_count_t>(first))));
  sf_close(f);
  return s;
}

// Two hours of sound would take 5 GB as a whole (15 bytes a sample); under a 200 MB address
// space limit replay must make it a block at a time.
TEST_F(FilesAndSignals, ReplayOfHoursStreamsUnderAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address space limit leaves no room for the sanitizer's shadow memory";
#endif
  constexpr long long kHours = 2;
  const fs::path long_trace = tone_trace("long.trace", 3000, kHours * 3600 * 1000);
  const fs::path short_trace = tone_trace("short.trace", 3000, 5000);
  // The ideal speaker, so that the length is the trace's to the sample.
  Program run("ulimit -v 204800; exec " + vornaby_binary() + " replay --speaker ideal " +
                  long_trace.string() + " -o " + out("long.flac").string(),
              err());
  ASSERT_EQ(run.wait(120s), 0) << run.err();
  Program cut(vornaby_binary() + " replay --speaker ideal " + short_trace.string() + " -o " +
                  out("short.flac").string(),
              err());
  ASSERT_EQ(cut.wait(20s), 0) << cut.err();

  const Samples whole = read_audio(out("long.flac"), 5 * 48'000);
  const Samples start = read_audio(out("short.flac"), 5 * 48'000);
  EXPECT_EQ(whole.frames, kHours * 3600 * 48'000);
  ASSERT_EQ(start.first.size(), 5u * 48'000);
  EXPECT_TRUE(whole.first == start.first) << "the first 5 s differ from the short replay's";
}

// A thread that cannot start and memory that runs out on a job's thread end render with one
// line and status 1, the files finished kept and no part of another; never an abort. The
// system's failures are injected (each thread the render starts in turn; every large
// allocation off the first thread), then met as a user meets them, under address space
// limits.
TEST_F(FilesAndSignals, ThreadsThatCannotStartAndMemoryThatRunsOutAreOneLineAndStatus1) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' own allocator and threads stand in the way";
#endif
  const std::string render = vornaby_binary() + " render --all -j 4 -o " + out("all").string();
  const std::string preload = std::string("LD_PRELOAD=") + VORNABY_FAILING_CALLS;
  const std::pair<std::string, std::string> cases[] = {
      {preload + " FAIL_THREAD=1 ", "vornaby: cannot start a thread: Resource temporarily unavailable\n"},
      {preload + " FAIL_THREAD=2 ", "vornaby: cannot start a thread: Resource temporarily unavailable\n"},
      {preload + " FAIL_THREAD=3 ", "vornaby: cannot start a thread: Resource temporarily unavailable\n"},
      {preload + " FAIL_ALLOC=100000 ", "vornaby: out of memory\n"},
  };
  const auto only_whole_files = [&] {
    if (!fs::exists(out("all"))) return true;
    for (const std::string& name : names_in(out("all")))
      if (read_audio(out("all") / name, 0).frames <= 0) return false;
    return true;
  };
  for (const auto& [environment, line] : cases) {
    Program run("exec env " + environment + render, err());
    EXPECT_EQ(run.wait(30s), 1) << environment;
    EXPECT_EQ(run.err(), line) << environment;
    EXPECT_TRUE(only_whole_files()) << environment;
    fs::remove_all(out("all"));
  }
  for (const int kilobytes : {20'000, 30'000, 100'000}) {
    Program run("ulimit -v " + std::to_string(kilobytes) + "; exec " + render, err());
    const int status = run.wait(30s);
    EXPECT_TRUE(status == 0 || (status == 1 && lines(run.err()) == 1))
        << kilobytes << ": " << status << run.err();
    EXPECT_TRUE(only_whole_files()) << kilobytes;
    fs::remove_all(out("all"));
  }
}

TEST_F(FilesAndSignals, ATraceThatIsNotTextIsRefusedAtOnceWithItsLine) {
  const auto start = Clock::now();
  Program run(vornaby_binary() + " replay /dev/zero -o " + out("x.wav").string(), err());
  EXPECT_EQ(run.wait(5s), 1);
  EXPECT_LT(Clock::now() - start, 2s);
  EXPECT_EQ(run.err(), "vornaby: /dev/zero: line 1: not a text file (byte 0x00)\n");
  EXPECT_TRUE(names_in(dir_ / "out").empty());
}

// timeout sends one SIGTERM to the program and one to its group; a user may press Ctrl-C
// twice. Both signals wait while the program is stopped, so the second surely comes while the
// first is still to be acted on.
TEST_F(FilesAndSignals, ASecondSignalLeavesNoPartFileAndTheOldOneAsItWas) {
  const fs::path trace = tone_trace("long.trace", 3000, 3600 * 1000);
  const std::string old_file = "an old file that must stay";
  const std::pair<const char*, std::string> cases[] = {
      {"replay", "replay " + trace.string() + " -o " + out("a.wav").string()},
      {"headless", "headless --keys '@3600000 Alt-X' --screen " + out("screen.txt").string() + " --audio " +
                       out("a.wav").string()},
      {"render", "render --all -j 1 --cpu 386sx-16 --format flac -o " + (dir_ / "out").string()},
  };
  for (const auto& [what, args] : cases) {
    for (const int second : {SIGTERM, SIGINT}) {
      std::ofstream(out("a.wav")) << old_file;
      Program run("exec " + vornaby_binary() + " " + args, err());
      // Stopped as soon as it writes: the temporary file that replaces a.wav has appeared,
      // or render's first file (a new file has no name until it is whole; a whole render is
      // over in less than a tenth of a second).
      const auto deadline = Clock::now() + 5s;
      while (Clock::now() < deadline &&
             !std::ranges::any_of(names_in(dir_ / "out"), [](const std::string& n) {
               return n.starts_with('.') || n.starts_with("fx_");
             }))
        std::this_thread::sleep_for(100us);
      kill(run.pid(), SIGSTOP);
      kill(run.pid(), SIGTERM);
      kill(run.pid(), second);
      kill(run.pid(), SIGCONT);
      const int status = run.wait(5s);
      EXPECT_TRUE(status == 128 + SIGTERM || status == 128 + second) << what << ": " << status << run.err();
      EXPECT_TRUE(contents(out("a.wav")) == old_file) << what << ": the old file changed";
      // render --all leaves the effects it finished, and no part of the one it was on.
      std::vector<std::string> left = names_in(dir_ / "out");
      std::erase_if(left, [](const std::string& n) { return n.rfind("fx_", 0) == 0; });
      EXPECT_EQ(left, std::vector<std::string>{"a.wav"}) << what;
      fs::remove_all(dir_ / "out");
      fs::create_directories(dir_ / "out");
    }
  }
}

// SDL's dummy driver takes the sound at the pace of a card.
TEST_F(FilesAndSignals, PlayAndARenderIntoAFifoStopOnASignalWith128PlusIt) {
  Program play("SDL_AUDIODRIVER=dummy exec " + vornaby_binary() + " play ontimes", err());
  std::this_thread::sleep_for(500ms);
  kill(play.pid(), SIGTERM);
  const auto sent = Clock::now();
  EXPECT_EQ(play.wait(5s), 128 + SIGTERM) << play.err();
  EXPECT_LT(Clock::now() - sent, 500ms);

  // Nobody reads the FIFO: the open waits until the signal.
  ASSERT_EQ(mkfifo(out("pipe.flac").c_str(), 0600), 0);
  Program render("exec " + vornaby_binary() + " render swanson -o " + out("pipe.flac").string(), err());
  std::this_thread::sleep_for(300ms);
  kill(render.pid(), SIGINT);
  EXPECT_EQ(render.wait(5s), 128 + SIGINT) << render.err();
  EXPECT_EQ(render.err(), "");
  EXPECT_TRUE(fs::is_fifo(out("pipe.flac")));

  // A reader that opened the FIFO but reads nothing: the write waits until the signal.
  Program reader("exec sleep 10 3<" + out("pipe.flac").string(), dir_ / "reader.err");
  Program stuck("exec " + vornaby_binary() + " render ontimes -o " + out("pipe.flac").string(), err());
  std::this_thread::sleep_for(500ms);
  kill(stuck.pid(), SIGTERM);
  EXPECT_EQ(stuck.wait(5s), 128 + SIGTERM) << stuck.err();
  EXPECT_EQ(stuck.err(), "");

  // A WAV file's header gives its length: render knows it before it writes and fills a pipe
  // with the file it writes to disk; replay, which knows it only at the end, is refused at
  // once, in one line.
  ASSERT_EQ(mkfifo(out("pipe.wav").c_str(), 0600), 0);
  {
    Program drain("exec cat " + out("pipe.wav").string() + " >" + out("copy.wav").string(),
                  dir_ / "drain.err");
    Program wav("exec " + vornaby_binary() + " render swanson -o " + out("pipe.wav").string(), err());
    EXPECT_EQ(wav.wait(5s), 0) << wav.err();
    EXPECT_EQ(drain.wait(5s), 0);
  }
  Program file("exec " + vornaby_binary() + " render swanson -o " + out("file.wav").string(), err());
  ASSERT_EQ(file.wait(5s), 0);
  EXPECT_TRUE(contents(out("copy.wav")) == contents(out("file.wav")));
  Program drain("exec cat " + out("pipe.wav").string() + " >/dev/null", dir_ / "drain.err");
  Program replay("exec " + vornaby_binary() + " replay " + tone_trace("t.trace", 100, 200).string() + " -o " +
                     out("pipe.wav").string(),
                 err());
  EXPECT_EQ(replay.wait(5s), 1);
  EXPECT_EQ(replay.err(), "vornaby: cannot write " + out("pipe.wav").string() +
                              ": a WAV file needs a file it can go back in; a pipe takes FLAC\n");
}

// "-" and /dev/stdout are standard output, which gets the file the command would write to
// disk (render's WAV by default, FLAC where the length comes only at the end), whether it is
// a file or a pipe; /dev/null takes any of them.
TEST_F(FilesAndSignals, StandardOutputAndDevNullTakeWhatAFileWould) {
  const std::string trace = tone_trace("t.trace", 300, 500).string();
  struct Case {
    std::string to_stdout, to_file, to_null;
  };
  const Case cases[] = {
      {"render swanson -o -", "render swanson -o OUT.wav", "render swanson -o /dev/null"},
      {"render swanson --format flac -o /dev/stdout", "render swanson -o OUT.flac",
       "render swanson --format flac -o /dev/null"},
      {"replay " + trace + " -o -", "replay " + trace + " -o OUT.flac", "replay " + trace + " -o /dev/null"},
      {"spectrogram karate -o -", "spectrogram karate -o OUT.png", "spectrogram karate -o /dev/null"},
      {"headless --keys 'Enter Alt-X' --screen /dev/null --audio -",
       "headless --keys 'Enter Alt-X' --audio OUT.flac", "headless --keys 'Enter Alt-X' --audio /dev/null"},
      {"headless --keys Alt-X --screen /dev/null --png -", "headless --keys Alt-X --png OUT.png",
       "headless --keys Alt-X --png /dev/null"},
  };
  for (const Case& c : cases) {
    const std::string named = std::regex_replace(c.to_file, std::regex("OUT"), out("file").string());
    Program run_file("exec " + vornaby_binary() + " " + named + " >/dev/null", err());
    ASSERT_EQ(run_file.wait(10s), 0) << named << run_file.err();
    const std::string want = contents(out("file").string() + named.substr(named.rfind('.'), 5));
    // Into a file, and into a pipe.
    for (const std::string& line :
         {"exec " + vornaby_binary() + " " + c.to_stdout + " >" + out("got").string(),
          "{ " + vornaby_binary() + " " + c.to_stdout + " | cat; } >" + out("got").string()}) {
      Program run(line, err());
      ASSERT_EQ(run.wait(10s), 0) << line << run.err();
      EXPECT_TRUE(contents(out("got")) == want) << line;
    }
    Program null("exec " + vornaby_binary() + " " + c.to_null, err());
    EXPECT_EQ(null.wait(10s), 0) << c.to_null << null.err();
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
  }
}

TEST_F(FilesAndSignals, AFullStandardOutputIsOneLineAndStatus1) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const char* args : {"list", "trace siren", "trace siren --full", "--help", "--version",
                           "render --help", "headless --keys Alt-X"}) {
    Program run("exec " + vornaby_binary() + " " + args + " >/dev/full", err());
    EXPECT_EQ(run.wait(20s), 1) << args;
    EXPECT_EQ(run.err(), "vornaby: cannot write standard output: No space left on device\n") << args;
  }
  // Past the file size limit, the write fails as on a full disk.
  Program big("ulimit -f 100; exec " + vornaby_binary() + " trace siren --full >" + (dir_ / "big").string(),
              err());
  EXPECT_EQ(big.wait(20s), 1);
  EXPECT_EQ(big.err(), "vornaby: cannot write standard output: File too large\n");
  // A closed pipe ends the program as the shell expects (141), not with a message.
  const fs::path status = dir_ / "status";
  Program piped("(" + vornaby_binary() + " trace siren --full; echo $? >" + status.string() +
                    ") | head -c 1 >/dev/null",
                err());
  EXPECT_EQ(piped.wait(20s), 0);
  EXPECT_EQ(contents(status), "141\n");
  EXPECT_EQ(piped.err(), "");
}

// A 1 MiB file system, in a mount namespace of this test's own (CI runs as root).
class SmallDisk {
 public:
  explicit SmallDisk(const fs::path& at) : at_(at) {
    fs::create_directories(at_);
    if (unshare(CLONE_NEWNS) != 0) {
      why_not_ = std::string("no mount namespace: ") + std::strerror(errno);
      return;
    }
    mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    if (mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=1m") != 0) {
      why_not_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) umount2(at_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  const std::string& why_not() const { return why_not_; }

 private:
  fs::path at_;
  bool mounted_ = false;
  std::string why_not_;
};

// The disk is filled but for about 200 KB: the old file stays whole, the new one that does
// not fit leaves nothing, and the reason is the system's.
TEST_F(FilesAndSignals, AFullDiskLeavesAnExistingFileUntouched) {
  const fs::path disk = dir_ / "disk";
  SmallDisk small(disk);
  if (!small.why_not().empty()) GTEST_SKIP() << small.why_not();
  const std::pair<std::string, std::string> cases[] = {
      {"song.wav", "render ontimes -o "},
      {"song.flac", "render ontimes -o "},
      {"chart.png", "spectrogram siren -o "},
      {"screen.txt", "headless --keys Alt-X --screen "},
      {"song.wav", "replay " + tone_trace("t.trace", 2000, 60'000).string() + " -o "},
  };
  for (const auto& [name, args] : cases) {
    const std::string old_file(100'000, 'k');
    std::ofstream(disk / name) << old_file;
    {
      std::ofstream filler(disk / "filler");
      for (;;) {
        std::error_code ec;
        const auto space = fs::space(disk, ec);
        if (ec || space.available < 150'000) break;
        filler << std::string(4096, 'f') << std::flush;
      }
    }
    if (name == "chart.png" || name == "screen.txt") {
      // These are small: leave them a few kilobytes only.
      std::ofstream filler(disk / "filler", std::ios::app);
      for (std::error_code ec; !ec && fs::space(disk, ec).available > 4096;)
        filler << std::string(512, 'f') << std::flush;
    }
    Program run("exec " + vornaby_binary() + " " + args + (disk / name).string(), err());
    EXPECT_EQ(run.wait(30s), 1) << args;
    EXPECT_EQ(run.err(), "vornaby: cannot write " + (disk / name).string() + ": No space left on device\n")
        << args;
    EXPECT_TRUE(contents(disk / name) == old_file) << args << ": the old file changed";
    std::vector<std::string> expected{"filler", name};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(disk), expected) << args;
    fs::remove(disk / "filler");
    fs::remove(disk / name);
  }
}

// A name holding an escape sequence must not drive the terminal the message goes to.
TEST_F(FilesAndSignals, MessagesQuoteUserInputPrintably) {
  const std::tuple<std::string, int, std::string> cases[] = {
      {"trace $(printf 'x\\033]0;owned\\007y')", 2, "no effect is named \"x\\x1B]0;owned\\x07y\""},
      {"render swanson -o $(printf '/nonexistent/\\033[2J.wav')", 1,
       "cannot write /nonexistent/\\x1B[2J.wav: No such file or directory"},
      {"headless --keys $(printf '\\033[2J')", 2, "key list: \"\\x1B[2J\""},
      {"--cpu $(printf 'a\\033[2J')", 2, "--cpu \"a\\x1B[2J\" is not a preset"},
      {"replay $(printf '/nonexistent/\\033[2J') -o x.wav", 1, "cannot read /nonexistent/\\x1B[2J"},
      {"trace $(printf 'x%.0s' $(seq 1 500))", 2, "xxx...\""},
      // The system's words, and the name cut short: one too long for a file, one too long
      // for a path; a folder where a trace should be.
      {"render swanson -o $(printf 'x%.0s' $(seq 1 300)).wav", 1, "xxx...: File name too long"},
      {"render swanson -o $(printf 'abcdefghi/%.0s' $(seq 1 600))x.wav", 1,
       "abcdefghi/...: File name too long"},
      {"replay /tmp -o x.wav", 1, "cannot read /tmp: Is a directory"},
  };
  for (const auto& [args, status, fragment] : cases) {
    Program run("exec " + vornaby_binary() + " " + args, err());
    EXPECT_EQ(run.wait(10s), status) << args;
    const std::string message = run.err();
    EXPECT_EQ(message.find('\x1b'), std::string::npos) << args;
    EXPECT_NE(message.find(fragment), std::string::npos) << args << ": " << message;
    EXPECT_EQ(lines(message), 1) << message;
    EXPECT_LT(message.size(), 400u) << "the name cut short";
  }
}

}  // namespace
