// SPDX-License-Identifier: GPL-3.0-or-later
// The program's standard output: the console device on the screen, or a file or pipe.
#pragma once
#include <string>
#include <string_view>

namespace pc {

class Machine;

// The program's standard output. On the console device every byte goes at once through the
// BIOS teletype onto the screen, each line feed after a carriage return (the bell rings the
// speaker). Redirected to a file or a pipe, the bytes are kept and written when the program
// exits, as text is kept here: lines end in a line feed alone, and the text starts with its
// first line, without the line feeds that move the screen's cursor off what was there.
class Console {
 public:
  // The console device.
  Console() = default;
  // Redirected to the open file descriptor `fd`, which the caller keeps.
  explicit Console(int fd) : fd_(fd) {}
  // The console device, and a copy of the text for `fd`, written at flush: for a screen
  // that goes away when the program ends. The bell, which rang the speaker, is left out of it.
  static Console device_with_copy(int fd) {
    Console c;
    c.copy_fd_ = fd;
    return c;
  }

  void write(Machine& m, std::string_view text);
  // Writes what is kept to the file; false when the file refused it.
  bool flush();

  bool redirected() const { return fd_ >= 0; }
  const std::string& pending() const { return buffer_; }
  // The errno of the write that failed, 0 when none did.
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int copy_fd_ = -1;
  std::string buffer_;
  int error_ = 0;
  bool started_ = false;  // a byte other than a line feed was kept
};

}  // namespace pc
