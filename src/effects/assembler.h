#pragma once
#include <span>

#include "effects/catalogue.h"

namespace effects {

std::span<const Item> assembler_items();

}  // namespace effects
