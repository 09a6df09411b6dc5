// SPDX-License-Identifier: GPL-3.0-or-later
// Output names: their extensions, streams, and the identity of the file each one reaches.
#include "cli/output_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>

#include "cli/commands.h"
#include "desktop/output_file.h"
#include "session/printable.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

bool ends_with_nocase(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) return false;
  return true;
}

void refuse_terminal(const char* option, const std::string& path) {
  if (desktop::is_standard_output(path) && ::isatty(STDOUT_FILENO) == 1)
    throw UsageError(std::string(option) + " " + session::quoted(path) +
                     ": standard output is a terminal, which takes no binary file");
}

// The file a name reaches: its device and inode when it exists, else the path it would be
// made at, its folder resolved and the symlinks on the way followed.
struct Identity {
  bool exists = false;
  bool device = false;  // a character device: any number may write to it
  dev_t dev = 0;
  ino_t ino = 0;
  std::string path;

  bool operator==(const Identity& o) const {
    if (exists != o.exists) return false;
    if (exists) return !device && dev == o.dev && ino == o.ino;
    return path == o.path;
  }
};

Identity identity_of(const std::string& name) {
  Identity id;
  struct stat st {};
  const bool found =
      desktop::is_standard_output(name) ? ::fstat(STDOUT_FILENO, &st) == 0 : ::stat(name.c_str(), &st) == 0;
  if (found) {
    id.exists = true;
    id.device = S_ISCHR(st.st_mode);
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    return id;
  }
  // A symlink to a file still to be made leads to where it will be.
  const fs::path target = desktop::symlink_target(name);
  std::error_code ec;
  const fs::path folder = fs::weakly_canonical(fs::absolute(target, ec).parent_path(), ec);
  id.path = ec ? fs::absolute(target).lexically_normal().string() : (folder / target.filename()).string();
  return id;
}

}  // namespace

void require_name(const char* option, const std::string& name) {
  if (name.empty()) throw UsageError(std::string(option) + " is given an empty name");
}

std::optional<std::string> audio_type(const std::string& path) {
  if (ends_with_nocase(path, ".wav")) return "wav";
  if (ends_with_nocase(path, ".flac")) return "flac";
  return std::nullopt;
}

bool names_stream(const std::string& path) {
  if (desktop::is_standard_output(path)) return true;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

desktop::AudioFormat require_audio_name(const char* option, const std::string& path,
                                        const std::string* format, desktop::AudioFormat stream_type) {
  require_name(option, path);
  const std::optional<std::string> type = audio_type(path);
  const auto format_of = [](const std::string& name) {
    return name == "wav" ? desktop::AudioFormat::wav : desktop::AudioFormat::flac;
  };
  if (!type && names_stream(path)) {
    refuse_terminal(option, path);
    return format ? format_of(*format) : stream_type;
  }
  if (!type)
    throw UsageError(std::string(option) + " " + session::quoted(path) +
                     ": the name must end in .wav or .flac");
  if (format && *format != *type)
    throw UsageError(std::string(option) + " " + session::quoted(path) + " is a ." + *type +
                     " name but --format is " + *format);
  return format_of(*type);
}

void require_png_name(const char* option, const std::string& path) {
  require_name(option, path);
  if (!ends_with_nocase(path, ".png") && names_stream(path)) return refuse_terminal(option, path);
  if (!ends_with_nocase(path, ".png"))
    throw UsageError(std::string(option) + " " + session::quoted(path) +
                     ": the picture is PNG, the name must end in .png");
}

void require_distinct(const std::vector<Output>& outputs) {
  std::vector<Identity> ids;
  ids.reserve(outputs.size());
  for (const Output& o : outputs) ids.push_back(identity_of(o.name));
  for (std::size_t b = 1; b < outputs.size(); ++b)
    for (std::size_t a = 0; a < b; ++a)
      if (ids[a] == ids[b])
        throw UsageError(outputs[a].what + " and " + outputs[b].what + " name the same file " +
                         session::quoted(outputs[b].name));
}

}  // namespace cli
