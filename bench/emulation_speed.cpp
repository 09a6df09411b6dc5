// SPDX-License-Identifier: GPL-3.0-or-later
// The emulation alone of `render --all`: every routine runs on the machine and its speaker
// edges are taken at each sync, no sound made. Prints the best and median time of the whole
// catalogue and, per routine, its edge count and a hash of the edges' virtual times, so that
// two builds can be compared edge for edge; under callgrind, one run gives exact counts.
//
//   emulation_speed [runs]     (default 1; 0: only the edges, no timing)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "program/effects/catalogue.h"
#include "program/shell/program.h"
#include "session/keyless_host.h"
#include "session/session.h"

namespace {

struct Routine {
  effects::Routine run;
  std::string name;
};

// One per routine name, as `render --all` makes them.
std::vector<Routine> catalogue_routines() {
  std::vector<Routine> routines;
  for (const effects::Item* item : effects::routine_items())
    routines.push_back({item->routine, item->routine_name});
  return routines;
}

struct EdgeDigest {
  std::uint64_t count = 0;
  std::uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a over the edges' times
  void add(pc::VTime t) {
    ++count;
    for (int byte = 0; byte < 8; ++byte) {
      hash ^= (t >> (8 * byte)) & 0xFF;
      hash *= 0x100000001b3u;
    }
  }
};

// The routine's emulation; with a digest, its edges are hashed at each sync as well.
void emulate(const Routine& r, EdgeDigest* digest) {
  session::Session session;
  shell::start_up();
  pc::Machine& machine = session.machine();
  session::KeylessHost host([&machine, digest] {
    std::vector<pc::VTime>& edges = machine.edges_until(machine.now());
    if (digest)
      for (const pc::VTime t : edges) digest->add(t);
    edges.clear();
  });
  session.attach(host);
  session.run(r.run);
  if (digest) {
    for (const pc::VTime t : machine.edges_until(machine.now())) digest->add(t);
    digest->add(machine.now());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 1;
  const std::vector<Routine> routines = catalogue_routines();
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    for (const Routine& r : routines) emulate(r, nullptr);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  if (!ms.empty()) {
    std::sort(ms.begin(), ms.end());
    std::printf("emulation of %zu routines, ms: best %.2f, median %.2f (%d runs)\n", routines.size(),
                ms.front(), ms[ms.size() / 2], runs);
    return 0;
  }
  for (const Routine& r : routines) {
    EdgeDigest digest;
    emulate(r, &digest);
    std::printf("%-24s %10llu %016llx\n", r.name.c_str(), static_cast<unsigned long long>(digest.count),
                static_cast<unsigned long long>(digest.hash));
  }
  return 0;
}
