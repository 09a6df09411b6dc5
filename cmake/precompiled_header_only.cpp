// SPDX-License-Identifier: GPL-3.0-or-later
// The one source of the targets that exist only to precompile a header (vornaby_cli_pch in
// src/CMakeLists.txt, vornaby_gtest_pch_GROUP in tests/CMakeLists.txt): a target needs one.
