// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/render_costs.h"

namespace cli {

std::uint64_t render_weight(std::string_view routine) {
  for (std::size_t i = 0; i < kRenderCostCount; ++i)
    if (routine == kRenderCosts[i].routine) return 2 * kRenderCosts[i].edges + kRenderCosts[i].samples;
  return 0;
}

}  // namespace cli
