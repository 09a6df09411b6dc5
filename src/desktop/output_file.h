// SPDX-License-Identifier: GPL-3.0-or-later
// OutputFile: the one way every output file is written, whole or not at all.
#pragma once
#include <span>
#include <string>

struct stat;

namespace desktop {

// A file the program writes, which replaces the one of that name only when it is complete.
//
// The bytes go to a temporary file beside the target (beside a symlink's target, so that the
// link stays); commit() puts it in the target's place. For a new file that file has no name
// until then (O_TMPFILE, where the filesystem has it), so that nothing is ever seen half
// written and the system itself removes it however the program ends; commit() names it,
// and files made side by side in one folder do not wait on each other's temporary names.
// Replacing a file, the temporary file has a name, the old file's owner, group (where the
// system lets them be given) and permissions, and commit() renames it over the target. A
// file with other names (hard links) is written in place instead, so that every name gets
// the new contents: only at commit(), once they are complete in a temporary file of their
// own. Anything else (abandon(), the destructor, an exception on the way, a second stop
// signal) removes the temporary file and leaves an existing target as it was.
//
// A file the user may not write is refused, as open() would refuse it; root, whom
// permissions do not stop, is refused a file with no write permission for anyone. A target
// that exists and is not a regular file (a FIFO, a device such as /dev/null) is written
// directly: it is not ours to replace; so is standard output, named "-" or /dev/stdout.
//
// Errors throw std::runtime_error with one line, "cannot write NAME: REASON"; a stop signal
// that cuts a blocking open or write short throws desktop::Interrupted.
class OutputFile {
 public:
  explicit OutputFile(const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Where the writer puts the bytes, until commit() or abandon().
  int fd() const { return fd_; }
  // The name as given, for messages.
  const std::string& name() const { return name_; }
  // True while writing to the target itself rather than to a temporary file.
  bool direct() const { return kind_ == Kind::direct; }
  // Whether the writer may go back in the file; not in a pipe, nor in standard output, which
  // is written in order whatever it is.
  bool seekable() const { return seekable_; }

  // Writes all of `bytes` at the file's position; throws on failure.
  void write(std::span<const char> bytes);
  // Writes some of `bytes`: how many, or 0 with `error` set (an errno value; EINTR when a stop
  // signal came). A FIFO is waited on in short steps, so that a stop signal ends a wait for a
  // slow reader whenever it comes.
  std::size_t write_some(std::span<const char> bytes, int& error);
  // Makes the file the target: renamed over it. Throws, removing the temporary file, when
  // that fails.
  void commit();
  // Gives up: the temporary file goes, the target stays as it was.
  void abandon();

  // Throws the one line for `error` (an errno value), after abandoning the file.
  [[noreturn]] void fail(int error);
  [[noreturn]] void fail(const std::string& reason);

 private:
  enum class Kind { direct, unnamed, named, in_place };

  void open_direct(const std::string& name);
  void open_temporary(const struct stat* old);
  void close_fd();
  // Copies the complete temporary file over the target, in place.
  void write_in_place();
  // Gives the unnamed file the target's name; returns 0 or the errno value (EEXIST: the
  // target was made meanwhile).
  int link_unnamed();
  // Gives the unnamed file a temporary name beside the target, which commit() renames.
  void name_unnamed();

  std::string name_;    // as given
  std::string target_;  // the file that is replaced: the name, or where its symlinks lead
  Kind kind_ = Kind::direct;
  std::string temporary_;  // the named temporary file
  int fd_ = -1;
  int target_fd_ = -1;  // in place: the target, open for writing
  bool seekable_ = true;
  bool waits_ = false;  // a FIFO or a device, whose writes may block
  int slot_ = -1;       // in the signal handlers' list of temporary files
};

// Whether `name` stands for standard output: "-" or /dev/stdout.
bool is_standard_output(const std::string& name);

// Where a chain of symlinks from `path` ends (the name itself when it is none): the file a
// write replaces, so that the links keep pointing at it.
std::string symlink_target(const std::string& path);

// Writes `bytes` as the whole of `path`, through an OutputFile.
void write_file(const std::string& path, std::span<const char> bytes);

// The reason of an errno value in the system's words ("No space left on device").
std::string system_reason(int error);

}  // namespace desktop
