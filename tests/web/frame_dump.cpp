// web_frame_dump KEYS FILE: runs the demo headless on the key list KEYS (as `vornaby
// headless --keys` takes it) until the list runs out, then writes the page's frame of the
// screen to FILE as 720 x 400 RGB bytes, for the browser tests to compare the canvas with.
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "app/demo.h"
#include "frontends/web/frame.h"
#include "pc/platform.h"
#include "term/headless_host.h"
#include "term/key_script.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: web_frame_dump KEYS FILE\n");
    return 2;
  }
  pc::Machine machine;
  pc::Bind bind(machine);
  term::HeadlessHost host(term::parse_key_script(argv[1]));
  machine.set_host(&host);
  try {
    app::run_demo(machine);
  } catch (const term::KeysExhausted&) {
  }
  machine.set_host(nullptr);
  std::vector<std::uint8_t> rgb;
  web::draw_frame(machine.screen(), machine.now(), rgb);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "web_frame_dump: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
