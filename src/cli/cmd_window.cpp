// SPDX-License-Identifier: GPL-3.0-or-later
// vornaby --window [--scale N] [--no-aspect] [--cpu PRESET]: the demo in a window, with sound.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/global_options.h"
#include "desktop/live_audio.h"
#include "frontends/window/window_run.h"
#include "program/shell/program.h"
#include "session/session.h"
#include "vga/scale.h"

namespace cli {

namespace {

struct WindowChoice {
  int scale = 0;
  bool square_pixels = false;
};

int run_window_demo(const WindowChoice& choice, const GlobalOptions& globals) {
  const pc::CpuPreset& cpu = *globals.values().cpu;
  window::WindowOptions options;
  options.title = "Vornaby \u2014 " + std::string(cpu.name);
  options.scale = choice.scale;
  options.aspect = !choice.square_pixels;
  session::Session session(cpu);
  desktop::LiveAudio sound;
  sound.attach(session, globals.speaker_stage());
  const int status = window::run_in_window(session, shell::demo, options, &sound);
  sound.finish();
  if (!sound.notice().empty()) std::fprintf(stderr, "vornaby: %s\n", sound.notice().c_str());
  globals.report_clipping(session.clipped());
  return status;
}

}  // namespace

void add_window(CLI::App& cli, Command& chosen, const GlobalOptions& globals) {
  auto choice = std::make_shared<WindowChoice>();
  CLI::Option* flag = cli.add_flag_callback(
      "--window",
      [&chosen, &globals, choice] {
        chosen = [&globals, choice] { return run_window_demo(*choice, globals); };
      },
      "Run the demo in a window, as a VGA showed it on a 4:3 monitor, with sound");
  if (CLI::Option* card = cli.get_option_no_throw("--screen-test")) flag->excludes(card);
  cli.add_option(
         "--scale", choice->scale,
         "The window's first size: N steps of 720 x 540 (720 x 400 with --no-aspect), at most what fits "
         "the screen; default: what fits")
      ->check(CLI::Range(1, vga::kMaxScale))
      ->option_text("N")
      ->needs(flag);
  cli.add_flag("--no-aspect", choice->square_pixels, "Square pixels in the window: 720 x 400 a step")
      ->needs(flag);
}

}  // namespace cli
