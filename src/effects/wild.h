#pragma once
#include <span>

#include "effects/catalogue.h"

namespace effects {

std::span<const Item> wild_items();

}  // namespace effects
