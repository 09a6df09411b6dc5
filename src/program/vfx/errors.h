// SPDX-License-Identifier: GPL-3.0-or-later
// What goes wrong with an effect file: where in the file, and why, in one line.
#pragma once
#include <stdexcept>
#include <string>

namespace vfx {

// A place in an effect file: line and column from 1, columns counted in characters.
struct Position {
  int line = 1;
  int column = 1;
};

// A fault of an effect file, at the place it is found. The message is one line of printable
// ASCII that does not name the file; the caller puts "FILE:LINE:COLUMN: " before it.
class Error : public std::runtime_error {
 public:
  Error(Position at, const std::string& message) : std::runtime_error(message), at_(at) {}
  Position at() const { return at_; }

 private:
  Position at_;
};

// Found while reading the file, before anything runs.
class SyntaxError : public Error {
 public:
  using Error::Error;
};

// Found while the effect runs: a division by zero, a value out of a statement's range, or a
// bound of the run passed.
class RunError : public Error {
 public:
  using Error::Error;
};

}  // namespace vfx
