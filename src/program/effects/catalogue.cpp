// SPDX-License-Identifier: GPL-3.0-or-later
// The seven pull-downs of the catalogue in bar order.
#include "program/effects/catalogue.h"

#include <array>
#include <set>
#include <string_view>

#include "program/effects/abyss.h"
#include "program/effects/alarms.h"
#include "program/effects/assembler.h"
#include "program/effects/gross.h"
#include "program/effects/infinity.h"
#include "program/effects/voodoo.h"
#include "program/effects/wild.h"

namespace effects {

std::span<const Pulldown> catalogue() {
  static const std::array<Pulldown, 7> pulldowns{{
      {"Voodoo", voodoo_items()},
      {"Wild", wild_items()},
      {"AbysS", abyss_items()},
      {"Gross!", gross_items()},
      {"Infinity", infinity_items()},
      {"Alarms", alarms_items()},
      {"AsseMbler", assembler_items()},
  }};
  return pulldowns;
}

std::vector<const Item*> routine_items() {
  std::vector<const Item*> items;
  std::set<std::string_view> seen;
  for (const Pulldown& p : catalogue())
    for (const Item& item : p.items)
      if (item.routine && seen.insert(item.routine_name).second) items.push_back(&item);
  return items;
}

}  // namespace effects
