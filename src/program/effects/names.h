// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <string_view>

#include "program/effects/catalogue.h"
#include "program/effects/names.h"

// What the items are called outside the menus. A name is a routine name with or without
// fx_ ("swanson", "fx_swanson") or a label ("SwansoN"); case and surrounding blanks are
// ignored, blanks inside are not.
namespace effects {

// The item `name` names; nullptr if none.
const Item* find_item(std::string_view name);

// The item `name` names, or nullptr with `error` set to one line naming close matches.
const Item* resolve_effect(std::string_view name, std::string& error);

// The name an item is shown by: its routine without fx_, else its label in lower case.
std::string effect_name(const Item& item);

// The label as the menu shows it, without the blanks around it.
std::string label_text(const Item& item);

}  // namespace effects
