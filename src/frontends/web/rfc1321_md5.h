// SPDX-License-Identifier: GPL-3.0-or-later
// The MD5 digest (RFC 1321) that a FLAC file's STREAMINFO carries of its samples, for the
// page's FLAC downloads, which have no system library to ask.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace web {

std::array<std::uint8_t, 16> md5(std::span<const std::byte> bytes);

}  // namespace web
