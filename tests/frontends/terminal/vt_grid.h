// SPDX-License-Identifier: GPL-3.0-or-later
// A small terminal model that the presenter's output is parsed into.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// What a terminal shows after a stream of output: the few sequences the presenter sends
// (CUP, ED 2, EL, SGR, DECTCEM) and UTF-8 text, with each cell's glyph and the SGR it was drawn
// in. Anything else fails the parse, so a test sees stray bytes.
struct VtGrid {
  struct Cell {
    std::string glyph = " ";
    std::string sgr = "0";
  };

  VtGrid(int height, int width)
      : rows(height), cols(width), cells(static_cast<std::size_t>(height * width)) {}

  // False on a sequence this model does not know.
  bool feed(std::string_view out) {
    std::size_t i = 0;
    while (i < out.size()) {
      if (out[i] == '\x1b') {
        if (i + 1 >= out.size() || out[i + 1] != '[') return false;
        std::size_t j = i + 2;
        while (j < out.size() && (out[j] < 0x40 || out[j] > 0x7E)) ++j;
        if (j >= out.size()) return false;
        if (!csi(out.substr(i + 2, j - i - 2), out[j])) return false;
        i = j + 1;
      } else if (out[i] == '\r') {
        col = 0;
        ++i;
      } else if (out[i] == '\n') {
        ++row;
        ++i;
      } else {
        std::size_t n = 1;
        const auto lead = static_cast<unsigned char>(out[i]);
        if (lead >= 0xF0)
          n = 4;
        else if (lead >= 0xE0)
          n = 3;
        else if (lead >= 0xC0)
          n = 2;
        if (lead < 0x20) return false;
        put(std::string(out.substr(i, n)));
        i += n;
      }
    }
    return true;
  }

  const Cell& at(int r, int c) const { return cells[static_cast<std::size_t>(r * cols + c)]; }

  int rows, cols;
  std::vector<Cell> cells;
  int row = 0, col = 0;
  bool cursor_visible = true;
  std::string sgr = "0";

 private:
  void put(std::string glyph) {
    if (col >= cols) {  // the deferred wrap of the last column
      col = 0;
      ++row;
    }
    if (row >= 0 && row < rows)
      cells[static_cast<std::size_t>(row * cols + col)] = Cell{std::move(glyph), sgr};
    ++col;
  }

  bool csi(std::string_view params, char final_byte) {
    if (final_byte == 'H') {
      int r = 1, c = 1;
      if (!params.empty() && std::sscanf(std::string(params).c_str(), "%d;%d", &r, &c) != 2) return false;
      row = r - 1;
      col = c - 1;
      return true;
    }
    if (final_byte == 'J' && params == "2") {
      for (Cell& c : cells) c = Cell{" ", sgr};
      return true;
    }
    if (final_byte == 'K' && params.empty()) {  // erase to the end of the line
      for (int c = col; c < cols && row >= 0 && row < rows; ++c)
        cells[static_cast<std::size_t>(row * cols + c)] = Cell{" ", sgr};
      return true;
    }
    if (final_byte == 'm') {
      sgr = params.empty() ? "0" : std::string(params);
      return true;
    }
    if ((final_byte == 'h' || final_byte == 'l') && params == "?25") {
      cursor_visible = final_byte == 'h';
      return true;
    }
    return false;
  }
};
