// SPDX-License-Identifier: GPL-3.0-or-later
// vornaby headless --keys LIST [--screen FILE] [--audio FILE] [--png FILE [--scale N] [--aspect]]
// [--cpu PRESET]: the demo without a terminal, driven by a key list.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "cli/commands.h"
#include "cli/global_options.h"
#include "cli/output_paths.h"
#include "cli/stop_signals.h"
#include "desktop/file_sink.h"
#include "desktop/output_file.h"
#include "pc/platform.h"
#include "picture/png_file.h"
#include "program/shell/program.h"
#include "session/key_script.h"
#include "session/scripted_host.h"
#include "session/session.h"
#include "vga/rasterizer.h"
#include "vga/scale.h"
#include "vga/screen_dump.h"

namespace cli {

namespace {

constexpr int kKeysRanOut = 3;

struct HeadlessOptions {
  std::string keys;
  std::string screen;
  std::string audio;
  desktop::AudioFormat audio_format = desktop::AudioFormat::flac;
  std::string png;
  int scale = 1;
  bool aspect = false;
};

// Standard output is checked as the command ends.
void write_screen(const std::string& path, const pc::TextScreen& screen) {
  const std::string dump = vga::dump_screen(screen);
  if (path.empty() || desktop::is_standard_output(path))
    std::fwrite(dump.data(), 1, dump.size(), stdout);
  else
    desktop::write_file(path, dump);
}

// The frame the VGA shows at the end of the run.
void write_picture(const HeadlessOptions& o, const pc::Machine& machine) {
  vga::Frame frame;
  vga::rasterize(machine.screen(), machine.now(), frame);
  const vga::Frame out = vga::scale(frame, o.scale, o.aspect);
  desktop::write_file(o.png, picture::encode_rgb_png(out.width, out.height, out.rgb, "Vornaby"));
}

int headless(const HeadlessOptions& o, const GlobalOptions& globals) {
  std::vector<session::ScriptKey> keys;
  try {
    keys = session::parse_key_script(o.keys);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "vornaby: %s\n", e.what());
    return 2;
  }
  StopBetweenBlocks stop;
  session::Session session(*globals.values().cpu);
  std::unique_ptr<desktop::FileSink> sink;
  try {
    if (!o.audio.empty()) sink = std::make_unique<desktop::FileSink>(o.audio, o.audio_format);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "vornaby: %s\n", e.what());
    return 1;
  } catch (const desktop::Interrupted& e) {
    return e.exit_status();
  }
  if (sink) session.sound_to(*sink, globals.speaker_stage());
  session::ScriptedHost host(std::move(keys), [](pc::Machine&) { desktop::throw_if_stopped(); });
  session.attach(host);
  int status = 0;
  try {
    status = session.run(shell::demo);
  } catch (const session::KeysExhausted& e) {
    std::fprintf(stderr, "vornaby: %s\n", e.what());
    status = kKeysRanOut;
    session.finish_sound();
  } catch (const desktop::Interrupted& e) {
    return e.exit_status();  // the unfinished audio file goes with its sink
  }
  session.detach();
  try {
    if (sink) sink->close();
    write_screen(o.screen, session.machine().screen());
    if (!o.png.empty()) write_picture(o, session.machine());
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "vornaby: %s\n", e.what());
    return 1;
  } catch (const desktop::Interrupted& e) {
    return e.exit_status();
  }
  globals.report_clipping(session.clipped());
  return status;
}

}  // namespace

void add_headless(CLI::App& cli, Command& chosen, GlobalOptions& globals) {
  auto o = std::make_shared<HeadlessOptions>();
  CLI::App* cmd = cli.add_subcommand("headless", "Run the demo without a terminal on a list of keys");
  std::string names;
  for (std::string_view name : session::key_names()) names += std::string(name) + " ";
  cmd->add_option(
         "--keys", o->keys,
         "Keys in order, separated by blanks: " + names +
             "(any case), Alt-X for Alt and a letter or digit, single characters, 0xNNNN raw BIOS "
             "key codes; @MS before a key hands it over MS ms of virtual time after the previous one")
      ->required()
      ->option_text("LIST REQUIRED");
  cmd->add_option("--screen", o->screen, "Write the final screen here (default: standard output)")
      ->option_text("FILE");
  cmd->add_option("--audio", o->audio, "Write the sound of the whole run here (.wav or .flac)")
      ->option_text("FILE");
  CLI::Option* picture =
      cmd->add_option("--png", o->png, "Write the last frame the VGA showed here, as a PNG picture")
          ->option_text("FILE");
  cmd->add_option("--scale", o->scale, "Enlarge the picture N times (1 to 8; 1 when not given)")
      ->check(CLI::Range(1, vga::kMaxScale))
      ->option_text("N")
      ->needs(picture);
  cmd->add_flag("--aspect", o->aspect, "The picture as a 4:3 monitor showed it: 720 x 540 a step")
      ->needs(picture);
  globals.add_to(*cmd, kRunsMachine | kMakesSound);
  cmd->callback([&chosen, &globals, cmd, o] {
    const bool screen = cmd->count("--screen") > 0;
    const bool audio = cmd->count("--audio") > 0;
    const bool png = cmd->count("--png") > 0;
    if (screen) require_name("--screen", o->screen);
    // Standard output takes FLAC: a WAV file's length would be needed before the run.
    if (audio) o->audio_format = require_audio_name("--audio", o->audio, nullptr, desktop::AudioFormat::flac);
    if (png) require_png_name("--png", o->png);
    std::vector<Output> outputs{screen ? Output{"--screen", o->screen}
                                       : Output{"the screen on standard output", "-"}};
    if (audio) outputs.push_back({"--audio", o->audio});
    if (png) outputs.push_back({"--png", o->png});
    require_distinct(outputs);
    chosen = [&globals, o] { return headless(*o, globals); };
  });
}

}  // namespace cli
