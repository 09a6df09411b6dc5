// SPDX-License-Identifier: GPL-3.0-or-later
// Command-line names resolved to items, with QUIT! and unknown names refused in one line.
#include "cli/effect_list.h"

#include <cctype>
#include <cstdio>

#include "program/effects/names.h"
#include "session/printable.h"

namespace cli {

namespace {

// Compared as effect names are: case and surrounding blanks ignored.
bool names_quit(std::string_view name) {
  const auto first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  name = name.substr(first, name.find_last_not_of(' ') - first + 1);
  auto same = [name](std::string_view other) {
    if (other.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(name[i])) !=
          std::tolower(static_cast<unsigned char>(other[i])))
        return false;
    return true;
  };
  return same(QuitItem::kLabel) || same(QuitItem::kRoutine);
}

}  // namespace

bool resolve_playable(const std::vector<std::string>& names, std::vector<const effects::Item*>& items) {
  for (const std::string& name : names) {
    if (names_quit(name)) {
      std::fprintf(stderr, "vornaby: \"%s\" plays nothing: the item leaves the demo\n",
                   session::printable(name).c_str());
      return false;
    }
    const effects::Item* item = effects::find_item(name);
    if (!item) {
      std::string line = "vornaby: no effect is named \"" + session::printable(name) + "\"";
      const std::vector<std::string> close = effects::close_names(name);
      if (close.empty())
        line += "; vornaby list shows every name";
      else
        line += "; close matches:";
      for (std::size_t i = 0; i < close.size(); ++i) line += (i ? ", " : " ") + close[i];
      std::fprintf(stderr, "%s\n", line.c_str());
      return false;
    }
    if (!item->routine) {
      std::fprintf(stderr, "vornaby: \"%s\" plays nothing: the item has no routine\n",
                   session::printable(name).c_str());
      return false;
    }
    items.push_back(item);
  }
  return true;
}

}  // namespace cli
