#pragma once
#include <span>

#include "effects/catalogue.h"

namespace effects {

std::span<const Item> gross_items();

}  // namespace effects
