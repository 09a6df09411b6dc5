// SPDX-License-Identifier: GPL-3.0-or-later
// OutputFile: temporary files, replacements by rename or in place, and their removal.
#include "desktop/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "desktop/signals.h"
#include "session/printable.h"

namespace desktop {

namespace {

namespace fs = std::filesystem;

}  // namespace

// A loop or a chain too long is left for open() to report.
std::string symlink_target(const std::string& path) {
  constexpr int kMaxLinks = 40;
  fs::path p = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec))) return p.string();
    const fs::path to = fs::read_symlink(p, ec);
    if (ec) return p.string();
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  return path;
}

bool is_standard_output(const std::string& name) { return name == "-" || name == "/dev/stdout"; }

namespace {

// The unnamed file's name under /proc, through which linkat() names it.
std::string proc_name(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Whether an unnamed file can be named later: without /proc it could not be.
bool can_name_unnamed() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

// Makes a temporary file beside `target` under a name no file has, by `make` (an open or a
// link, failing with EEXIST for a name taken), and notes it for the signal handlers, which
// remove it; no signal comes between the two. Returns what `make` did, -1 with errno set
// when it failed.
int make_temporary(const fs::path& target, std::string& name, int& slot,
                   const std::function<int(const char*)>& make) {
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = (target.parent_path() / ("." + target.filename().string() + "." + std::to_string(::getpid()) +
                                    "-" + std::to_string(serial++)))
               .string();
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    const int made = make(name.c_str());
    const int error = errno;
    if (made >= 0) slot = note_temporary_file(name.c_str());
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (made >= 0) return made;
    if (error != EEXIST) {
      errno = error;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

// A stop signal cut a blocking call short: the command ends as the signal asks.
void throw_if_interrupted(int error) {
  if (error == EINTR) throw_if_stopped();
}

// The old file's owner and group go first: a change of owner clears the set-user-ID bits
// that the permissions then put back. A user may give a file only their own groups, and
// root anything; what cannot be given stays the user's.
void take_on(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  ::fchmod(fd, old.st_mode & 07777);
}

// Copies the first `size` bytes of `in` over those of `out`; returns 0 or the errno value.
int copy_contents(int in, int out, off_t size) {
  off_t from = 0, to = 0;
  while (from < size) {
    const ssize_t n = ::copy_file_range(in, &from, out, &to, static_cast<std::size_t>(size - from), 0);
    if (n > 0 || (n < 0 && errno == EINTR)) continue;
    if (n < 0 && errno != EXDEV && errno != EINVAL && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
    break;  // a filesystem that does not copy between files by itself: through a buffer
  }
  char buffer[1 << 16];
  while (from < size) {
    const ssize_t got =
        ::pread(in, buffer, static_cast<std::size_t>(std::min<off_t>(sizeof buffer, size - from)), from);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got < 0 ? errno : EIO;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::pwrite(out, buffer + done, static_cast<std::size_t>(got - done), to);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return put < 0 ? errno : EIO;
      done += put;
      to += put;
    }
    from += got;
  }
  return 0;
}

}  // namespace

std::string system_reason(int error) { return std::strerror(error); }

OutputFile::OutputFile(const std::string& path) : name_(path) {
  if (is_standard_output(path)) {
    fd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) fail(errno);
    struct stat st {};
    waits_ = ::fstat(fd_, &st) == 0 && !S_ISREG(st.st_mode);
    seekable_ = false;
    return;
  }
  struct stat st {};
  const bool found = ::stat(path.c_str(), &st) == 0;
  // A name too long, a folder that is a file or cannot be searched: no use going on.
  if (!found && errno != ENOENT) fail(errno);
  if (found && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) fail(EISDIR);
    open_direct(path);
    return;
  }
  target_ = symlink_target(path);
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) fail(errno);
  if (exists) {
    const bool writable = ::geteuid() == 0 ? (st.st_mode & 0222) != 0
                                           : ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) == 0;
    if (!writable) fail(EACCES);
  }
  if (exists && st.st_nlink > 1) {
    target_fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (target_fd_ < 0) fail(errno);
    open_temporary(nullptr);
    return;
  }
  open_temporary(exists ? &st : nullptr);
}

// A FIFO blocks here until a reader opens it; a stop signal ends the wait.
void OutputFile::open_direct(const std::string& name) {
  waits_ = true;
  for (;;) {
    fd_ = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ >= 0) break;
    const int error = errno;
    throw_if_interrupted(error);
    if (error != EINTR) fail(error);
  }
  seekable_ = ::lseek(fd_, 0, SEEK_CUR) >= 0;
}

// Read and write: a file written in place is copied from it.
void OutputFile::open_temporary(const struct stat* old) {
  if (!old && can_name_unnamed()) {
    const fs::path folder = fs::path(target_).parent_path();
    fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      kind_ = Kind::unnamed;
      return;
    }
    // A filesystem without unnamed files, or a reason that making a named one will give too.
  }
  std::string name;
  // A new file gets what open() gives, 0666 less the umask; a replacement is private until it
  // has the old file's owner and permissions.
  const mode_t mode = old ? 0600 : 0666;
  fd_ = make_temporary(target_, name, slot_, [mode](const char* at) {
    return ::open(at, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  });
  if (fd_ < 0) fail(errno);
  kind_ = Kind::named;
  temporary_ = name;
  if (old) take_on(fd_, *old);
}

int OutputFile::link_unnamed() {
  const std::string link = proc_name(fd_);
  return ::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

void OutputFile::name_unnamed() {
  const std::string link = proc_name(fd_);
  std::string name;
  if (make_temporary(target_, name, slot_, [&link](const char* at) {
        return ::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, at, AT_SYMLINK_FOLLOW);
      }) < 0)
    fail(errno);
  kind_ = Kind::named;
  temporary_ = name;
}

OutputFile::~OutputFile() { abandon(); }

void OutputFile::close_fd() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (target_fd_ >= 0) ::close(target_fd_);
  target_fd_ = -1;
}

// An unnamed file goes with its descriptor; a named one is removed.
void OutputFile::abandon() {
  close_fd();
  if (temporary_.empty()) return;
  ::unlink(temporary_.c_str());
  forget_temporary_file(slot_);
  slot_ = -1;
  temporary_.clear();
}

void OutputFile::fail(int error) { fail(system_reason(error)); }

void OutputFile::fail(const std::string& reason) {
  abandon();
  throw std::runtime_error("cannot write " + session::printable(name_) + ": " + reason);
}

std::size_t OutputFile::write_some(std::span<const char> bytes, int& error) {
  if (fd_ < 0) throw std::logic_error("OutputFile::write after commit");
  constexpr int kWaitMs = 100;
  for (;;) {
    if (pending_stop() != 0) {
      error = EINTR;
      return 0;
    }
    std::size_t size = bytes.size();
    if (waits_) {
      pollfd p{fd_, POLLOUT, 0};
      const int ready = poll(&p, 1, kWaitMs);
      if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
      // What a pipe takes at once when it has room, so the write does not block.
      size = std::min<std::size_t>(size, PIPE_BUF);
    }
    const ssize_t n = ::write(fd_, bytes.data(), size);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n < 0 && errno == EINTR) continue;
    error = n < 0 ? errno : EIO;
    return 0;
  }
}

void OutputFile::write(std::span<const char> bytes) {
  while (!bytes.empty()) {
    int error = 0;
    const std::size_t n = write_some(bytes, error);
    if (n == 0) {
      throw_if_interrupted(error);
      fail(error);
    }
    bytes = bytes.subspan(n);
  }
}

void OutputFile::commit() {
  if (fd_ < 0) return;
  if (kind_ == Kind::direct) {
    const int result = ::close(fd_);
    fd_ = -1;
    if (result != 0 && errno != EINTR) fail(errno);
    return;
  }
  if (target_fd_ >= 0) return write_in_place();
  if (kind_ == Kind::unnamed) {
    const int error = link_unnamed();
    if (error == 0) {
      const int result = ::close(fd_);
      fd_ = -1;
      if (result != 0 && errno != EINTR) {
        const int close_error = errno;
        ::unlink(target_.c_str());
        fail(close_error);
      }
      return;
    }
    if (error != EEXIST) fail(error);
    // The target was made meanwhile: it is replaced as an existing file is.
    name_unnamed();
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0) take_on(fd_, st);
  }
  // No fsync: the promise is about failures and signals, which the rename covers; it would
  // cost a disk flush per file (a third of a second for render --all on ext4, which flushes a
  // file renamed over another by itself).
  const int result = ::close(fd_);
  fd_ = -1;
  if (result != 0 && errno != EINTR) fail(errno);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
  forget_temporary_file(slot_);
  slot_ = -1;
  temporary_.clear();
}

// The room is taken first, so that a full disk refuses before the old contents change; the
// copy is not cut by a signal meanwhile (it takes milliseconds), only what the system
// itself refuses can stop it half way.
void OutputFile::write_in_place() {
  const off_t size = ::lseek(fd_, 0, SEEK_END);
  if (size < 0) fail(errno);
  if (::fallocate(target_fd_, FALLOC_FL_KEEP_SIZE, 0, size) != 0 &&
      (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
    fail(errno);
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  int error = copy_contents(fd_, target_fd_, size);
  if (error == 0 && ::ftruncate(target_fd_, size) != 0) error = errno;
  if (::close(target_fd_) != 0 && errno != EINTR && error == 0) error = errno;
  target_fd_ = -1;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (error != 0) fail(error);
  abandon();
}

void write_file(const std::string& path, std::span<const char> bytes) {
  OutputFile file(path);
  file.write(bytes);
  file.commit();
}

}  // namespace desktop
