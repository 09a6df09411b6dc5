// SPDX-License-Identifier: GPL-3.0-or-later
// User input quoted safely in messages.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace session {

// User input (a name, a path) as a message quotes it: control characters, C1 controls and
// bytes that are not UTF-8 become \xNN, so that a name holding an escape sequence cannot
// drive the terminal the message goes to; past `max_bytes` it is cut and ends in "...".
std::string printable(std::string_view text, std::size_t max_bytes = 200);

// The same between double quotes: "name".
std::string quoted(std::string_view text);

}  // namespace session
