// SPDX-License-Identifier: GPL-3.0-or-later
// The AsseMbler pull-down: its item table and effect routines.
#pragma once
#include <span>

#include "program/effects/catalogue.h"

// The AsseMbler pull-down: effects that load raw divisors, switch the gate themselves and time
// each step with processor count-downs ("Ringing" with clock ticks), most with interrupts
// masked, so that their speed follows the processor's.
namespace effects {

std::span<const Item> assembler_items();

void fx_arcade1();
void fx_bees();
void fx_deadbird();
void fx_downup();
void fx_echos();
void fx_fart();
void fx_fire();
void fx_high();
void fx_motors();
void fx_pulse();
void fx_ringing();
void fx_siren();
void fx_wars();
void fx_bomb();
void fx_arcade2();
void fx_bloop();
void fx_beep3();

}  // namespace effects
