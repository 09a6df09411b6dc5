// SPDX-License-Identifier: GPL-3.0-or-later
// vornaby list [--json] [--cpu PRESET]: every item of every pull-down in menu order, with
// what times it and its length on the chosen processor.
#include <CLI/CLI.hpp>
#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/effect_list.h"
#include "cli/global_options.h"
#include "cli/json_text.h"
#include "program/effects/catalogue.h"
#include "program/effects/names.h"
#include "session/pacing.h"

namespace cli {

namespace {

struct Row {
  std::string pulldown;
  int row;
  std::string label;
  std::string name;     // what the command line takes
  std::string routine;  // "none" when the item has none
  bool plays;
  std::vector<const char*> timing;  // what times it, in a fixed order
  std::optional<std::uint32_t> known_ms;
  std::optional<double> length_ms;
};

std::vector<Row> rows(const pc::CpuPreset& cpu) {
  std::vector<Row> out;
  for (const effects::Pulldown& p : effects::catalogue()) {
    for (const effects::Item& item : p.items) {
      Row r{p.title,
            item.row,
            effects::label_text(item),
            effects::effect_name(item),
            item.routine ? item.routine_name : "none",
            item.routine != nullptr,
            {},
            std::nullopt,
            std::nullopt};
      if (item.nominal_ms) r.known_ms = item.nominal_ms;
      if (item.routine) {
        const session::Pacing pacing = session::pace_routine(item.routine, cpu);
        r.timing = session::timing_words(pacing);
        r.length_ms = pc::to_ms(pacing.length);
      }
      out.push_back(std::move(r));
    }
    if (&p == &effects::catalogue()[QuitItem::kPulldown]) {
      const std::string label(QuitItem::kLabel);
      std::string name = label;
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out.push_back(Row{p.title,
                        QuitItem::kRow,
                        label,
                        name,
                        std::string(QuitItem::kRoutine),
                        false,
                        {},
                        std::nullopt,
                        std::nullopt});
    }
  }
  return out;
}

std::string joined(const std::vector<const char*>& kinds, const char* between) {
  std::string s;
  for (const char* k : kinds) {
    if (!s.empty()) s += between;
    s += k;
  }
  return s;
}

std::string length_text(const std::optional<double>& ms) {
  if (!ms) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", *ms);
  return text;
}

std::string table(const std::vector<Row>& rows) {
  std::string out;
  char line[160];
  std::snprintf(line, sizeof line, "%-10s %3s  %-10s %-16s %-21s %s\n", "pull-down", "row", "label",
                "routine", "timed by", "length_ms");
  out += line;
  for (const Row& r : rows) {
    const std::string timing = r.timing.empty() ? "-" : joined(r.timing, "+");
    std::snprintf(line, sizeof line, "%-10s %3d  %-10s %-16s %-21s %s\n", r.pulldown.c_str(), r.row,
                  r.label.c_str(), r.routine.c_str(), timing.c_str(), length_text(r.length_ms).c_str());
    out += line;
  }
  return out;
}

std::string json(const std::vector<Row>& rows) {
  std::string out = "[\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    std::string timing;
    for (const char* k : r.timing) {
      if (!timing.empty()) timing += ", ";
      timing += json_string(k);
    }
    out += "  {\"pulldown\": " + json_string(r.pulldown) + ", \"row\": " + std::to_string(r.row) +
           ", \"label\": " + json_string(r.label) + ", \"name\": " + json_string(r.name) +
           ", \"routine\": " + (r.routine == "none" ? "null" : json_string(r.routine)) +
           ", \"plays\": " + (r.plays ? "true" : "false") + ", \"timing\": [" + timing +
           "], \"known_ms\": " + (r.known_ms ? std::to_string(*r.known_ms) : "null") +
           ", \"length_ms\": " + (r.length_ms ? length_text(r.length_ms) : "null") + "}" +
           (i + 1 < rows.size() ? ",\n" : "\n");
  }
  return out + "]\n";
}

int list(bool as_json, const pc::CpuPreset& cpu) {
  const std::vector<Row> all = rows(cpu);
  const std::string text = as_json ? json(all) : table(all);
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

void add_list(CLI::App& cli, Command& chosen, GlobalOptions& globals) {
  auto as_json = std::make_shared<bool>(false);
  CLI::App* cmd = cli.add_subcommand(
      "list", "List every item of every pull-down: pull-down, row, label, routine, what times it, length");
  cmd->add_flag("--json", *as_json, "The same as a JSON array, one object per item");
  globals.add_to(*cmd, kRunsMachine);
  cmd->callback([&chosen, &globals, as_json] {
    chosen = [&globals, as_json] { return list(*as_json, *globals.values().cpu); };
  });
}

}  // namespace cli
