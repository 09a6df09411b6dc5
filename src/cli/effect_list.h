// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "program/effects/catalogue.h"

namespace cli {

// The Voodoo pull-down's last item, which belongs to the shell: it leaves the demo.
struct QuitItem {
  static constexpr int kRow = 10;
  static constexpr std::string_view kLabel = "QUIT!";
  static constexpr std::string_view kRoutine = "farewell_screen";
};

// Resolves command-line names to items that play something; on the first that does not,
// prints one line on stderr and returns false. Every name `list` shows is known: those of
// items that play nothing, QUIT! among them, are refused as such.
bool resolve_playable(const std::vector<std::string>& names, std::vector<const effects::Item*>& items);

}  // namespace cli
