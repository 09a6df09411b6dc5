// SPDX-License-Identifier: GPL-3.0-or-later
// The program's standard output on the console device or kept for a file.
#include "pc/console.h"

#include <unistd.h>

#include <cerrno>

#include "pc/bios_video.h"

namespace pc {

void Console::write(Machine& m, std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (redirected()) {
      if (c == '\n' && !started_) continue;
      started_ = true;
      buffer_ += c;
    } else {
      if (c == '\n') bios_teletype(m, '\r');
      bios_teletype(m, byte);
      if (copy_fd_ >= 0 && c != '\a') buffer_ += c;
    }
  }
}

bool Console::flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(redirected() ? fd_ : copy_fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      buffer_.erase(0, done);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return true;
}

}  // namespace pc
