// SPDX-License-Identifier: GPL-3.0-or-later
// Lines cut out of blocks of a stream, and the check that a line is text.
#include "pc/text_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pc {

const char* first_control(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  // Eight bytes at a time while none of them is below 0x20 or DEL: the lines of a trace are
  // long runs of digits and letters, a tab or a carriage return the rare byte looked at alone.
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  for (std::uint64_t word = 0; end - p >= 8; p += 8) {
    std::memcpy(&word, p, 8);
    const std::uint64_t below_space = (word - 0x20 * kOnes) & ~word & kHighs;
    const std::uint64_t del = ((word ^ 0x7F * kOnes) - kOnes) & ~(word ^ 0x7F * kOnes) & kHighs;
    if (below_space | del) break;
  }
  for (; p != end; ++p) {
    const auto b = static_cast<unsigned char>(*p);
    if ((b < 0x20 && b != '\t' && b != '\r') || b == 0x7F) return p;
  }
  return nullptr;
}

TextLines::TextLines(std::istream& in) : in_(*in.rdbuf()), buffer_(new char[kBlock]) {}

// Moves what is left to the front and reads more after it; false when the stream had none.
bool TextLines::refill() {
  const std::size_t left = end_ - begin_;
  std::memmove(buffer_.get(), buffer_.get() + begin_, left);
  begin_ = 0;
  end_ = left;
  const std::streamsize got = in_.sgetn(buffer_.get() + end_, static_cast<std::streamsize>(kBlock - end_));
  if (got <= 0) eof_ = true;
  end_ += got > 0 ? static_cast<std::size_t>(got) : 0;
  return got > 0;
}

TextLines::Status TextLines::next(std::string_view& line, unsigned char& bad_byte) {
  for (;;) {
    const char* start = buffer_.get() + begin_;
    const std::size_t available = end_ - begin_;
    // A line and its newline fit in kMaxLine + 1 bytes; a byte past them shows it is longer.
    const std::size_t reach = std::min(available, kMaxLine + 1);
    const auto* newline = static_cast<const char*>(std::memchr(start, '\n', reach));
    if (newline || reach == kMaxLine + 1 || (eof_ && available > 0)) {
      const char* stop = newline ? newline : start + reach;
      if (!newline && available > kMaxLine) {
        if (const char* bad = first_control({start, reach})) {
          bad_byte = static_cast<unsigned char>(*bad);
          return Status::not_text;
        }
        return Status::too_long;
      }
      line = std::string_view(start, static_cast<std::size_t>(stop - start));
      begin_ += line.size() + (newline ? 1 : 0);
      return Status::line;
    }
    if (eof_ || !refill()) {
      if (end_ == begin_) return Status::end;
    }
  }
}

}  // namespace pc
