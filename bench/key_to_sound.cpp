// SPDX-License-Identifier: GPL-3.0-or-later
// Key to sound on the live path: the demo in the live loop over the terminal's surface, its
// input from a pipe standing in for the terminal, its sound through the real sound-card sink on
// SDL's disk driver (written to /dev/null) or its dummy one. Each press of Enter on SwansoN in
// the open Voodoo pull-down starts a tone at once; the time from the key's read (the loop
// hands it to the machine) and from its typing to the first non-zero sample leaving the
// card's callback is taken, for keys typed at random moments after the effect (its sound
// still dying away), just after a sync topped the ring up (the emulation a full lead ahead of
// what is heard), and once the sound is at rest (the card playing silence on its own, the
// program asleep). Prints median and worst (targets at most 10 ms and 20 ms), the underruns,
// and the CPU used while the demo waits for a key and while the effect plays (target under
// 1.5 % of one core each).
//
//   key_to_sound [--driver disk|dummy] [--presses N]
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "desktop/live_audio.h"
#include "desktop/live_run.h"
#include "desktop/signals.h"
#include "frontends/terminal/presenter.h"
#include "frontends/terminal/terminal_surface.h"
#include "pc/console.h"
#include "program/shell/program.h"
#include "session/session.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::int64_t now_ns() { return Clock::now().time_since_epoch().count(); }

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A terminal on a pipe: the bench types into one end, the live loop waits on and reads the
// other as it would a terminal's; frames are made as for a terminal and dropped.
class PipeTerminal final : public terminal::TerminalIo {
 public:
  PipeTerminal() {
    if (pipe2(fds_, O_NONBLOCK | O_CLOEXEC) != 0) std::perror("key_to_sound: pipe"), std::exit(1);
  }
  ~PipeTerminal() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  PipeTerminal(const PipeTerminal&) = delete;
  PipeTerminal& operator=(const PipeTerminal&) = delete;

  void type(std::string_view bytes) {
    if (write(fds_[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      std::perror("key_to_sound: write"), std::exit(1);
  }
  // When the loop last read something.
  std::int64_t last_read_ns() const { return last_read_ns_.load(std::memory_order_acquire); }

  void present(const pc::TextScreen& screen) override { presenter_.update(screen, 30, 100); }
  bool wait_input(int timeout_ms) override {
    pollfd p{fds_[0], POLLIN, 0};
    return poll(&p, 1, timeout_ms) > 0;
  }
  std::string read() override {
    char buf[256];
    const ssize_t n = ::read(fds_[0], buf, sizeof buf);
    if (n <= 0) return {};
    last_read_ns_.store(now_ns(), std::memory_order_release);
    return std::string(buf, static_cast<std::size_t>(n));
  }
  bool utf8() const override { return true; }

 private:
  int fds_[2] = {-1, -1};
  terminal::Presenter presenter_{terminal::ColorMode::xterm256, true};
  std::atomic<std::int64_t> last_read_ns_{0};
};

struct Figures {
  std::vector<double> from_read_ms, from_typed_ms;
  int missed = 0;  // presses that made no sound within the limit
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
double worst(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

void print(const char* name, const Figures& f) {
  std::printf(
      "%-28s from read: median %5.2f ms, worst %5.2f ms | from typing: median %5.2f ms, worst %5.2f ms%s\n",
      name, median(f.from_read_ms), worst(f.from_read_ms), median(f.from_typed_ms), worst(f.from_typed_ms),
      f.missed ? "  (some presses made no sound)" : "");
  const bool ok = !f.missed && median(f.from_read_ms) <= 10 && worst(f.from_read_ms) <= 20;
  if (!ok) std::printf("%-28s MISSED (targets: median at most 10 ms, worst at most 20 ms)\n", "");
}

}  // namespace

int main(int argc, char** argv) {
  std::string driver = "disk";
  int presses = 30;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--driver" && i + 1 < argc) {
      driver = argv[++i];
    } else if (a == "--presses" && i + 1 < argc) {
      presses = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: key_to_sound [--driver disk|dummy] [--presses N]\n");
      return 2;
    }
  }
  setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);

  session::Session session;
  desktop::LiveAudio sound;
  if (!sound.open()) {
    std::fprintf(stderr, "key_to_sound: %s\n", sound.device_error().c_str());
    return 1;
  }
  desktop::DeviceSink& card = *sound.device();
  sound.attach(session);
  PipeTerminal terminal;
  terminal::TerminalSurface surface(terminal);
  pc::Console console;
  std::thread program([&] { desktop::run_live(session, surface, &sound, console, shell::demo); });

  std::this_thread::sleep_for(500ms);  // start-up to the main screen
  terminal.type("\r");                 // Voodoo opens on SwansoN
  std::this_thread::sleep_for(300ms);

  // The CPU the demo uses while it waits for a key (this thread asleep), then the card's pace
  // and the ring.
  const double cpu0 = cpu_seconds();
  auto t0 = Clock::now();
  std::this_thread::sleep_for(2s);
  const double idle_cpu =
      100.0 * (cpu_seconds() - cpu0) / std::chrono::duration<double>(Clock::now() - t0).count();
  const std::uint64_t played0 = card.played(), underruns0 = card.underruns();
  t0 = Clock::now();
  std::vector<double> queued_ms;
  while (Clock::now() - t0 < 1s) {
    std::this_thread::sleep_for(std::chrono::microseconds(1000 + std::rand() % 1000));
    queued_ms.push_back(card.queued_ms());
  }
  const double rate_hz =
      static_cast<double>(card.played() - played0) / std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf(
      "key_to_sound: SDL driver %s, period %zu samples; while the demo waits for a key the card takes %.0f "
      "samples/s,\n",
      driver.c_str(), card.period(), rate_hz);
  std::printf("the ring holds median %.2f ms, least %.2f ms, most %.2f ms; underruns %llu\n",
              median(queued_ms), *std::min_element(queued_ms.begin(), queued_ms.end()), worst(queued_ms),
              static_cast<unsigned long long>(card.underruns() - underruns0));
  std::fflush(stdout);

  std::mt19937 random(16);
  double play_cpu = 0, play_wall = 0;
  std::uint64_t play_underruns = 0;
  const std::uint64_t underruns1 = card.underruns();
  enum class When { any_moment, after_top_up, at_rest };
  // One press of Enter: the sound it made is timed, then the effect plays out.
  auto press = [&](Figures& f, When when) {
    const auto period = std::chrono::microseconds(card.period() * 1'000'000 / 48'000);
    // After an effect the high-pass takes a few hundred ms to decay to exact zeros: wait for
    // the card to have played silence since arming, right up to the key.
    for (;;) {
      card.arm_first_sound();
      std::this_thread::sleep_for(50ms);
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 20'000));
      if (when == When::after_top_up) {
        // A callback took a period, then the program thread wrote the ring full again.
        const std::uint64_t p = card.played();
        while (card.played() == p) std::this_thread::sleep_for(50us);
        const std::uint64_t w = card.written();
        for (auto end = Clock::now() + 2 * period; card.written() == w && Clock::now() < end;)
          std::this_thread::sleep_for(20us);
        std::this_thread::sleep_for(100us);
      } else if (when == When::at_rest) {
        // At rest the program leaves the ring empty: wait for it to have stayed so for four
        // periods, then for a random moment within a period.
        for (auto since = Clock::now(); Clock::now() - since < 4 * period;) {
          if (card.queued() > 0) since = Clock::now();
          std::this_thread::sleep_for(200us);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % period.count()));
      }
      if (card.first_sound_ns() == 0) break;
    }
    const std::int64_t typed = now_ns();
    terminal.type("\r");
    const auto limit = Clock::now() + 2s;
    while (card.first_sound_ns() == 0 && Clock::now() < limit) std::this_thread::sleep_for(200us);
    const std::int64_t heard = card.first_sound_ns();
    if (heard == 0) {
      ++f.missed;
    } else {
      f.from_read_ms.push_back(static_cast<double>(heard - terminal.last_read_ns()) / 1e6);
      f.from_typed_ms.push_back(static_cast<double>(heard - typed) / 1e6);
    }
    const double c = cpu_seconds();
    const std::uint64_t u = card.underruns();
    const auto t = Clock::now();
    std::this_thread::sleep_for(900ms);  // SwansoN is 960 ms long
    play_cpu += cpu_seconds() - c;
    play_wall += std::chrono::duration<double>(Clock::now() - t).count();
    play_underruns += card.underruns() - u;
  };
  Figures any_moment, full_lead, at_rest;
  for (int i = 0; i < presses; ++i) press(any_moment, When::any_moment);
  for (int i = 0; i < presses; ++i) press(full_lead, When::after_top_up);
  for (int i = 0; i < presses; ++i) press(at_rest, When::at_rest);
  const std::uint64_t underruns = card.underruns() - underruns1;

  std::printf("%d presses each:\n", presses);
  print("typed at any moment", any_moment);
  print("typed a full lead ahead", full_lead);
  print("typed at rest", at_rest);
  std::printf(
      "underruns while pressing and playing %llu, of them while the effect played %llu (target 0)%s\n",
      static_cast<unsigned long long>(underruns), static_cast<unsigned long long>(play_underruns),
      underruns ? "  MISSED" : "");
  const double play_percent = 100.0 * play_cpu / play_wall;
  std::printf("cpu waiting for a key %.2f %%, playing %.2f %% of one core (target under 1.5 %%)%s\n",
              idle_cpu, play_percent, idle_cpu >= 1.5 || play_percent >= 1.5 ? "  MISSED" : "");

  std::printf("underruns since the card opened %llu\n", static_cast<unsigned long long>(card.underruns()));

  desktop::request_stop(SIGTERM);
  program.join();
  sound.finish();
  return 0;
}
