// SPDX-License-Identifier: GPL-3.0-or-later
// The MD5 digest of a stream of bytes, as FLAC's STREAMINFO carries the samples' (nettle).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace desktop {

class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  void add(std::span<const std::byte> bytes);
  // The digest of everything added; the digest starts anew after it.
  std::array<std::uint8_t, 16> digest();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace desktop
