#pragma once
// Contouring on the current surface's rectangular grid, and the contour driver that chooses the
// model (network, triangulated grid or grid) and runs the tracing.
#include <cstdint>
#include <vector>

// One grid run: a byte per cell (the corner-below bits 0x01 LL, 0x02 LR, 0x04 UL, 0x08 UR, 0x10
// defined, 0x20 saddle join) and the elevation range of each cell row's defined cells, so that
// a level visits only the rows it can cross.
struct GridContourRun {
  std::vector<uint8_t> cells;
  std::vector<float> row_min, row_max;
  bool rescan = false;
};

// Traces every contour of g_contour_levels.current_level on the current surface's grid.
void grid_contour_level(GridContourRun& run);

// Contours the current surface: closing flag (the low byte is kept as the closing mode) and
// model switch (0 network, 1 grid, 2 triangulated grid, 3 automatic; out of range means 3 and
// is written back). Sets the output mode to 2.
void contour_current(int closing, int model);
