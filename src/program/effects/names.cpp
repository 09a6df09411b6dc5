// SPDX-License-Identifier: GPL-3.0-or-later
// Finding an item by its routine's name or its label, and the close names of a miss.
#include "program/effects/names.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace effects {

namespace {

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Lower case, without the blanks around it: what a name is compared by.
std::string folded(std::string_view text) {
  std::string out;
  for (char c : trimmed(text)) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::size_t edit_distance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

}  // namespace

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

std::string label_text(const Item& item) { return std::string(trimmed(item.label)); }

std::string effect_name(const Item& item) {
  if (item.routine_name) {
    std::string_view r = item.routine_name;
    if (r.starts_with("fx_")) r.remove_prefix(3);
    return std::string(r);
  }
  return folded(item.label);
}

std::vector<std::string> close_names(std::string_view name) {
  std::string wanted = folded(name);
  if (wanted.starts_with("fx_")) wanted.erase(0, 3);
  struct Match {
    std::size_t distance;
    std::string name;
  };
  std::vector<Match> matches;
  for (const Pulldown& p : catalogue()) {
    for (const Item& item : p.items) {
      const std::string shown = effect_name(item);
      const std::size_t d = std::min(edit_distance(wanted, shown), edit_distance(wanted, folded(item.label)));
      const bool prefix = !wanted.empty() && shown.starts_with(wanted);
      if (prefix || d <= std::max<std::size_t>(2, wanted.size() / 3))
        matches.push_back({prefix ? 0 : d, shown});
    }
  }
  std::stable_sort(matches.begin(), matches.end(),
                   [](const Match& a, const Match& b) { return a.distance < b.distance; });
  std::vector<std::string> names;
  for (std::size_t i = 0; i < matches.size() && i < 5; ++i) names.push_back(std::move(matches[i].name));
  return names;
}

}  // namespace effects
