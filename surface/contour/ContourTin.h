#pragma once
// Contouring on the current surface's triangulated network.
#include <cstdint>

struct ContourLevelState {
  int16_t contour_count = 0;  // contours for the automatic interval; 0 means 16
  double current_level = 0;   // the level being traced
  int step_decimals = 5;      // decimals nice_step chose for showing the interval
  uint8_t closing_mode = 0;   // grid contours: close open contours along the boundary
};
extern ContourLevelState g_contour_levels;

// Rounds a step up to 2, 2.5, 5 or 10 times a power of ten; 0 for magnitudes below 0.001.
double nice_step(double value);
// "%g" for magnitudes of at least 1000000 or below 0.001, else "%f" without trailing zeros.
const char* format_number(double value);

// The index of the first level (the smallest multiple of the interval not below lowest).
int64_t contour_first_level_index(double lowest, double interval);

// Traces every contour of the current surface's network at the multiples of the contour
// interval (automatic when the setting is 0 or less) between its lowest and highest
// elevation, through the contour polyline output. Refuses the run with a message when the
// interval is not positive.
void contour_tin();
