// SPDX-License-Identifier: GPL-3.0-or-later
// The text-window layer's fixed memory budget.
#pragma once
#include <cstddef>

// The memory the text-window layer takes its window and menu records from. It is the only
// part of the program that allocates, and a small fixed budget as a DOS program's near heap
// would give, so running out is a real path the layer handles rather than a crash.
namespace textwin {

inline constexpr std::size_t kDefaultHeapBytes = 0xF000;

// Record sizes as the layer lays them out: a header per record plus two bytes per saved cell.
inline constexpr std::size_t kWindowRecordBytes = 24;
inline constexpr std::size_t kShadowRecordBytes = 8;
inline constexpr std::size_t kMenuRecordBytes = 32;
inline constexpr std::size_t kItemRecordBytes = 28;
inline constexpr std::size_t kSavedCellBytes = 2;

// Takes `bytes` from the budget; false, taking nothing, when they do not fit.
bool heap_take(std::size_t bytes);
void heap_give(std::size_t bytes);
std::size_t heap_used();
// Sets the budget (records already taken stay taken); tests shrink it to reach failures.
void set_heap_capacity(std::size_t bytes);

}  // namespace textwin
