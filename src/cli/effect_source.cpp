// SPDX-License-Identifier: GPL-3.0-or-later
// Names and effect files resolved to effects: a file read, parsed and run once before anything else.
#include "cli/effect_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "cli/effect_list.h"
#include "cli/render_costs.h"
#include "program/effects/names.h"
#include "program/vfx/interpreter.h"
#include "program/vfx/parser.h"
#include "session/pacing.h"
#include "session/printable.h"

namespace cli {

namespace {

const char* pulldown_of(const effects::Item& item) {
  for (const effects::Pulldown& p : effects::catalogue())
    if (&item >= p.items.data() && &item < p.items.data() + p.items.size()) return p.title;
  return "";
}

// The file's bytes, or nullopt after one line on stderr.
std::optional<std::string> read_effect_file(const std::string& path) {
  const auto refused = [&path](int error) {
    std::fprintf(stderr, "vornaby: cannot read %s: %s\n", session::printable(path).c_str(),
                 std::strerror(error));
    return std::nullopt;
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return refused(errno);
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return refused(error);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kMaxEffectFileBytes) {
      ::close(fd);
      std::fprintf(stderr, "vornaby: %s is larger than an effect file may be (%zu KiB)\n",
                   session::printable(path).c_str(), kMaxEffectFileBytes / 1024);
      return std::nullopt;
    }
  }
  ::close(fd);
  return text;
}

void report(const std::string& path, const vfx::Error& e) {
  std::fprintf(stderr, "%s:%d:%d: %s\n", session::printable(path).c_str(), e.at().line, e.at().column,
               e.what());
}

std::optional<Effect> file_effect(const std::string& path, const pc::CpuPreset& cpu) {
  const std::optional<std::string> text = read_effect_file(path);
  if (!text) return std::nullopt;
  std::shared_ptr<const vfx::Program> program;
  try {
    program = std::make_shared<const vfx::Program>(vfx::parse(*text));
  } catch (const vfx::SyntaxError& e) {
    report(path, e);
    return std::nullopt;
  }
  Effect effect;
  const std::filesystem::path file(path);
  effect.name = effect.file_stem = file.stem().string();
  effect.title = file.filename().string();
  effect.routine = [program] { vfx::run(*program); };
  try {
    effect.weight = session::pace_routine(effect.routine, cpu).length / pc::kUnitsPerSample48k;
  } catch (const vfx::RunError& e) {
    report(path, e);
    return std::nullopt;
  }
  return effect;
}

}  // namespace

bool names_effect_file(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ending = name.substr(name.size() - 4);
  for (char& c : ending) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ending == ".vfx";
}

Effect item_effect(const effects::Item& item) {
  return Effect{effects::effect_name(item), item.routine_name,
                effects::label_text(item) + "  " + item.routine_name + "  (" + pulldown_of(item) + ")",
                item.routine, render_weight(item.routine_name)};
}

bool resolve_effects(const std::vector<std::string>& names, const pc::CpuPreset& cpu,
                     std::vector<Effect>& out) {
  for (const std::string& name : names) {
    if (names_effect_file(name)) {
      std::optional<Effect> effect = file_effect(name, cpu);
      if (!effect) return false;
      out.push_back(std::move(*effect));
      continue;
    }
    std::vector<const effects::Item*> items;
    if (!resolve_playable({name}, items)) return false;
    out.push_back(item_effect(*items.front()));
  }
  return true;
}

}  // namespace cli
