// SPDX-License-Identifier: GPL-3.0-or-later
// The path of the vornaby program that the end-to-end tests run.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

namespace testing_support {

// CTest names the program in VORNABY_BINARY; run by hand, a test takes the one built beside it.
inline std::string vornaby_binary() {
  if (const char* b = std::getenv("VORNABY_BINARY")) return b;
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vornaby").string();
}

}  // namespace testing_support
