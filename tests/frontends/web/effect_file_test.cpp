// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/web/effect_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "program/effects/names.h"
#include "program/vfx/parser.h"
#include "session/render.h"

namespace {

std::string demo_effect_file(const std::string& name) {
  std::ifstream in(std::string(VORNABY_TEST_DATA) + "/effects/" + name + ".vfx");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The demo's Shirk and Arcade1 written in the language, rendered as the page's files are, give
// the samples of the routines themselves: the file is run as the command line runs it.
TEST(WebEffectFile, RendersTheSamplesOfTheRoutineAFileCopies) {
  for (const auto& [name, cpu, speaker] : {std::tuple{"shirk", "486dx2-66", dsp::SpeakerModel::cone},
                                           std::tuple{"arcade1", "386sx-16", dsp::SpeakerModel::piezo}}) {
    const web::EffectRender r = web::render_effect_file(demo_effect_file(name), *pc::find_cpu(cpu), speaker);
    ASSERT_FALSE(r.fault) << name << ": " << r.fault->text();
    const std::vector<float> routine =
        session::render_routine(effects::find_item(name)->routine, *pc::find_cpu(cpu), {.speaker = speaker});
    ASSERT_GT(routine.size(), 48'000u) << name;
    EXPECT_EQ(r.samples, routine) << name;
  }
}

// A fault of the text, one its run meets and a bound passed: each at its place, nothing
// rendered; the quick check finds the first kind only.
TEST(WebEffectFile, SaysEachFaultAtItsPlaceAndRendersNothing) {
  struct Case {
    const char* text;
    const char* cpu;
    std::string fault;
    bool found_by_check;
  };
  for (const Case& c : {
           Case{"let f = 100\ntone d\n", "486dx2-66", "2:6: `d` is not declared", true},
           Case{"# ünïcode\nlet a = 0\n\ttone 100 / a\n", "486dx2-66", "3:11: division by zero", false},
           Case{"repeat 65535 {\n  wait 10\n}\n", "386sx-16",
                "2:3: the effect runs past its bound of 10 minutes of virtual time on 386sx-16", false},
       }) {
    const web::EffectRender r =
        web::render_effect_file(c.text, *pc::find_cpu(c.cpu), dsp::SpeakerModel::cone);
    ASSERT_TRUE(r.fault) << c.text;
    EXPECT_EQ(r.fault->text(), c.fault);
    EXPECT_TRUE(r.samples.empty());
    const std::optional<web::EffectFault> checked = web::check_effect_file(c.text);
    EXPECT_EQ(checked.has_value(), c.found_by_check) << c.text;
    if (checked) {
      EXPECT_EQ(checked->text(), c.fault);
    }
  }
}

// A file one byte larger than the language reads is refused whole, with no place.
TEST(WebEffectFile, RefusesAFileLargerThanTheLanguageReads) {
  const std::string comment = "#" + std::string(vfx::kMaxFileBytes - 2, 'x') + "\n";
  EXPECT_FALSE(web::check_effect_file(comment)) << "a file of the largest size is read";
  const std::optional<web::EffectFault> fault = web::check_effect_file(comment + "\n");
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->line, 0);
  EXPECT_EQ(fault->text(), "the file is larger than an effect file may be (1024 KiB)");
}

}  // namespace
