// SPDX-License-Identifier: GPL-3.0-or-later
// The signed 16-bit arithmetic of the tone-timed effects.
#pragma once
#include <cstdint>

#include "pc/platform.h"
#include "program/tones/tone.h"

// The tone-timed effects compute in signed 16-bit words that wrap around, compare them
// signed, and hand frequencies to the speaker as the unsigned number their bits make.
namespace effects {

using Word = std::int16_t;

// The low 16 bits of `value`, read as a signed word (well defined: conversion is modular).
constexpr Word wrap(int value) { return static_cast<Word>(value); }

inline void tone_on(Word freq) { tones::tone_on(static_cast<std::uint16_t>(freq)); }
inline void tone_pulse(Word freq, std::uint16_t ms, std::int16_t off_flag) {
  tones::tone_pulse(static_cast<std::uint16_t>(freq), ms, off_flag);
}

// The end of a pass of a loop paced by zero-length waits, whose own code is part of what times
// it: the frequency in SI stepped, fx_j counted and compared, the jump back.
//   add si,5 / inc word [_fx_j] / cmp word [_fx_j],LAST / jl body
inline void zero_wait_loop_step() { pc::execute(pc::Work::zero_wait_step); }

}  // namespace effects
