// SPDX-License-Identifier: GPL-3.0-or-later
// Md5 over nettle's md5_ctx.
#include "desktop/nettle_md5.h"

#include <nettle/md5.h>

namespace desktop {

struct Md5::State {
  md5_ctx context;
};

Md5::Md5() : state_(std::make_unique<State>()) { md5_init(&state_->context); }

Md5::~Md5() = default;

void Md5::add(std::span<const std::byte> bytes) {
  md5_update(&state_->context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

std::array<std::uint8_t, 16> Md5::digest() {
  std::array<std::uint8_t, 16> d{};
  md5_digest(&state_->context, d.size(), d.data());
  return d;
}

}  // namespace desktop
