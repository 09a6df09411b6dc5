#pragma once
#include <string>
#include <vector>

#include "effects/catalogue.h"

namespace app {

// Resolves command-line names to items that play something; on the first that does not,
// prints one line on stderr and returns false.
bool resolve_playable(const std::vector<std::string>& names, std::vector<const effects::Item*>& items);

}  // namespace app
