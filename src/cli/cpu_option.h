#pragma once
#include <string>

#include "pc/cpu_preset.h"

namespace CLI {
class App;
}

namespace cli {

// Adds --cpu PRESET to a command, accepting only the names of pc::cpu_presets().
void add_cpu_option(CLI::App& command, std::string& name);
// The preset named (the default one for an empty name).
const pc::CpuPreset& cpu_named(const std::string& name);

}  // namespace cli
