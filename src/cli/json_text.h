// SPDX-License-Identifier: GPL-3.0-or-later
// Text as a JSON string, for the commands that print JSON.
#pragma once
#include <string>
#include <string_view>

namespace cli {

// `text` in double quotes, with quotes, backslashes and control characters escaped; other
// bytes as they are.
std::string json_string(std::string_view text);

}  // namespace cli
