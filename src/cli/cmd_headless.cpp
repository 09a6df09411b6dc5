// vornaby headless --keys LIST [--screen FILE] [--audio FILE] [--png FILE [--scale N] [--aspect]]
// [--cpu PRESET]: the demo without a terminal, driven by a key list.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "cli/commands.h"
#include "cli/cpu_option.h"
#include "cli/stop_signals.h"
#include "desktop/file_sink.h"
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
  std::string cpu;
  std::string png;
  int scale = 1;
  bool aspect = false;
};

bool write_screen(const std::string& path, const pc::TextScreen& screen) {
  const std::string dump = vga::dump_screen(screen);
  if (path.empty())
    return std::fwrite(dump.data(), 1, dump.size(), stdout) == dump.size() && std::fflush(stdout) == 0;
  std::ofstream out(path, std::ios::binary);
  out << dump;
  out.close();
  if (out) return true;
  std::fprintf(stderr, "vornaby: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
  return false;
}

// The frame the VGA shows at the end of the run.
bool write_picture(const HeadlessOptions& o, const pc::Machine& machine) {
  vga::Frame frame;
  vga::rasterize(machine.screen(), machine.now(), frame);
  const vga::Frame out = vga::scale(frame, o.scale, o.aspect);
  try {
    picture::write_rgb_png(o.png, out.width, out.height, out.rgb, "Vornaby");
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "vornaby: %s\n", e.what());
    return false;
  }
  return true;
}

int headless(const HeadlessOptions& o) {
  std::vector<session::ScriptKey> keys;
  try {
    keys = session::parse_key_script(o.keys);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "vornaby: %s\n", e.what());
    return 2;
  }
  session::Session session(cpu_named(o.cpu));
  std::unique_ptr<desktop::FileSink> sink;
  try {
    if (!o.audio.empty()) sink = std::make_unique<desktop::FileSink>(o.audio);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "vornaby: %s\n", e.what());
    return 1;
  }
  if (sink) session.sound_to(*sink);
  StopBetweenBlocks stop;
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
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "vornaby: %s\n", e.what());
    return 1;
  }
  if (!write_screen(o.screen, session.machine().screen())) return 1;
  if (!o.png.empty() && !write_picture(o, session.machine())) return 1;
  return status;
}

}  // namespace

void add_headless(CLI::App& cli, Command& chosen) {
  auto o = std::make_shared<HeadlessOptions>();
  CLI::App* cmd = cli.add_subcommand("headless", "Run the demo without a terminal on a list of keys");
  cmd->add_option("--keys", o->keys,
                  "Keys in order: Enter Esc Up Down Left Right Home End, Alt-X (Alt-letter), single "
                  "characters, 0xNNNN codes; @MS hands the next key over MS ms of virtual time after the "
                  "previous one")
      ->required();
  cmd->add_option("--screen", o->screen, "Write the final screen here (default: standard output)")
      ->option_text("FILE");
  cmd->add_option("--audio", o->audio, "Write the sound of the whole run here (.wav or .flac)")
      ->option_text("FILE");
  CLI::Option* png =
      cmd->add_option("--png", o->png, "Write the last frame the VGA showed here, as a PNG picture")
          ->option_text("FILE");
  cmd->add_option("--scale", o->scale, "Enlarge the picture N times (1 to 8; 1 when not given)")
      ->check(CLI::Range(1, vga::kMaxScale))
      ->option_text("N")
      ->needs(png);
  cmd->add_flag("--aspect", o->aspect, "The picture as a 4:3 monitor showed it: 720 x 540 a step")
      ->needs(png);
  add_cpu_option(*cmd, o->cpu);
  cmd->callback([&chosen, o] { chosen = [o] { return headless(*o); }; });
}

}  // namespace cli
