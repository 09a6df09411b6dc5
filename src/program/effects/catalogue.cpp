#include "program/effects/catalogue.h"

#include <array>
#include <cctype>
#include <string>

#include "program/effects/abyss.h"
#include "program/effects/alarms.h"
#include "program/effects/assembler.h"
#include "program/effects/gross.h"
#include "program/effects/infinity.h"
#include "program/effects/voodoo.h"
#include "program/effects/wild.h"

namespace effects {

namespace {

std::string folded(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  std::string result;
  for (char c : text) result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

}  // namespace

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

const Item* find_item(std::string_view name) {
  const std::string wanted = folded(name);
  if (wanted.empty()) return nullptr;
  for (const Pulldown& p : catalogue()) {
    for (const Item& item : p.items) {
      if (folded(item.label) == wanted) return &item;
      if (!item.routine_name) continue;
      const std::string routine = folded(item.routine_name);
      if (routine == wanted || routine == "fx_" + wanted) return &item;
    }
  }
  return nullptr;
}

}  // namespace effects
