// SPDX-License-Identifier: GPL-3.0-or-later
// Soak: the headless demo walks every item of every pull-down again and again, the steps
// toward each item mixed with random keys and with keys typed while effects play, every CPU
// preset in turn, until hours of virtual time have passed. The menu invariants of
// tests/support/shell_watch.h are checked at every key wait and at every way out; the first
// broken one ends the soak with status 1 and the seed that reproduces it.
//
//   soak [--seed N] [--hours H] [--noise PERCENT]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "pc/bios_keys.h"
#include "pc/cpu_preset.h"
#include "pc/platform.h"
#include "program/textwin/menu_tree.h"
#include "support/shell_watch.h"

namespace {

namespace k = pc::keys;
using testing_support::Expectation;
using testing_support::MenuState;

struct Options {
  std::uint32_t seed = std::random_device{}();
  double hours = 40;
  unsigned noise = 30;  // share of keys that are random rather than steps of the walk
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return false;
    if (a == "--seed")
      o.seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    else if (a == "--hours")
      o.hours = std::strtod(argv[++i], nullptr);
    else if (a == "--noise")
      o.noise = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    else
      return false;
  }
  return o.hours > 0 && o.noise <= 100;
}

struct Target {
  int pulldown;
  int item;
};

const textwin::Menu& bar() { return *textwin::menu_tree().menus.front(); }
const textwin::Menu& pulldown(int entry) { return *bar().items[static_cast<std::size_t>(entry)].pulldown; }

// Every item of every pull-down, from the tree the demo defined.
std::vector<Target> every_item() {
  std::vector<Target> all;
  for (int p = 0; p < static_cast<int>(bar().items.size()); ++p)
    for (int i = 0; i < static_cast<int>(pulldown(p).items.size()); ++i) all.push_back({p, i});
  return all;
}

// One step from `s` toward choosing `t`.
std::uint16_t step(const MenuState& s, const Target& t, std::mt19937& rng) {
  const int entries = static_cast<int>(bar().items.size());
  auto towards = [&](int from, int to, int n) {
    const int right = (to - from + n) % n;
    return right <= n - right ? k::kRight : k::kLeft;
  };
  if (s.pulldown < 0) {
    if (s.item != t.pulldown) return towards(s.item, t.pulldown, entries);
    const auto& entry = bar().items[static_cast<std::size_t>(t.pulldown)];
    switch (rng() % 3) {
      case 0:
        return k::kEnter;
      case 1:
        return k::kDown;
      default:
        return pc::keys::ascii_key(static_cast<std::uint8_t>(entry.hot_char));
    }
  }
  if (s.pulldown != t.pulldown) return rng() % 4 ? towards(s.pulldown, t.pulldown, entries) : k::kEsc;
  const textwin::Menu& m = pulldown(t.pulldown);
  const auto& item = m.items[static_cast<std::size_t>(t.item)];
  if (s.item == t.item) {
    if (rng() % 2) return k::kEnter;
    // Its hot character, when that reaches it first from here (hot characters repeat).
    for (int d = 1; d <= static_cast<int>(m.items.size()); ++d) {
      const auto& other = m.items[static_cast<std::size_t>((s.item + d) % static_cast<int>(m.items.size()))];
      if (std::toupper(static_cast<unsigned char>(other.hot_char)) ==
          std::toupper(static_cast<unsigned char>(item.hot_char)))
        return &other == &item ? pc::keys::ascii_key(static_cast<std::uint8_t>(item.hot_char)) : k::kEnter;
    }
    return k::kEnter;
  }
  const int here = m.items[static_cast<std::size_t>(s.item)].row;
  if (rng() % 8 == 0) return item.row < here ? k::kHome : k::kEnd;
  return item.row < here ? k::kUp : k::kDown;
}

struct Coverage {
  std::uint64_t runs = 0, keys = 0, noise = 0, typed_ahead = 0, plays = 0, passes = 0;
  pc::VTime virtual_time = 0;
  std::map<std::string, std::uint64_t> ways_out;
  std::set<std::pair<int, int>> chosen, played;
  std::map<std::string, std::uint64_t> runs_per_cpu;
};

std::string hms(double seconds) {
  char buf[32];
  const auto s = static_cast<long>(seconds);
  std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr, "usage: soak [--seed N] [--hours H] [--noise PERCENT]\n");
    return 2;
  }
  std::printf("soak: seed %u, %.1f h of virtual time, %u%% random keys\n", o.seed, o.hours, o.noise);
  std::fflush(stdout);
  std::mt19937 rng(o.seed);
  testing_support::ShellWatch watch;
  Coverage cov;
  std::vector<Target> walk;
  std::size_t next = 0;
  std::string last_keys;  // the latest keys of the run, for the report of a failure
  const pc::VTime goal = static_cast<pc::VTime>(o.hours * 3600.0 * static_cast<double>(pc::kUnitsPerSecond));
  const auto presets = pc::cpu_presets();
  const auto t0 = std::chrono::steady_clock::now();

  while (cov.virtual_time < goal) {
    const pc::CpuPreset& cpu = presets[cov.runs % presets.size()];
    bool done = false;
    bool predicted_exit = false;
    testing_support::WatchedHost host(
        watch,
        [&](const MenuState& s) -> std::optional<std::uint16_t> {
          if (walk.empty()) walk = every_item();
          if (done) return std::nullopt;
          ++cov.keys;
          std::uint16_t code;
          if (rng() % 100 < o.noise) {
            ++cov.noise;
            code = testing_support::random_key(rng);
          } else {
            code = step(s, walk[next], rng);
          }
          last_keys = (last_keys.size() > 400 ? last_keys.substr(last_keys.size() - 300) : last_keys) + " " +
                      pc::keys::key_name(code);
          return code;
        },
        [&](pc::Machine&) -> std::optional<std::uint16_t> {
          if (rng() % 1500 != 0) return std::nullopt;
          ++cov.typed_ahead;
          return testing_support::random_key(rng);
        },
        [&](std::uint16_t code, const MenuState& s, const Expectation& e) {
          predicted_exit = e.exits;
          done = cov.virtual_time + pc::machine().now() >= goal;
          if (e.exits)
            ++cov.ways_out[code == k::kAltX ? "Alt-X" : s.pulldown < 0 ? "Esc on the bar" : "QUIT!"];
          if (e.chosen < 0) return;
          cov.chosen.insert({s.pulldown, e.chosen});
          if (e.plays) {
            ++cov.plays;
            cov.played.insert({s.pulldown, e.chosen});
          }
          if (s.pulldown == walk[next].pulldown && e.chosen == walk[next].item && ++next == walk.size()) {
            next = 0;
            ++cov.passes;
            std::shuffle(walk.begin(), walk.end(), rng);
          }
        });
    try {
      const testing_support::WatchedRun run = testing_support::run_watched(watch, host, cpu);
      cov.virtual_time += run.end;
      if (run.status && !predicted_exit) ++cov.ways_out["a key typed during an effect"];
    } catch (const testing_support::InvariantBroken& e) {
      std::printf("SOAK FAILED (seed %u, run %llu, cpu %.*s): %s\nlast keys:%s\n", o.seed,
                  static_cast<unsigned long long>(cov.runs + 1), static_cast<int>(cpu.name.size()),
                  cpu.name.data(), e.what(), last_keys.c_str());
      return 1;
    }
    ++cov.runs;
    ++cov.runs_per_cpu[std::string(cpu.name)];
    last_keys.clear();
  }

  const double host = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double vsec = pc::to_seconds(cov.virtual_time);
  std::printf("virtual time %s in %.1f s of host time (%.0fx)\n", hms(vsec).c_str(), host, vsec / host);
  std::printf(
      "runs %llu, keys %llu (%llu random, %llu typed during effects), full passes over every item %llu\n",
      static_cast<unsigned long long>(cov.runs), static_cast<unsigned long long>(cov.keys),
      static_cast<unsigned long long>(cov.noise), static_cast<unsigned long long>(cov.typed_ahead),
      static_cast<unsigned long long>(cov.passes));
  const std::size_t items = walk.size();
  std::printf("items chosen %zu of %zu, effects played %zu distinct, %llu plays\n", cov.chosen.size(), items,
              cov.played.size(), static_cast<unsigned long long>(cov.plays));
  std::printf("ways out:");
  for (const auto& [way, n] : cov.ways_out)
    std::printf(" %s %llu,", way.c_str(), static_cast<unsigned long long>(n));
  std::printf("\nruns per CPU preset:");
  for (const auto& [name, n] : cov.runs_per_cpu)
    std::printf(" %s %llu,", name.c_str(), static_cast<unsigned long long>(n));
  std::printf("\n");
  if (cov.chosen.size() < items) {
    std::printf("SOAK FAILED (seed %u): not every item was reached\n", o.seed);
    return 1;
  }
  std::printf("soak passed\n");
  return 0;
}
