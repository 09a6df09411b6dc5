// SPDX-License-Identifier: GPL-3.0-or-later
// The Voodoo pull-down: its item table and effect routines (QUIT! is the shell's).
#pragma once
#include <span>

#include "program/effects/catalogue.h"

namespace effects {

std::span<const Item> voodoo_items();

void fx_swanson();
void fx_shirk();
void fx_chase();  // also the routine of the AbysS item "Thrill"
void fx_clatter();
void fx_formats();
void fx_demon();

}  // namespace effects
