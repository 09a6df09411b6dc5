// SPDX-License-Identifier: GPL-3.0-or-later
// What each routine costs to render, counted by the build: the order of parallel renders.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cli {

// What rendering a routine costs, as counts from a run of every routine on the default
// processor that the build makes (tools/render_cost_gen): the speaker edges it makes, the
// counts it loads into counter 2 and the samples it lasts.
struct RenderCost {
  const char* routine;
  std::uint64_t edges;
  std::uint64_t divisor_loads;
  std::uint64_t samples;
};

extern const RenderCost kRenderCosts[];  // generated
extern const std::size_t kRenderCostCount;

// A weight for the order of parallel renders, the longest first: an edge's band-limited
// step costs about what two samples' passage through the speaker and into a file does, and
// emulating a divisor load about what 1.25 samples do (a glide of short passes makes few
// edges but hundreds of thousands of loads). 0 for a routine the build did not see.
std::uint64_t render_weight(std::string_view routine);

}  // namespace cli
