// The demo as a user starts it: the real program on a pseudo-terminal. Start-up to the first
// complete frame (target at most 50 ms), peak memory (target at most 20 MB) and CPU used
// while it waits for a key (target near zero), plus the emulated part of start-up alone.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/demo.h"
#include "pc/machine.h"
#include "pc/platform.h"
#include "term/presenter.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string program() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vornaby").string();
}

// The program on a 100 x 30 pseudo-terminal, its output read as it comes.
class PtyRun {
 public:
  PtyRun() {
    winsize size{30, 100, 0, 0};
    pid_ = forkpty(&fd_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      const std::string path = program();
      execl(path.c_str(), "vornaby", static_cast<char*>(nullptr));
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

  bool started() const { return pid_ > 0; }
  // Reads output until it contains `text` or `limit` passes.
  bool read_until(const std::string& text, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (output_.find(text) == std::string::npos) {
      if (Clock::now() >= end || !read_for(5)) return output_.find(text) != std::string::npos;
    }
    return true;
  }
  // Reads (and discards) output for this long.
  void drain(std::chrono::milliseconds d) {
    const auto end = Clock::now() + d;
    while (Clock::now() < end) read_for(10);
  }
  void type(const std::string& keys) { (void)!write(fd_, keys.data(), keys.size()); }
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
  // Waits for the program to end; its peak resident memory in bytes, -1 if it did not.
  double wait_peak_rss(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    rusage usage{};
    int status = 0;
    while (Clock::now() < end) {
      read_for(10);
      if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
        pid_ = -1;
        return static_cast<double>(usage.ru_maxrss) * 1024.0;
      }
    }
    return -1;
  }

 private:
  bool read_for(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return true;
    char buf[8192];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    output_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  std::string output_;
};

// The status line is the last row drawn: once it is out, the first frame is complete.
constexpr const char* kLastOfFirstFrame = "press ENTER to play";

// Fork to first frame, one run per iteration; the kill after it is not timed.
void BM_StartupToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    const auto t0 = Clock::now();
    PtyRun run;
    const bool shown = run.started() && run.read_until(kLastOfFirstFrame, std::chrono::seconds(5));
    const auto t1 = Clock::now();
    if (!shown) {
      state.SkipWithError("the demo showed no first frame");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Idle on the main screen for two seconds: CPU time used as a share of one core; then every
// pull-down, Esc twice and the farewell, for the peak memory of the whole run.
void BM_IdleCpuAndPeakMemory(benchmark::State& state) {
  double idle_percent = 0, peak_mb = 0;
  for (auto _ : state) {
    PtyRun run;
    if (!run.started() || !run.read_until(kLastOfFirstFrame, std::chrono::seconds(5))) {
      state.SkipWithError("the demo showed no first frame");
      return;
    }
    run.drain(std::chrono::milliseconds(200));
    const double cpu0 = run.cpu_seconds();
    const auto t0 = Clock::now();
    run.drain(std::chrono::seconds(2));
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    idle_percent = 100.0 * (run.cpu_seconds() - cpu0) / wall;
    for (const char* key :
         {"\r", "\x1b[C", "\x1b[C", "\x1b[C", "\x1b[C", "\x1b[C", "\x1b[C", "\x1b", "\x1b"}) {
      run.type(key);
      run.drain(std::chrono::milliseconds(80));
    }
    const double rss = run.wait_peak_rss(std::chrono::seconds(5));
    if (rss < 0) {
      state.SkipWithError("the demo did not end after Esc, Esc");
      return;
    }
    peak_mb = rss / (1024.0 * 1024.0);
  }
  state.counters["idle_cpu_percent"] = idle_percent;
  state.counters["peak_MB"] = peak_mb;
}
BENCHMARK(BM_IdleCpuAndPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The emulated part alone: a fresh machine, the start-up code, the entry routine painting the
// main screen, and the presenter's first full frame of it.
struct FirstFrame {};
class FirstFrameHost final : public pc::Host {
 public:
  void sync(pc::Machine&) override {}
  void wait_for_key(pc::Machine& m) override {
    term::Presenter presenter(term::ColorMode::xterm256, true);
    bytes = presenter.update(m.screen(), 30, 100).size();
    throw FirstFrame{};
  }
  std::size_t bytes = 0;
};

void BM_EmulatedStartupToFirstFrame(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    pc::Machine machine;
    pc::Bind bind(machine);
    FirstFrameHost host;
    machine.set_host(&host);
    try {
      app::demo_program(machine);
    } catch (const FirstFrame&) {
    }
    bytes = host.bytes;
  }
  state.counters["frame_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EmulatedStartupToFirstFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
