// SPDX-License-Identifier: GPL-3.0-or-later
// The window front end's start and idle cost: the time from main() to the first frame shown
// (machine, sound card, SDL video, window, first rasterized frame), and the processor time
// of the whole process (all its threads, the sound card's included) per second of wall time
// while the demo waits at its main screen, as the demo runs it (the live loop, resting while
// nothing sounds); then a close request, which leaves through the farewell. Needs a display:
// run it under Xvfb, or on a desktop.
//
// Usage: window_bench [SECONDS] [--no-aspect] [--scale N]
#include <SDL.h>
#include <pthread.h>
#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "desktop/live_audio.h"
#include "desktop/live_run.h"
#include "frontends/window/display.h"
#include "frontends/window/window_surface.h"
#include "pc/console.h"
#include "program/shell/program.h"
#include "session/session.h"

namespace {

using Clock = std::chrono::steady_clock;

// Processor time of the whole process.
double process_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Processor time of one thread.
double thread_seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// What the program thread tells the measuring thread: the frames shown, the first one's
// time, and the end of the demo. The measuring thread sleeps on it, costing nothing.
struct Meter {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t frames = 0;
  Clock::time_point first_frame{};
  bool ended = false;

  // Waits `d`; false when the demo ended first.
  bool wait(std::chrono::duration<double> d) {
    std::unique_lock lock(mutex);
    return !changed.wait_for(lock, d, [this] { return ended; });
  }
  std::uint64_t frames_now() {
    std::lock_guard lock(mutex);
    return frames;
  }
};

// The window's surface, its frames counted for the measuring thread.
class CountedSurface final : public desktop::LiveSurface {
 public:
  CountedSurface(desktop::LiveSurface& inner, Meter& meter) : inner_(inner), meter_(meter) {}
  void wait_input(int timeout_ms) override { inner_.wait_input(timeout_ms); }
  void take_input(pc::Machine& machine) override { inner_.take_input(machine); }
  bool stale(const pc::Machine& machine) const override { return inner_.stale(machine); }
  void present(pc::Machine& machine) override {
    inner_.present(machine);
    std::lock_guard lock(meter_.mutex);
    if (meter_.frames++ == 0) meter_.first_frame = Clock::now();
    meter_.changed.notify_all();
  }
  int longest_wait_ms(const pc::Machine& machine, int most_ms) const override {
    return inner_.longest_wait_ms(machine, most_ms);
  }
  bool closing() const override { return inner_.closing(); }

 private:
  desktop::LiveSurface& inner_;
  Meter& meter_;
};

}  // namespace

int main(int argc, char** argv) {
  const Clock::time_point start = Clock::now();
  double seconds = 10;
  window::WindowOptions options;
  options.title = "Vornaby bench";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-aspect") == 0)
      options.aspect = false;
    else if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc)
      options.scale = std::atoi(argv[++i]);
    else
      seconds = std::atof(argv[i]);
  }

  session::Session session;
  desktop::LiveAudio sound;
  sound.attach(session);
  std::optional<window::Display> display;
  try {
    display.emplace(options);
  } catch (const window::NoDisplay& e) {
    std::fprintf(stderr, "window_bench: %s\n", e.what());
    return 1;
  }
  window::WindowSurface window(*display);
  Meter meter;
  CountedSurface surface(window, meter);
  clockid_t program_clock{};
  pthread_getcpuclockid(pthread_self(), &program_clock);

  // Measured from another thread, since the program thread sleeps while the demo rests.
  double idle_cpu = 0, idle_wall = 0, idle_main = 0;
  std::uint64_t idle_frames = 0;
  bool measured = false;
  std::thread measure([&] {
    {
      std::unique_lock lock(meter.mutex);
      meter.changed.wait(lock, [&] { return meter.frames > 0 || meter.ended; });
    }
    // A second after the first frame the main screen is drawn and the demo waits.
    if (!meter.wait(std::chrono::seconds(1))) return;
    const Clock::time_point from = Clock::now();
    const double cpu_from = process_seconds(), main_from = thread_seconds(program_clock);
    const std::uint64_t frames_from = meter.frames_now();
    if (!meter.wait(std::chrono::duration<double>(seconds))) return;
    idle_wall = std::chrono::duration<double>(Clock::now() - from).count();
    idle_cpu = process_seconds() - cpu_from;
    idle_main = thread_seconds(program_clock) - main_from;
    idle_frames = meter.frames_now() - frames_from;
    measured = true;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  pc::Console console;
  const int status = desktop::run_live(session, surface, &sound, console, shell::demo);
  {
    std::lock_guard lock(meter.mutex);
    meter.ended = true;
    meter.changed.notify_all();
  }
  measure.join();
  sound.finish();

  if (!measured) {
    std::fprintf(stderr, "window_bench: the demo ended before the measurement did (status %d)\n", status);
    return 1;
  }
  std::printf("start to first frame: %.1f ms\n",
              std::chrono::duration<double, std::milli>(meter.first_frame - start).count());
  std::printf(
      "idle at the main screen: %.2f %% of a core, the program thread %.2f %%, over %.1f s (%llu frames "
      "shown, %.1f a second)\n",
      100 * idle_cpu / idle_wall, 100 * idle_main / idle_wall, idle_wall,
      static_cast<unsigned long long>(idle_frames), static_cast<double>(idle_frames) / idle_wall);
  std::printf("sound card: %s; close request: status %d\n",
              sound.has_device() ? "open" : sound.device_error().c_str(), status);
  return 0;
}
