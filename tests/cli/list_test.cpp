// SPDX-License-Identifier: GPL-3.0-or-later
// vornaby list --json against the catalogue and against what trace measures; the global
// option --cpu the same before and after the subcommand.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "pc/cpu_preset.h"
#include "program/effects/catalogue.h"
#include "program/effects/names.h"
#include "session/traced.h"
#include "support/vornaby_binary.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using testing_support::vornaby_binary;

// Standard output of a run that must succeed.
std::string output(const std::string& args) {
  std::string out;
  std::FILE* p = popen((vornaby_binary() + " " + args + " </dev/null").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int rc = pclose(p);
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << args;
  return out;
}

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> timing(const json& item) {
  return item.at("timing").get<std::vector<std::string>>();
}

TEST(List, JsonHasEveryItemOfTheCatalogueInMenuOrder) {
  const json list = json::parse(output("list --json"));
  ASSERT_TRUE(list.is_array());
  std::size_t at = 0;
  for (const effects::Pulldown& p : effects::catalogue()) {
    for (const effects::Item& item : p.items) {
      ASSERT_LT(at, list.size());
      const json& row = list[at++];
      SCOPED_TRACE(row.dump());
      EXPECT_EQ(row.at("pulldown"), p.title);
      EXPECT_EQ(row.at("row"), item.row);
      EXPECT_EQ(row.at("label"), effects::label_text(item));
      EXPECT_EQ(effects::find_item(row.at("name").get<std::string>()), &item) << "the name finds the item";
      EXPECT_EQ(row.at("plays"), item.routine != nullptr);
      if (item.routine) {
        EXPECT_EQ(row.at("routine"), item.routine_name);
        EXPECT_TRUE(row.at("length_ms").is_number());
      } else {
        EXPECT_TRUE(row.at("routine").is_null());
        EXPECT_TRUE(row.at("length_ms").is_null());
        EXPECT_TRUE(timing(row).empty());
      }
      if (item.nominal_ms)
        EXPECT_EQ(row.at("known_ms"), item.nominal_ms);
      else
        EXPECT_TRUE(row.at("known_ms").is_null());
    }
    if (&p == &effects::catalogue().front()) {
      const json& quit = list.at(at++);
      EXPECT_EQ(quit.at("label"), "QUIT!");
      EXPECT_EQ(quit.at("routine"), "farewell_screen");
      EXPECT_EQ(quit.at("plays"), false);
    }
  }
  EXPECT_EQ(at, list.size());
}

// What times each item, from what its routine does: the tone effects of the first six
// pull-downs and BOmb's whistle wait on the timer (a few with waits of no length, four with
// nothing else); the AsseMbler effects count down on the processor, but Ringing, which counts
// clock ticks, and Beep3, which rings the console's bell.
TEST(List, SaysWhatTimesEachItem) {
  const json list = json::parse(output("list --json"));
  std::map<std::string, std::vector<std::string>> by_label;
  for (const json& row : list) by_label[row.at("label")] = timing(row);
  using V = std::vector<std::string>;
  EXPECT_EQ(by_label["SwansoN"], V{"timer"});
  EXPECT_EQ(by_label["Direct"], (V{"timer", "zero-waits"}));
  for (const char* label : {"TendeR", "Temper", "Illume", "Formats"})
    EXPECT_EQ(by_label[label], V{"zero-waits"});
  EXPECT_EQ(by_label["BOmb"], (V{"timer", "processor"}));
  EXPECT_EQ(by_label["Ringing"], V{"clock-ticks"});
  EXPECT_EQ(by_label["Beep3"], V{"bell"});
  EXPECT_EQ(by_label["Flicker"], V{}) << "its routine does nothing";
  for (const json& row : list) {
    if (!row.at("plays") || row.at("label") == "Flicker") continue;
    const V kinds = timing(row);
    SCOPED_TRACE(row.dump());
    if (row.at("pulldown") != "AsseMbler") {
      EXPECT_TRUE(kinds == V{"timer"} || kinds == V{"zero-waits"} || kinds == (V{"timer", "zero-waits"}));
    } else if (row.at("label") != "BOmb" && row.at("label") != "Ringing" && row.at("label") != "Beep3") {
      EXPECT_EQ(kinds, V{"processor"});
    }
  }
}

// The lengths are what a full trace of the routine measures, on a slow and a fast preset.
TEST(List, LengthsAreWhatTraceMeasures) {
  for (const char* cpu : {"386sx-16", "pentium-100"}) {
    const json list = json::parse(output(std::string("list --json --cpu ") + cpu));
    for (const json& row : list) {
      if (!row.at("plays")) continue;
      const effects::Item* item = effects::find_item(row.at("routine").get<std::string>());
      ASSERT_NE(item, nullptr);
      const double traced = pc::to_ms(session::summarize_routine(item->routine, *pc::find_cpu(cpu)).duration);
      EXPECT_NEAR(row.at("length_ms").get<double>(), traced, 0.0005) << cpu << " " << row.at("label");
    }
  }
}

// --cpu before the subcommand is --cpu after it, byte for byte, and not the default.
TEST(GlobalOptions, CpuBeforeTheSubcommandIsCpuAfterIt) {
  const fs::path dir = fs::temp_directory_path() / ("vornaby-cli-global-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string slow = "--cpu 386sx-16";
  for (const char* command : {"trace arcade1", "list --json", "trace tender --full"}) {
    SCOPED_TRACE(command);
    const std::string before = output(slow + " " + command);
    EXPECT_EQ(before, output(std::string(command) + " " + slow));
    EXPECT_NE(before, output(command));
  }
  struct Written {
    const char* command;
    const char* file;
  };
  for (const Written& w :
       {Written{"render fart -o", "fart.wav"}, Written{"spectrogram fart -o", "fart.png"},
        Written{"headless --keys 'm Enter Esc Esc' --screen /dev/null --audio", "run.wav"}}) {
    SCOPED_TRACE(w.command);
    const fs::path file = dir / w.file;
    output(slow + " " + w.command + " " + file.string());
    const std::string before = file_bytes(file);
    output(std::string(w.command) + " " + file.string() + " " + slow);
    EXPECT_EQ(before, file_bytes(file));
    output(std::string(w.command) + " " + file.string());
    EXPECT_NE(before, file_bytes(file));
  }
  fs::remove_all(dir);
}

}  // namespace
