#pragma once
#include <span>

#include "effects/catalogue.h"

namespace effects {

std::span<const Item> infinity_items();

}  // namespace effects
