// SPDX-License-Identifier: GPL-3.0-or-later
// What the live loop paces a run by: the sound card, when there is one.
#pragma once
#include <string>

#include "pc/machine.h"

namespace desktop {

// The sound of a live run as the live loop sees it. LiveAudio is the real one; tests put in
// a card of their own.
class LiveSound {
 public:
  virtual ~LiveSound() = default;
  // At every sync, after the session wrote the samples: holds the run to what the card plays.
  // False when there is no card to hold it to (none, or it went away): the loop paces the
  // run by the host clock instead.
  virtual bool pace(pc::Machine& machine) = 0;
  // While the program waits for a key: true when the sound is at rest (every sample to come
  // silent until the program moves the speaker), and the card now plays silence on its own,
  // so that the program thread may sleep for longer than a period.
  virtual bool rest() = 0;
  // After a sleep at rest: the virtual time to make up for the run to reach what the card
  // takes next, so that a key handed over then sounds in the card's next period.
  virtual pc::VTime behind() const = 0;
  // The program goes on after a rest: the card plays its samples again.
  virtual void wake() = 0;
  // Why the run is silent, for the user while it runs; empty while the card plays it.
  virtual const std::string& live_notice() const = 0;
};

}  // namespace desktop
