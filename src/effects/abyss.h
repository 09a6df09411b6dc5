#pragma once
#include <span>

#include "effects/catalogue.h"

namespace effects {

std::span<const Item> abyss_items();

}  // namespace effects
