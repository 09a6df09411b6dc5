// vga_pictures FOLDER: writes the VGA frames of the demo's main screen and of its Voodoo and
// AsseMbler pull-downs as PNG, at scale 1 and as a 4:3 display at scale 2, for checking the
// picture by eye (box lines joining, shades tiling, colours).
#include <cstdio>
#include <exception>
#include <string>

#include "picture/png_file.h"
#include "support/demo_run.h"
#include "vga/rasterizer.h"
#include "vga/scale.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vga_pictures FOLDER\n");
    return 2;
  }
  struct Shot {
    const char* name;
    const char* keys;
  };
  try {
    for (const Shot& shot : {Shot{"main", ""}, Shot{"voodoo", "v"}, Shot{"assembler", "m"}}) {
      const testing_support::DemoRun run = testing_support::run_demo(shot.keys);
      vga::Frame frame;
      vga::rasterize(run.shots.back(), run.times.back(), frame);
      const std::string base = std::string(argv[1]) + "/" + shot.name;
      picture::write_rgb_png(base + ".png", frame.width, frame.height, frame.rgb, shot.name);
      const vga::Frame wide = vga::scale(frame, 2, true);
      picture::write_rgb_png(base + "-4x3.png", wide.width, wide.height, wide.rgb, shot.name);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vga_pictures: %s\n", e.what());
    return 1;
  }
  return 0;
}
