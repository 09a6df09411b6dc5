// SPDX-License-Identifier: GPL-3.0-or-later
// docs/timing.md and the README against the code and the program: their cost tables are the
// code's own, their lengths what `vornaby list --json` gives on each preset.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pc/cpu_preset.h"
#include "pc/instruction_clocks.h"

namespace {

namespace fs = std::filesystem;
namespace ic = pc::instruction_clocks;

std::string binary() {
  if (const char* b = std::getenv("VORNABY_BINARY")) return b;
  return (fs::read_symlink("/proc/self/exe").parent_path() / "vornaby").string();
}

fs::path source_dir() {
  if (const char* s = std::getenv("VORNABY_SOURCE_DIR")) return s;
  return fs::path(VORNABY_TEST_DATA).parent_path().parent_path();
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string list_json(const std::string& cpu) {
  std::string out;
  std::FILE* p = popen((binary() + " list --json --cpu " + cpu + " 2>/dev/null </dev/null").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int rc = pclose(p);
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << "list --json --cpu " << cpu << " ended with " << rc;
  return out;
}

// What list says of an item: its length and what times it, joined with '+'.
struct Listed {
  long length_ms;
  std::string timing;
};

// One object a line: {"pulldown": ..., "label": "SwansoN", ..., "timing": ["timer"], ...,
// "length_ms": 961.208}.
std::map<std::string, Listed> listed(const std::string& cpu) {
  std::map<std::string, Listed> items;
  std::istringstream in(list_json(cpu));
  for (std::string line; std::getline(in, line);) {
    const auto label = line.find("\"label\": \"");
    const auto timing = line.find("\"timing\": [");
    const auto length = line.find("\"length_ms\": ");
    if (label == std::string::npos || timing == std::string::npos || length == std::string::npos) continue;
    const auto label_start = label + 10;
    std::string joined;
    const auto timing_end = line.find(']', timing);
    for (auto q = line.find('"', timing + 11); q < timing_end; q = line.find('"', q + 1)) {
      const auto close = line.find('"', q + 1);
      if (!joined.empty()) joined += '+';
      joined += line.substr(q + 1, close - q - 1);
      q = close;
    }
    items[line.substr(label_start, line.find('"', label_start) - label_start)] = {
        std::lround(std::strtod(line.c_str() + length + 13, nullptr)), joined};
  }
  return items;
}

// A Markdown table: its header's cells and its rows', trimmed, code spans unquoted.
struct Table {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};

std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> result;
  std::istringstream in(line.substr(1));
  for (std::string cell; std::getline(in, cell, '|');) {
    std::string plain;
    for (const char c : cell)
      if (c != '`') plain += c;
    plain.erase(0, plain.find_first_not_of(' '));
    plain.erase(plain.find_last_not_of(' ') + 1);
    result.push_back(plain);
  }
  return result;
}

std::vector<Table> tables(const std::string& text) {
  std::vector<Table> found;
  std::istringstream in(text);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("|")) {
      inside = false;
      continue;
    }
    if (!inside) {
      found.push_back({cells(line), {}});
      inside = true;
    } else if (!line.starts_with("| ---")) {
      found.back().rows.push_back(cells(line));
    }
  }
  return found;
}

const pc::CpuPreset* preset_of(const std::string& column) {
  return pc::find_cpu(column.substr(0, column.find(' ')));
}

TEST(TimingDocs, LengthTablesGiveWhatListGives) {
  std::map<std::string, std::map<std::string, Listed>> lists;
  for (const pc::CpuPreset& cpu : pc::cpu_presets())
    lists[std::string(cpu.name)] = listed(std::string(cpu.name));
  for (const char* doc : {"README.md", "docs/timing.md"}) {
    SCOPED_TRACE(doc);
    int rows = 0;
    for (const Table& t : tables(file_text(source_dir() / doc))) {
      if (t.header.size() != 6 || t.header[0] != "effect" || t.header[1] != "timed by") continue;
      for (const auto& row : t.rows) {
        ASSERT_EQ(row.size(), t.header.size());
        const std::string label = row[0].substr(0, row[0].find(" ("));
        for (std::size_t column = 2; column < row.size(); ++column) {
          const pc::CpuPreset* cpu = preset_of(t.header[column]);
          ASSERT_NE(cpu, nullptr) << t.header[column];
          const auto& list = lists[std::string(cpu->name)];
          ASSERT_TRUE(list.count(label)) << label;
          EXPECT_EQ(row[column], std::to_string(list.at(label).length_ms)) << label << " on " << cpu->name;
          EXPECT_EQ(row[1], list.at(label).timing) << label;
        }
        ++rows;
      }
    }
    EXPECT_GT(rows, 5) << "no table of lengths";
  }
}

TEST(TimingDocs, CostTablesAreTheCodes) {
  std::set<std::string> ops_shown, sequences_shown;
  int presets_shown = 0;
  for (const Table& t : tables(file_text(source_dir() / "docs" / "timing.md"))) {
    if (t.header[0] == "instruction") {
      for (const auto& row : t.rows) {
        const auto op = std::find_if(ic::ops().begin(), ic::ops().end(),
                                     [&](const ic::OpClocks& o) { return o.name == row[0]; });
        ASSERT_NE(op, ic::ops().end()) << row[0];
        EXPECT_EQ(row[2], std::to_string(op->i386)) << row[0];
        EXPECT_EQ(row[3], std::to_string(op->i486)) << row[0];
        EXPECT_EQ(row[4], std::to_string(op->pentium)) << row[0];
        EXPECT_EQ(row[5], std::to_string(op->memory_cycles)) << row[0];
        ops_shown.insert(row[0]);
      }
    } else if (t.header[0] == "sequence") {
      for (const auto& row : t.rows) {
        for (std::size_t column = 2; column < row.size(); ++column) {
          const pc::CpuPreset& cpu = *preset_of(t.header[column]);
          std::uint32_t clocks = 0;
          if (row[0] == "count_down_pass") {
            clocks = cpu.count_down_pass_clocks();
          } else if (row[0] == "count_down_last") {
            clocks = cpu.count_down_last_clocks();
          } else {
            int w = 0;
            while (w < pc::kWorkKinds && ic::work_name(static_cast<pc::Work>(w)) != row[0]) ++w;
            ASSERT_LT(w, pc::kWorkKinds) << row[0];
            clocks = cpu.work_clocks(static_cast<pc::Work>(w));
          }
          EXPECT_EQ(row[column], std::to_string(clocks)) << row[0] << " on " << cpu.name;
        }
        sequences_shown.insert(row[0]);
      }
    } else if (t.header[0] == "preset" && t.header[1] == "IN (ns)") {
      for (const auto& row : t.rows) {
        const pc::CpuPreset& cpu = *pc::find_cpu(row[0]);
        EXPECT_EQ(row[1], std::to_string(std::lround(pc::to_ms(cpu.port_in()) * 1e6))) << row[0];
        EXPECT_EQ(row[2], std::to_string(std::lround(pc::to_ms(cpu.port_out()) * 1e6))) << row[0];
        ++presets_shown;
      }
    }
  }
  EXPECT_EQ(ops_shown.size(), ic::ops().size()) << "an instruction of the code is missing";
  EXPECT_EQ(sequences_shown.size(), static_cast<std::size_t>(pc::kWorkKinds) + 2) << "a sequence is missing";
  EXPECT_EQ(presets_shown, static_cast<int>(pc::cpu_presets().size()));
}

}  // namespace
