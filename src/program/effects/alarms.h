// SPDX-License-Identifier: GPL-3.0-or-later
// The Alarms pull-down: its item table and effect routines.
#pragma once
#include <span>

#include "program/effects/catalogue.h"

namespace effects {

std::span<const Item> alarms_items();

void fx_cautious();
void fx_direct();
void fx_ditto();
void fx_glimmer();
void fx_illume();
void fx_update();
void fx_visual();
void fx_compress();
void fx_karate();
void fx_fooling();

}  // namespace effects
