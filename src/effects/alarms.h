#pragma once
#include <span>

#include "effects/catalogue.h"

namespace effects {

std::span<const Item> alarms_items();

}  // namespace effects
