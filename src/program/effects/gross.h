// SPDX-License-Identifier: GPL-3.0-or-later
// The Gross! pull-down: its item table and effect routines.
#pragma once
#include <span>

#include "program/effects/catalogue.h"

namespace effects {

std::span<const Item> gross_items();

void fx_distress();
void fx_expanse();
void fx_stronger();
void fx_clatter2();
void fx_photons();
void fx_harddisk();
void fx_temper();

}  // namespace effects
