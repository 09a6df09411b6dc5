// SPDX-License-Identifier: GPL-3.0-or-later
// The Infinity pull-down: its item table and effect routines.
#pragma once
#include <span>

#include "program/effects/catalogue.h"

namespace effects {

std::span<const Item> infinity_items();

void fx_delicious();
void fx_maligned();
void fx_space();
void fx_flicker();
void fx_plasma();
void fx_medley();
void fx_beamer();
void fx_joseph();
void fx_yomomma();
void fx_determine();

}  // namespace effects
