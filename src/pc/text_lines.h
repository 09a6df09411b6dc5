// SPDX-License-Identifier: GPL-3.0-or-later
// The lines of a text stream, read in large blocks into one buffer: a line costs no
// allocation, and a stream that is not text is refused within its first block.
#pragma once
#include <cstddef>
#include <istream>
#include <memory>
#include <string_view>

namespace pc {

// The first byte of `text` that no text holds: a control character other than tab and
// carriage return, or DEL; nullptr when there is none.
const char* first_control(std::string_view text);

class TextLines {
 public:
  static constexpr std::size_t kMaxLine = 4096;

  enum class Status {
    line,      // `line` holds the next line, without its newline; first_control() checks it
    end,       // the stream has no more lines
    not_text,  // a line too long holds `bad_byte` within its first kMaxLine + 1 bytes
    too_long,  // the line is longer than kMaxLine bytes and holds no such byte there
  };

  explicit TextLines(std::istream& in);

  // The next line, valid until the next call. After a status other than `line`, the rest of
  // the stream is not read.
  Status next(std::string_view& line, unsigned char& bad_byte);

 private:
  bool refill();

  static constexpr std::size_t kBlock = 64 * 1024;
  std::streambuf& in_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
};

}  // namespace pc
