// SPDX-License-Identifier: GPL-3.0-or-later
// An output file written through one reused buffer, in few large writes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "desktop/output_file.h"

namespace desktop {

// An output file written through one buffer, in few write calls: a file it can go back in
// in pieces of kPieceBytes, which stay in the processor's cache between the conversion that
// fills them and the copy into the kernel, and whose one buffer a thread reuses file after
// file; a pipe in pieces of kPipeBytes, so that a header completed at the end still finds
// the start of any smaller file unwritten. Writing again over bytes still in the buffer
// costs no call at all; over bytes gone out to a file, one positioned write. The file stays
// the caller's.
class BufferedFile {
 public:
  static constexpr std::size_t kPieceBytes = std::size_t{256} << 10;
  static constexpr std::size_t kPipeBytes = std::size_t{8} << 20;

  explicit BufferedFile(OutputFile& file);
  ~BufferedFile();
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;

  // Room for `bytes` bytes at the position, which moves past them; valid until the next
  // call. Returns nullptr when an earlier write failed (see error()).
  std::byte* extend(std::size_t bytes);
  void write(const void* data, std::size_t bytes);
  void seek(std::int64_t position) { position_ = position; }
  std::int64_t tell() const { return position_; }
  std::int64_t size() const { return size_; }
  // Whether the byte at `position` has not gone out yet, so that writing over it needs no
  // going back in the file, which a pipe cannot do.
  bool holds(std::int64_t position) const { return position >= buffer_at_; }
  // Writes out what the buffer holds; false, with error() set, when the system refused.
  bool flush();
  int error() const { return error_; }  // errno of the first failed write (EINTR: a stop signal), or 0

 private:
  std::int64_t buffer_end() const { return buffer_at_ + static_cast<std::int64_t>(used_); }

  OutputFile& file_;
  std::size_t flush_bytes_;  // kPieceBytes or kPipeBytes
  // The file's bytes from buffer_at_ on; not a vector, whose growth would zero every byte
  // before it is written. Buffers are kept for the next files, whose pages are then already
  // mapped.
  std::unique_ptr<std::byte[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  std::int64_t buffer_at_ = 0;
  std::int64_t position_ = 0;
  std::int64_t size_ = 0;
  std::int64_t appended_ = 0;  // bytes written in order: the descriptor's own offset
  int error_ = 0;
};

}  // namespace desktop
