// SPDX-License-Identifier: GPL-3.0-or-later
// The global options, which apply wherever they stand on the command line.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "dsp/speaker_model.h"
#include "pc/cpu_preset.h"

namespace CLI {
class App;
}  // namespace CLI

namespace cli {

// What a command does, which decides the global options that apply to it.
enum Uses : unsigned {
  kUsesNothing = 0,
  kRunsMachine = 1,  // runs the emulated PC
  kMakesSound = 2,   // makes sound, to the card or to a file
};

// The values of the global options, their defaults until given.
struct GlobalValues {
  const pc::CpuPreset* cpu = &pc::default_cpu();
  dsp::SpeakerModel speaker = dsp::SpeakerModel::cone;  // or what VORNABY_SPEAKER names
  double volume_db = 0;
};

// The options that mean the same wherever they stand: before the subcommand (right after
// `vornaby`) or among the subcommand's own. Each is given at most once in all: given twice,
// or to a command it does not apply to, is an error. A new one is a row of the table in
// global_options.cpp and a field of GlobalValues.
class GlobalOptions {
 public:
  // Adds every global option to the top level of the command line.
  explicit GlobalOptions(CLI::App& top);
  GlobalOptions(const GlobalOptions&) = delete;
  GlobalOptions& operator=(const GlobalOptions&) = delete;

  // Whether `name` ("--cpu") is one of them.
  static bool is_global(const std::string& name);

  // Adds to `command` the global options that apply to what it does (a sum of Uses).
  void add_to(CLI::App& command, unsigned uses);

  // After parsing, for the chosen subcommand (nullptr: the top level's own command, called
  // `top_name`, which does `top_uses`): takes each option from wherever it was given, or
  // returns false with `error` set to one line.
  bool resolve(const CLI::App* command, const std::string& top_name, unsigned top_uses, std::string& error);

  // Valid after resolve().
  const GlobalValues& values() const { return values_; }
  // The loudspeaker stage the values ask for.
  dsp::SpeakerStage speaker_stage() const { return dsp::SpeakerStage(values_.speaker, values_.volume_db); }
  // After a run with sound: one line on stderr when the volume made `clipped` samples reach
  // full scale.
  void report_clipping(std::uint64_t clipped) const;

 private:
  struct Given {
    const CLI::App* command;
    unsigned uses;
    std::vector<std::vector<std::string>> values;  // per option, as given there
  };
  std::deque<Given> given_;  // given_[0] is the top level; the parser holds references into it
  GlobalValues values_;
};

}  // namespace cli
