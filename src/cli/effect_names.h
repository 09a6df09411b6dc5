#pragma once
#include <string>
#include <string_view>

#include "program/effects/catalogue.h"

namespace cli {

// The item a command-line NAME means (routine name with or without fx_, or label; case and
// surrounding blanks ignored), or nullptr with `error` set to one line naming close matches.
const effects::Item* resolve_effect(std::string_view name, std::string& error);

// The name the command line shows for an item: its routine without fx_, else its label.
std::string effect_name(const effects::Item& item);

}  // namespace cli
