// SPDX-License-Identifier: GPL-3.0-or-later
// What the effect language costs: each of the demo's effects written in it
// (tests/data/effects/) emulated as a render meets it, edges taken at every sync, against the
// routine itself; and the time to read the files. Prints, per effect, the best of a few runs
// of each and their ratio, then the whole catalogue's.
//
//   vfx_bench [runs]     (default 5)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "program/effects/catalogue.h"
#include "program/effects/names.h"
#include "program/shell/program.h"
#include "program/vfx/interpreter.h"
#include "program/vfx/parser.h"
#include "session/keyless_host.h"
#include "session/session.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The emulation of `routine` as a render runs it, without the sound.
void emulate(const std::function<void()>& routine) {
  session::Session session;
  shell::start_up();
  pc::Machine& machine = session.machine();
  session::KeylessHost host([&machine] { machine.edges_until(machine.now()).clear(); });
  session.attach(host);
  session.run(routine);
}

double best_ms(const std::function<void()>& routine, int runs) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    emulate(routine);
    best = std::min(best, ms_since(start));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  struct Effect {
    std::string name;
    effects::Routine routine;
    std::string text;
    vfx::Program program;
  };
  std::vector<Effect> all;
  for (const effects::Item* item : effects::routine_items()) {
    const std::string name = effects::effect_name(*item);
    if (name == "thrill") continue;
    std::ifstream in(std::string(VORNABY_SOURCE_DIR) + "/tests/data/effects/" + name + ".vfx");
    std::ostringstream text;
    text << in.rdbuf();
    all.push_back({name, item->routine, text.str(), {}});
  }
  const auto parse_start = Clock::now();
  for (Effect& e : all) e.program = vfx::parse(e.text);
  const double parse_ms = ms_since(parse_start);

  double routines = 0, files = 0, worst = 0;
  std::string worst_name;
  std::printf("%-10s %12s %12s %7s\n", "effect", "routine_ms", "file_ms", "ratio");
  for (const Effect& e : all) {
    const double routine = best_ms(e.routine, runs);
    const double file = best_ms([&e] { vfx::run(e.program); }, runs);
    routines += routine;
    files += file;
    if (file / routine > worst) {
      worst = file / routine;
      worst_name = e.name;
    }
    std::printf("%-10s %12.3f %12.3f %7.2f\n", e.name.c_str(), routine, file, file / routine);
  }
  std::printf(
      "\n%zu effects: routines %.1f ms, files %.1f ms (%.2f times), worst %s %.2f times; "
      "reading the files %.2f ms\n",
      all.size(), routines, files, files / routines, worst_name.c_str(), worst, parse_ms);
  return 0;
}
