// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard hardware and the BIOS type-ahead buffer behind it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

namespace pc {

// The keyboard side of the PC: key presses wait in the keyboard hardware until the keyboard
// interrupt moves them into the BIOS type-ahead buffer, from which the read-key service takes
// them. Codes are BIOS key codes: scan code in the high byte, character in the low byte.
class Keyboard {
 public:
  static constexpr std::size_t kHardwareKeys = 16;  // presses kept while interrupts are masked
  static constexpr std::size_t kBufferKeys = 15;    // the BIOS buffer's 16 slots hold 15 keys

  // A key press reaches the keyboard hardware; false if it had no room and the press is lost.
  bool press(std::uint16_t code);
  // The keyboard interrupt: moves waiting presses into the BIOS buffer; those that find it
  // full are lost, as the BIOS drops them. Returns how many presses it handled.
  std::size_t interrupt();

  bool hardware_pending() const { return !hardware_.empty(); }
  bool has_key() const { return !buffer_.empty(); }
  std::size_t buffered() const { return buffer_.size(); }
  std::uint16_t pop();
  std::uint64_t lost() const { return lost_; }

 private:
  std::deque<std::uint16_t> hardware_;
  std::deque<std::uint16_t> buffer_;
  std::uint64_t lost_ = 0;
};

}  // namespace pc
