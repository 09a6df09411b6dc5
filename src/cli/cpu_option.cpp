#include "cli/cpu_option.h"

#include <CLI/CLI.hpp>
#include <vector>

namespace cli {

void add_cpu_option(CLI::App& command, std::string& name) {
  std::vector<std::string> names;
  std::string help = "Emulated processor:";
  for (const pc::CpuPreset& p : pc::cpu_presets()) {
    names.emplace_back(p.name);
    help += " " + std::string(p.name) + (&p == &pc::default_cpu() ? " (default)" : "");
  }
  command.add_option("--cpu", name, help)->check(CLI::IsMember(names))->option_text("PRESET");
}

const pc::CpuPreset& cpu_named(const std::string& name) {
  const pc::CpuPreset* p = name.empty() ? nullptr : pc::find_cpu(name);
  return p ? *p : pc::default_cpu();
}

}  // namespace cli
