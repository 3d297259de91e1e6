#pragma once
// Markers thinned where they crowd: a marker whose centre falls into a cell (a third of its
// size wide) where an earlier marker of this layer already stands overlaps that marker by
// most of its area and is left out. A marker that overlaps no other is always drawn, so a
// map of separate points looks as before; a whole job seen at once draws a fraction of them.
//
// The painter asks for the markers of a layer in the order it draws them; a drawing list
// whose layer is drawn in the order it was made asks while it is built instead (see
// DrawOptions::thinMarkers), with the same places and sizes, and so turns away the same ones.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gk {

class MarkerCells {
 public:
  void Reset(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    cellSize_ = 0.0;
    std::fill(taken_.begin(), taken_.end(), 0);
  }
  // False when the cell is taken already; markers off the window are always drawn.
  [[gnu::always_inline]] bool Take(double x, double y, double size) {
    // The cell of the size before (markers of one layer mostly share it).
    if (size != lastSize_) {
      lastSize_ = size;
      lastCell_ = std::max(1.0, std::floor(size / 3.0));
    }
    const double cell = lastCell_;
    if (cell != cellSize_) {
      // Another marker size: its own grid (sizes rarely mix within a layer).
      cellSize_ = cell;
      cols_ = static_cast<int>(std::ceil(width_ / cell)) + 1;
      rows_ = static_cast<int>(std::ceil(height_ / cell)) + 1;
      taken_.assign(static_cast<std::size_t>(cols_) * rows_, 0);
      // The column and the row's first cell of each whole pixel: a place's cell is its whole
      // pixel's (the cell is a whole number of pixels), found without a division.
      colAt_.resize(static_cast<std::size_t>(width_));
      for (int i = 0; i < width_; ++i) colAt_[i] = static_cast<std::uint32_t>(i / cell);
      rowAt_.resize(static_cast<std::size_t>(height_));
      for (int i = 0; i < height_; ++i)
        rowAt_[i] = static_cast<std::uint32_t>(i / cell) * static_cast<std::uint32_t>(cols_);
    }
    if (!(x >= 0.0 && y >= 0.0 && x < width_ && y < height_)) return true;
    // Without a branch on the cell: whether it is free is no more predictable than a coin.
    unsigned char& t = taken_[std::size_t{rowAt_[static_cast<int>(y)]} + colAt_[static_cast<int>(x)]];
    const bool free = t == 0;
    t = 1;
    return free;
  }

 private:
  int width_ = 1, height_ = 1, cols_ = 0, rows_ = 0;
  double cellSize_ = 0.0;
  double lastSize_ = -1.0, lastCell_ = 1.0;
  std::vector<unsigned char> taken_;
  std::vector<std::uint32_t> colAt_, rowAt_;
};

}  // namespace gk
