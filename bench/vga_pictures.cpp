// SPDX-License-Identifier: GPL-3.0-or-later
// vga_pictures FOLDER: writes the VGA frames of the demo's main screen, its Voodoo and
// AsseMbler pull-downs and the screen-test card as PNG, at scale 1 and as a 4:3 display at
// scale 2, for checking the picture by eye (box lines joining, shades tiling, colours).
#include <cstdio>
#include <exception>
#include <string>

#include "desktop/output_file.h"
#include "pc/machine.h"
#include "pc/platform.h"
#include "picture/png_file.h"
#include "program/shell/program.h"
#include "support/demo_run.h"
#include "vga/rasterizer.h"
#include "vga/scale.h"

namespace {

void write(const std::string& base, const pc::TextScreen& screen, pc::VTime now, const char* title) {
  vga::Frame frame;
  vga::rasterize(screen, now, frame);
  desktop::write_file(base + ".png", picture::encode_rgb_png(frame.width, frame.height, frame.rgb, title));
  const vga::Frame wide = vga::scale(frame, 2, true);
  desktop::write_file(base + "-4x3.png", picture::encode_rgb_png(wide.width, wide.height, wide.rgb, title));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vga_pictures FOLDER\n");
    return 2;
  }
  struct Shot {
    const char* name;
    const char* keys;
  };
  const std::string folder = argv[1];
  try {
    for (const Shot& shot : {Shot{"main", ""}, Shot{"voodoo", "v"}, Shot{"assembler", "m"}}) {
      const testing_support::DemoRun run = testing_support::run_demo(shot.keys);
      write(folder + "/" + shot.name, run.shots.back(), run.times.back(), shot.name);
    }
    pc::Machine machine;
    pc::Bind bind(machine);
    shell::draw_test_card();
    write(folder + "/screen-test", machine.screen(), 0, "screen test");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vga_pictures: %s\n", e.what());
    return 1;
  }
  return 0;
}
