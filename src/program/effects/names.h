// SPDX-License-Identifier: GPL-3.0-or-later
// What the items are called outside the menus, and finding one by name.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "program/effects/catalogue.h"
#include "program/effects/names.h"

// What the items are called outside the menus. A name is a routine name with or without
// fx_ ("swanson", "fx_swanson") or a label ("SwansoN"); case and surrounding blanks are
// ignored, blanks inside are not.
namespace effects {

// The item `name` names; nullptr if none.
const Item* find_item(std::string_view name);

// The names of up to five items close to `name` (a prefix of theirs, or a few letters off),
// closest first, for a message about a name that names none.
std::vector<std::string> close_names(std::string_view name);

// The name an item is shown by: its routine without fx_, else its label in lower case.
std::string effect_name(const Item& item);

// The label as the menu shows it, without the blanks around it.
std::string label_text(const Item& item);

}  // namespace effects
