// SPDX-License-Identifier: GPL-3.0-or-later
// A render's weight from the costs the build counted, for the order of parallel renders.
#include "cli/render_costs.h"

namespace cli {

std::uint64_t render_weight(std::string_view routine) {
  for (std::size_t i = 0; i < kRenderCostCount; ++i) {
    const RenderCost& c = kRenderCosts[i];
    if (routine == c.routine) return 2 * c.edges + c.samples + c.divisor_loads + c.divisor_loads / 4;
  }
  return 0;
}

}  // namespace cli
