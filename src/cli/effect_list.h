// SPDX-License-Identifier: GPL-3.0-or-later
// Effect names on the command line resolved to items that play.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "program/effects/catalogue.h"
#include "program/shell/shell.h"

namespace cli {

using shell::QuitItem;

// Resolves command-line names to items that play something; on the first that does not,
// prints one line on stderr and returns false. Every name `list` shows is known: those of
// items that play nothing, QUIT! among them, are refused as such.
bool resolve_playable(const std::vector<std::string>& names, std::vector<const effects::Item*>& items);

}  // namespace cli
