// SPDX-License-Identifier: GPL-3.0-or-later
// The window front end's start and idle cost: the time from main() to the first frame shown
// (machine, sound card, SDL video, window, first rasterized frame), and the processor time
// of the whole process (all its threads, the sound card's included) per second of wall time
// while the demo waits at its main screen; then a close request, which leaves through the
// farewell. Needs a display: run it under Xvfb, or on a desktop.
//
// Usage: window_bench [SECONDS] [--no-aspect] [--scale N]
#include <SDL.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "desktop/live_audio.h"
#include "frontends/window/display.h"
#include "frontends/window/window_host.h"
#include "program/shell/program.h"
#include "session/session.h"

namespace {

using Clock = std::chrono::steady_clock;

// Processor time of the whole process, or of the program thread alone (RUSAGE_THREAD).
double cpu_seconds(int who = RUSAGE_SELF) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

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
  session.sound_to(sound);
  std::optional<window::Display> display;
  try {
    display.emplace(options);
  } catch (const window::NoDisplay& e) {
    std::fprintf(stderr, "window_bench: %s\n", e.what());
    return 1;
  }
  window::WindowHost* host = nullptr;
  std::optional<Clock::time_point> first_frame, idle_from;
  double idle_cpu_from = 0, idle_cpu = 0, idle_wall = 0, idle_main_from = 0, idle_main = 0;
  std::uint64_t idle_frames_from = 0, idle_frames = 0;
  bool closed = false;
  window::WindowHost live(*display, [&](pc::Machine& machine) {
    sound.sync(machine);
    const Clock::time_point now = Clock::now();
    if (!first_frame && host->frames_shown() > 0) first_frame = now;
    // A second after the first frame the main screen is drawn and the demo waits.
    if (first_frame && !idle_from && now - *first_frame > std::chrono::seconds(1)) {
      idle_from = now;
      idle_cpu_from = cpu_seconds();
      idle_main_from = cpu_seconds(RUSAGE_THREAD);
      idle_frames_from = host->frames_shown();
    }
    if (idle_from && !closed && now - *idle_from > std::chrono::duration<double>(seconds)) {
      idle_wall = std::chrono::duration<double>(now - *idle_from).count();
      idle_cpu = cpu_seconds() - idle_cpu_from;
      idle_main = cpu_seconds(RUSAGE_THREAD) - idle_main_from;
      idle_frames = host->frames_shown() - idle_frames_from;
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
      closed = true;
    }
  });
  host = &live;
  session.attach(live);
  const int status = session.run(shell::demo);
  session.detach();
  sound.finish();

  if (!first_frame || !closed) {
    std::fprintf(stderr, "window_bench: the demo ended before the measurement did (status %d)\n", status);
    return 1;
  }
  std::printf("start to first frame: %.1f ms\n",
              std::chrono::duration<double, std::milli>(*first_frame - start).count());
  std::printf(
      "idle at the main screen: %.2f %% of a core, the program thread %.2f %%, over %.1f s (%llu frames "
      "shown, %.1f a "
      "second)\n",
      100 * idle_cpu / idle_wall, 100 * idle_main / idle_wall, idle_wall,
      static_cast<unsigned long long>(idle_frames), static_cast<double>(idle_frames) / idle_wall);
  std::printf("sound card: %s; close request: status %d\n",
              sound.has_device() ? "open" : sound.device_error().c_str(), status);
  return 0;
}
