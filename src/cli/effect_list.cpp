#include "cli/effect_list.h"

#include <cstdio>

#include "pc/printable.h"
#include "program/effects/names.h"

namespace cli {

bool resolve_playable(const std::vector<std::string>& names, std::vector<const effects::Item*>& items) {
  for (const std::string& name : names) {
    std::string error;
    const effects::Item* item = effects::resolve_effect(name, error);
    if (!item) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return false;
    }
    if (!item->routine) {
      std::fprintf(stderr, "vornaby: \"%s\" plays nothing: the item has no routine\n",
                   pc::printable(name).c_str());
      return false;
    }
    items.push_back(item);
  }
  return true;
}

}  // namespace cli
