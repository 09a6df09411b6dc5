// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/output_paths.h"

#include <cctype>
#include <filesystem>

#include "cli/commands.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

bool ends_with_nocase(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) return false;
  return true;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The file a name reaches, as far as it exists.
fs::path resolved(const std::string& name) {
  std::error_code ec;
  fs::path path = fs::weakly_canonical(name, ec);
  return ec ? fs::path(name).lexically_normal() : path;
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

void require_audio_name(const char* option, const std::string& path, const std::string* format) {
  require_name(option, path);
  const std::optional<std::string> type = audio_type(path);
  if (!type)
    throw UsageError(std::string(option) + " " + quoted(path) + ": the name must end in .wav or .flac");
  if (format && *format != *type)
    throw UsageError(std::string(option) + " " + quoted(path) + " is a ." + *type + " name but --format is " +
                     *format);
}

void require_png_name(const char* option, const std::string& path) {
  require_name(option, path);
  if (!ends_with_nocase(path, ".png"))
    throw UsageError(std::string(option) + " " + quoted(path) +
                     ": the picture is PNG, the name must end in .png");
}

void require_distinct(const char* option_a, const std::string& a, const char* option_b,
                      const std::string& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec) || resolved(a) == resolved(b))
    throw UsageError(std::string(option_a) + " and " + option_b + " name the same file " + quoted(a));
}

}  // namespace cli
