// SPDX-License-Identifier: GPL-3.0-or-later
// BufferedFile: one reused buffer per thread, written out in large pieces.
#include "desktop/buffered_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace desktop {

namespace {

struct Spare {
  std::unique_ptr<std::byte[]> buffer;
  std::size_t capacity = 0;
};

// The buffers of files done, for the next files of any thread: their pages are mapped
// already, and none is unmapped while other threads write (an unmap, such as a thread's
// own buffer going at its exit, stalls every thread's page faults). The pool is never
// destroyed: the process's exit takes the pages back at once, not a buffer at a time.
class Spares {
 public:
  Spare take() {
    const std::lock_guard lock(mutex_);
    if (spares_.empty()) return {};
    Spare spare = std::move(spares_.back());
    spares_.pop_back();
    return spare;
  }
  void give(Spare spare) {
    const std::lock_guard lock(mutex_);
    spares_.push_back(std::move(spare));
  }

 private:
  std::mutex mutex_;
  std::vector<Spare> spares_;
};

Spares& spares() {
  static Spares& all = *new Spares;
  return all;
}

}  // namespace

BufferedFile::BufferedFile(OutputFile& file)
    : file_(file), flush_bytes_(file.seekable() ? kPieceBytes : kPipeBytes) {
  Spare spare = spares().take();
  buffer_ = std::move(spare.buffer);
  capacity_ = spare.capacity;
}

BufferedFile::~BufferedFile() {
  if (buffer_) spares().give({std::move(buffer_), capacity_});
}

std::byte* BufferedFile::extend(std::size_t bytes) {
  if (error_ != 0) return nullptr;
  if (used_ >= flush_bytes_ && !flush()) return nullptr;
  if (position_ < buffer_at_ || position_ > buffer_end()) {
    if (!flush()) return nullptr;
    buffer_at_ = position_;
  }
  const auto offset = static_cast<std::size_t>(position_ - buffer_at_);
  if (capacity_ < offset + bytes) {
    // At first twice what a flush leaves room for, so that the write crossing it fits: a
    // thread's buffer is then made once, not grown, copied and unmapped file after file (an
    // unmap stalls every thread's page faults).
    const std::size_t grown = std::max({offset + bytes, 2 * capacity_, 2 * flush_bytes_});
    auto buffer = std::make_unique_for_overwrite<std::byte[]>(grown);
    std::copy_n(buffer_.get(), used_, buffer.get());
    buffer_ = std::move(buffer);
    capacity_ = grown;
  }
  used_ = std::max(used_, offset + bytes);
  position_ += static_cast<std::int64_t>(bytes);
  size_ = std::max(size_, position_);
  return buffer_.get() + offset;
}

void BufferedFile::write(const void* data, std::size_t bytes) {
  if (std::byte* room = extend(bytes)) std::memcpy(room, data, bytes);
}

bool BufferedFile::flush() {
  if (error_ != 0) return false;
  std::size_t done = 0;
  while (done < used_) {
    const std::int64_t at = buffer_at_ + static_cast<std::int64_t>(done);
    // In order, plain writes, which pipes take too; a rewrite of earlier bytes needs pwrite.
    int error = 0;
    ssize_t n = 0;
    if (at == appended_) {
      const auto* from = reinterpret_cast<const char*>(buffer_.get() + done);
      n = static_cast<ssize_t>(file_.write_some({from, used_ - done}, error));
    } else {
      n = ::pwrite(file_.fd(), buffer_.get() + done, used_ - done, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error = errno;
    }
    if (n <= 0) {
      error_ = error != 0 ? error : EIO;
      return false;
    }
    if (at == appended_) appended_ += n;
    done += static_cast<std::size_t>(n);
  }
  buffer_at_ = buffer_end();
  used_ = 0;
  return true;
}

}  // namespace desktop
