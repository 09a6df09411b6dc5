#pragma once
#include <string>
#include <vector>

#include "program/effects/catalogue.h"

namespace cli {

// Resolves command-line names to items that play something; on the first that does not,
// prints one line on stderr and returns false.
bool resolve_playable(const std::vector<std::string>& names, std::vector<const effects::Item*>& items);

}  // namespace cli
