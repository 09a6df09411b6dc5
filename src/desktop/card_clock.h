// SPDX-License-Identifier: GPL-3.0-or-later
// What pacing needs of a sound card, real or simulated.
#pragma once
#include <cstddef>
#include <cstdint>

namespace desktop {

// What pacing needs of a sound card: how much it takes at a time, how much it has taken, how
// often it found too little, and a wait that ends when it has taken enough. DeviceSink is the
// real one; tests put in a card on a simulated clock.
class CardClock {
 public:
  virtual ~CardClock() = default;
  // Samples the card takes per callback.
  virtual std::size_t period() const = 0;
  virtual std::uint64_t played() const = 0;
  virtual std::uint64_t underruns() const = 0;
  // Returns once the card has taken `samples` in all (or can take no more).
  virtual void wait_until_played(std::uint64_t samples) const = 0;
};

}  // namespace desktop
