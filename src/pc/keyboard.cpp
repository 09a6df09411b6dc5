// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard hardware and the BIOS type-ahead buffer.
#include "pc/keyboard.h"

namespace pc {

bool Keyboard::press(std::uint16_t code) {
  if (hardware_.size() >= kHardwareKeys) {
    ++lost_;
    return false;
  }
  hardware_.push_back(code);
  return true;
}

std::size_t Keyboard::interrupt() {
  const std::size_t handled = hardware_.size();
  for (std::uint16_t code : hardware_) {
    if (buffer_.size() < kBufferKeys)
      buffer_.push_back(code);
    else
      ++lost_;
  }
  hardware_.clear();
  return handled;
}

std::uint16_t Keyboard::pop() {
  const std::uint16_t code = buffer_.front();
  buffer_.pop_front();
  return code;
}

}  // namespace pc
