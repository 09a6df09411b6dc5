// web_frame_dump --keys LIST --png FILE --screen FILE: the demo run headless on the key list
// until it runs out, then the last VGA frame as a PNG picture and the screen as text, as
// `vornaby headless` writes them; the browser tests compare the page's canvas with it.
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
#include "vga/screen_dump.h"

int main(int argc, char** argv) {
  if (argc != 7 || std::string(argv[1]) != "--keys" || std::string(argv[3]) != "--png" ||
      std::string(argv[5]) != "--screen") {
    std::fprintf(stderr, "usage: web_frame_dump --keys LIST --png FILE --screen FILE\n");
    return 2;
  }
  try {
    session::Session session;
    session::ScriptedHost host(session::parse_key_script(argv[2]));
    session.attach(host);
    try {
      session.run(shell::demo);
    } catch (const session::KeysExhausted&) {
    }
    session.detach();
    vga::Frame frame;
    vga::rasterize(session.machine().screen(), session.machine().now(), frame);
    picture::write_rgb_png(argv[4], frame.width, frame.height, frame.rgb, "Vornaby");
    std::ofstream screen(argv[6], std::ios::binary);
    screen << vga::dump_screen(session.machine().screen());
    screen.close();
    if (!screen) throw std::runtime_error(std::string("cannot write ") + argv[6]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "web_frame_dump: %s\n", e.what());
    return 1;
  }
  return 0;
}
