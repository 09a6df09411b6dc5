// SPDX-License-Identifier: GPL-3.0-or-later
// The AbysS pull-down: its item table and effect routines.
#pragma once
#include <span>

#include "program/effects/catalogue.h"

namespace effects {

std::span<const Item> abyss_items();

// "Thrill" plays the same sequence as the Voodoo item "CHase": its item carries fx_chase.
void fx_affect();
void fx_awaken();
void fx_expire();
void fx_tingle();
void fx_fervor();
void fx_settle();
void fx_tender();
void fx_bulges();

}  // namespace effects
