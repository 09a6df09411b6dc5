// SPDX-License-Identifier: GPL-3.0-or-later
// web_frame_dump --keys LIST --png FILE [--aspect] --screen FILE: the demo run headless on the
// key list until it runs out, then the last VGA frame as a PNG picture (at 4:3 with --aspect)
// and the screen as text, as `vornaby headless` writes them; the browser tests compare the
// page's canvas with it.
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "picture/png_file.h"
#include "program/shell/program.h"
#include "session/key_script.h"
#include "session/scripted_host.h"
#include "session/session.h"
#include "vga/rasterizer.h"
#include "vga/scale.h"
#include "vga/screen_dump.h"

int main(int argc, char** argv) {
  std::string keys, png, screen_file;
  bool aspect = false;
  bool usage = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--aspect")
      aspect = true;
    else if (i + 1 < argc && arg == "--keys")
      keys = argv[++i];
    else if (i + 1 < argc && arg == "--png")
      png = argv[++i];
    else if (i + 1 < argc && arg == "--screen")
      screen_file = argv[++i];
    else
      usage = true;
  }
  if (usage || png.empty() || screen_file.empty()) {
    std::fprintf(stderr, "usage: web_frame_dump --keys LIST --png FILE [--aspect] --screen FILE\n");
    return 2;
  }
  try {
    session::Session session;
    session::ScriptedHost host(session::parse_key_script(keys));
    session.attach(host);
    try {
      session.run(shell::demo);
    } catch (const session::KeysExhausted&) {
    }
    session.detach();
    vga::Frame frame;
    vga::rasterize(session.machine().screen(), session.machine().now(), frame);
    const vga::Frame shown = vga::scale(frame, 1, aspect);
    picture::write_rgb_png(png, shown.width, shown.height, shown.rgb, "Vornaby");
    std::ofstream out(screen_file, std::ios::binary);
    out << vga::dump_screen(session.machine().screen());
    out.close();
    if (!out) throw std::runtime_error("cannot write " + screen_file);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "web_frame_dump: %s\n", e.what());
    return 1;
  }
  return 0;
}
