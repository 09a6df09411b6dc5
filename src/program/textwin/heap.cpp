// SPDX-License-Identifier: GPL-3.0-or-later
// The text-window layer's fixed memory budget.
#include "program/textwin/heap.h"

namespace textwin {

namespace {
std::size_t g_capacity = kDefaultHeapBytes;
std::size_t g_used = 0;
}  // namespace

bool heap_take(std::size_t bytes) {
  if (bytes > g_capacity || g_used > g_capacity - bytes) return false;
  g_used += bytes;
  return true;
}

void heap_give(std::size_t bytes) { g_used = bytes > g_used ? 0 : g_used - bytes; }

std::size_t heap_used() { return g_used; }

void set_heap_capacity(std::size_t bytes) { g_capacity = bytes; }

}  // namespace textwin
