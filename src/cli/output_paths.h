// SPDX-License-Identifier: GPL-3.0-or-later
// What the names of the files a command writes must be, and that no two of one run are the
// same file. Each check throws UsageError with one line naming the option.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "desktop/file_sink.h"

namespace cli {

// A name given to `option` is not empty.
void require_name(const char* option, const std::string& name);

// "wav" or "flac" for a name ending in .wav or .flac, any case; nothing for any other.
std::optional<std::string> audio_type(const std::string& path);

// Whether `path` names a stream rather than a file of its own: standard output ("-",
// /dev/stdout) or something that exists and is neither a regular file nor a folder (a FIFO,
// /dev/null).
bool names_stream(const std::string& path);

// An audio file's name and the type it is written as: it ends in .wav or .flac and, when
// --format was given (`format`), agrees with it; a stream takes `format`, or `stream_type`
// when it was not given. Sound is not written to a terminal.
desktop::AudioFormat require_audio_name(const char* option, const std::string& path,
                                        const std::string* format, desktop::AudioFormat stream_type);

// A picture's name: it ends in .png, or names a stream other than a terminal.
void require_png_name(const char* option, const std::string& path);

// One output of a run: what gives it (an option, an effect's name) and its name ("-" for
// standard output).
struct Output {
  std::string what;
  std::string name;
};

// No two of `outputs` are the same file: the same device and inode for files that exist (a
// device such as /dev/null takes any number of writers), the same path, symlinks followed
// and spellings resolved, for files still to be made.
void require_distinct(const std::vector<Output>& outputs);

}  // namespace cli
