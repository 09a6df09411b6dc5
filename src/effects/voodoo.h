#pragma once
#include <span>

#include "effects/catalogue.h"

namespace effects {

std::span<const Item> voodoo_items();

}  // namespace effects
