// SPDX-License-Identifier: GPL-3.0-or-later
// The global options table, and where each may stand and to which commands it applies.
#include "cli/global_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "cli/parse_errors.h"
#include "session/printable.h"

namespace cli {

namespace {

// "386sx-16, 486dx-33, 486dx2-66 (default) and pentium-100"
std::string preset_names() {
  std::string names;
  const auto presets = pc::cpu_presets();
  for (std::size_t i = 0; i < presets.size(); ++i) {
    names += i == 0 ? "" : i + 1 == presets.size() ? " and " : ", ";
    names += std::string(presets[i].name) + (&presets[i] == &pc::default_cpu() ? " (default)" : "");
  }
  return names;
}

std::string cpu_help() {
  std::string help = "Emulated processor:";
  for (const pc::CpuPreset& p : pc::cpu_presets())
    help += " " + std::string(p.name) + (&p == &pc::default_cpu() ? " (default)" : "");
  return help;
}

// Stores `value`, or returns why it is refused.
std::string take_cpu(GlobalValues& values, const std::string& value) {
  values.cpu = pc::find_cpu(value);
  if (values.cpu) return {};
  values.cpu = &pc::default_cpu();
  return "--cpu " + session::quoted(value) + " is not a preset; the presets are " + preset_names();
}

std::string speaker_help() {
  return "What the sound is heard through: " + dsp::speaker_model_names() +
         " (default cone; VORNABY_SPEAKER sets another)";
}

std::string model_error(const std::string& what, const std::string& value) {
  return what + " " + session::quoted(value) + " is not a speaker model; the models are " +
         dsp::speaker_model_names();
}

std::string take_speaker(GlobalValues& values, const std::string& value) {
  const std::optional<dsp::SpeakerModel> model = dsp::parse_speaker_model(value);
  if (!model) return model_error("--speaker", value);
  values.speaker = *model;
  return {};
}

std::string volume_help() {
  return "Gain in dB on the speaker model's own level, from -60 to +12 (default 0)";
}

std::string take_volume(GlobalValues& values, const std::string& value) {
  double db = 0;
  const char* end = value.data() + value.size();
  const auto [ptr, ec] = std::from_chars(value.data() + (value.starts_with('+') ? 1 : 0), end, db);
  if (value.empty() || ec != std::errc{} || ptr != end || !(db >= dsp::SpeakerStage::kMinVolumeDb) ||
      !(db <= dsp::SpeakerStage::kMaxVolumeDb))
    return "--volume " + session::quoted(value) + " is not a gain from -60 to +12 dB";
  values.volume_db = db;
  return {};
}

struct OptionRow {
  const char* name;
  const char* value_name;
  unsigned uses;  // the commands it applies to
  std::string (*help)();
  std::string (*take)(GlobalValues&, const std::string&);
};

// The global options.
const OptionRow kRows[] = {
    {"--cpu", "PRESET", kRunsMachine, cpu_help, take_cpu},
    {"--speaker", "MODEL", kMakesSound, speaker_help, take_speaker},
    {"--volume", "DB", kMakesSound, volume_help, take_volume},
};

}  // namespace

GlobalOptions::GlobalOptions(CLI::App& top) { add_to(top, ~0u); }

void GlobalOptions::report_clipping(std::uint64_t clipped) const {
  if (clipped == 0) return;
  std::fprintf(stderr, "vornaby: at --volume %+g dB the sound clipped (%llu samples held at full scale)\n",
               values_.volume_db, static_cast<unsigned long long>(clipped));
}

void GlobalOptions::add_to(CLI::App& command, unsigned uses) {
  Given& given = given_.emplace_back(Given{&command, uses, {}});
  given.values.resize(std::size(kRows));
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    if ((kRows[i].uses & uses) == 0) continue;
    // Every occurrence is kept, one value each, so that one given twice can be told.
    command.add_option(kRows[i].name, given.values[i], kRows[i].help())
        ->expected(1)
        ->allow_extra_args(false)
        ->option_text(kRows[i].value_name);
  }
}

bool GlobalOptions::is_global(const std::string& name) {
  return std::ranges::any_of(kRows, [&name](const OptionRow& row) { return name == row.name; });
}

bool GlobalOptions::resolve(const CLI::App* command, const std::string& top_name, unsigned top_uses,
                            std::string& error) {
  const Given* own = nullptr;
  for (const Given& g : given_)
    if (command && g.command == command) own = &g;
  const unsigned uses = own ? own->uses : top_uses;
  bool speaker_given = false;
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    std::vector<std::string> values = given_.front().values[i];
    if (own) values.insert(values.end(), own->values[i].begin(), own->values[i].end());
    if (values.empty()) continue;
    if ((kRows[i].uses & uses) == 0) {
      error = std::string(kRows[i].name) + " does not apply to " +
              (command ? command->get_name() : top_name) + "; " + help_pointer(command);
      return false;
    }
    if (values.size() > 1) {
      error = std::string(kRows[i].name) + " is given twice; " + help_pointer(command);
      return false;
    }
    error = kRows[i].take(values_, values.front());
    if (!error.empty()) return false;
    speaker_given = speaker_given || kRows[i].take == take_speaker;
  }
  // The environment only stands in for --speaker.
  if (const char* env = std::getenv("VORNABY_SPEAKER");
      env && *env && (uses & kMakesSound) && !speaker_given) {
    const std::optional<dsp::SpeakerModel> model = dsp::parse_speaker_model(env);
    if (!model) {
      error = model_error("VORNABY_SPEAKER", env);
      return false;
    }
    values_.speaker = *model;
  }
  return true;
}

}  // namespace cli
