// SPDX-License-Identifier: GPL-3.0-or-later
// The Wild pull-down: its item table and effect routines.
#pragma once
#include <span>

#include "program/effects/catalogue.h"

namespace effects {

std::span<const Item> wild_items();

void fx_ontimes();
void fx_error();
void fx_vapor();
void fx_blink();
void fx_sharkys();
void fx_magical();
void fx_force();
void fx_flanker();
void fx_style();

}  // namespace effects
