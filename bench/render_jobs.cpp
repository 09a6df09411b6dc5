// SPDX-License-Identifier: GPL-3.0-or-later
// `render --all` on 4, 8 and every core the bench may use, at its default number of jobs and
// at each -j around it: how close the default comes to the best. Each process runs pinned
// to the first N cores (as `taskset` pins it); each figure is the best of several runs, in
// turns, so that other load on the machine weighs on every figure alike.
//
//   render_jobs [runs] [binary]
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "whole_process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One whole process, pinned to `cores` (the child inherits the affinity); its wall time in
// milliseconds.
double run_ms(const std::vector<std::string>& args, const cpu_set_t& cores) {
  cpu_set_t before;
  sched_getaffinity(0, sizeof before, &before);
  sched_setaffinity(0, sizeof cores, &cores);
  const auto start = Clock::now();
  run_whole_process(args, "render_jobs");
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  sched_setaffinity(0, sizeof before, &before);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const std::string binary =
      argc > 2 ? argv[2] : (fs::read_symlink("/proc/self/exe").parent_path() / "vornaby").string();
  cpu_set_t allowed;
  sched_getaffinity(0, sizeof allowed, &allowed);
  std::vector<int> ids;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &allowed)) ids.push_back(c);
  const fs::path out = fs::temp_directory_path() / ("vornaby-render-jobs-" + std::to_string(::getpid()));

  std::vector<int> counts;
  for (int n : {4, 8})
    if (n < static_cast<int>(ids.size())) counts.push_back(n);
  counts.push_back(static_cast<int>(ids.size()));
  std::printf("render --all, WAV, best of %d, ms\n", runs);
  for (const int n : counts) {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    for (int i = 0; i < n; ++i) CPU_SET(ids[static_cast<std::size_t>(i)], &cores);
    // 0 stands for the default.
    std::vector<int> jobs{0};
    for (int j = std::max(1, n - 2); j <= n + n / 2 + 2; ++j) jobs.push_back(j);
    std::vector<double> best(jobs.size(), std::numeric_limits<double>::infinity());
    for (int r = 0; r < runs; ++r)
      for (std::size_t i = 0; i < jobs.size(); ++i) {
        fs::remove_all(out);
        std::vector<std::string> args{binary, "render", "--all", "-o", out.string()};
        if (jobs[i] != 0) args.insert(args.end(), {"-j", std::to_string(jobs[i])});
        best[i] = std::min(best[i], run_ms(args, cores));
      }
    std::printf("%2d cores: default %.1f;", n, best[0]);
    std::size_t fastest = 1;
    for (std::size_t i = 1; i < jobs.size(); ++i) {
      std::printf(" -j%d %.1f", jobs[i], best[i]);
      if (best[i] < best[fastest]) fastest = i;
    }
    std::printf("\n          the default is %+.1f %% from the best (-j%d)\n",
                100 * (best[0] / best[fastest] - 1), jobs[fastest]);
  }
  fs::remove_all(out);
  return 0;
}
