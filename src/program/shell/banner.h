// SPDX-License-Identifier: GPL-3.0-or-later
// The main screen's logo: the demo's name in large letters and the subtitle.
#pragma once
#include <string>

namespace shell {

inline constexpr int kBannerLines = 14;
inline constexpr int kBannerWidth = 64;

// The logo window's text in code page 437: 14 lines of 64 characters joined by line feeds,
// none after the last. Lines 0 to 11 draw the name in large letters, line 12 is blank and
// line 13 holds the subtitle.
const std::string& banner();

}  // namespace shell
