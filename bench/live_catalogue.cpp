// SPDX-License-Identifier: GPL-3.0-or-later
// The whole catalogue played live, as `vornaby play` plays it: every routine in menu order on
// one machine, through the sound card and paced to it. Prints the underruns the card met
// (target 0 on an idle machine) and the CPU the process used while playing, user and system
// time over wall time (target at most 3 % of one core).
//
//   live_catalogue [--device default] [--first N]
//
// Without --device default SDL's dummy driver stands in for the card (unless SDL_AUDIODRIVER
// says otherwise): it takes samples at the card's pace without a card.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/live_play.h"
#include "program/effects/catalogue.h"

namespace {

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto s = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return s(u.ru_utime) + s(u.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  bool real_device = false;
  std::size_t first = SIZE_MAX;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--device" && i + 1 < argc && std::string(argv[i + 1]) == "default") {
      real_device = true;
      ++i;
    } else if (a == "--first" && i + 1 < argc) {
      first = std::strtoul(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: live_catalogue [--device default] [--first N]\n");
      return 2;
    }
  }
  if (!real_device) setenv("SDL_AUDIODRIVER", "dummy", 0);

  std::vector<const effects::Item*> items;
  for (const effects::Pulldown& p : effects::catalogue())
    for (const effects::Item& item : p.items)
      if (item.routine && items.size() < first) items.push_back(&item);

  const char* driver = std::getenv("SDL_AUDIODRIVER");
  std::printf("live_catalogue: %zu routines on %s\n", items.size(), driver ? driver : "the default device");
  std::fflush(stdout);
  const double cpu0 = cpu_seconds();
  const auto t0 = std::chrono::steady_clock::now();
  const desktop::LivePlay played = desktop::play_live([&items] {
    for (const effects::Item* item : items) item->routine();
  });
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = cpu_seconds() - cpu0;
  if (!played.opened) {
    std::fprintf(stderr, "live_catalogue: %s\n", played.notice.c_str());
    return 1;
  }
  if (!played.notice.empty()) std::printf("notice: %s\n", played.notice.c_str());

  const double length = pc::to_seconds(played.length);
  const double percent = 100.0 * cpu / wall;
  std::printf("virtual length %.1f s, wall time %.1f s\n", length, wall);
  std::printf("underruns %llu (target 0)%s\n", static_cast<unsigned long long>(played.underruns),
              played.underruns ? "  MISSED" : "");
  std::printf("cpu %.2f s user+system, %.2f %% of one core (target at most 3 %%)%s\n", cpu, percent,
              percent > 3.0 ? "  MISSED" : "");
  return 0;
}
