// SPDX-License-Identifier: GPL-3.0-or-later
// The progress line of a render into a folder.
#pragma once
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

// One line of progress, at most `width` - 1 columns so the terminal never wraps it:
// " 12 of 68 [=====>    ] 0:03 elapsed, 0:12 left  fx_chase". `name` is the item begun
// last, the `place`th of `total`; the bar and the time left go by the `finished` ones.
std::string progress_line(std::string_view name, std::size_t place, std::size_t finished, std::size_t total,
                          std::chrono::milliseconds elapsed, int width);

// A progress line on a terminal, redrawn in place for each item and cleared when it ends
// (also when an error cuts the work short). It writes nothing when `fd` is not a terminal.
class Progress {
 public:
  Progress(int fd, std::size_t total);
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  ~Progress();

  // Shows `name`, the `place`th item begun, and the `finished` items.
  void show(std::string_view name, std::size_t place, std::size_t finished);
  void clear();

 private:
  void write(const std::string& text);

  int fd_;
  bool shown_;
  std::size_t total_;
  std::size_t drawn_ = 0;  // columns of the line on the terminal now
  std::chrono::steady_clock::time_point begin_ = std::chrono::steady_clock::now();
};

}  // namespace cli
