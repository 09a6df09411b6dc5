// SPDX-License-Identifier: GPL-3.0-or-later
// System libraries opened when first needed rather than linked.
#pragma once
#include <string>

namespace desktop {

// A system library opened when a command first needs it rather than linked: a process that
// never opens a sound card or a window never loads it. It stays loaded for the rest of the
// process. Failures throw std::runtime_error with one line, "WHAT: REASON".
class SharedLibrary {
 public:
  // `what` names what is missing without it ("no sound card").
  SharedLibrary(const char* file, std::string what);

  // Points `function` at the library's `symbol`.
  template <typename F>
  void bind(F& function, const char* symbol) const {
    function = reinterpret_cast<F>(find(symbol));
  }

 private:
  void* find(const char* symbol) const;

  const char* file_;
  std::string what_;
  void* handle_;
};

}  // namespace desktop
