/*
 * Turns the shading keyword held in the engine state into a mode number through a small word
 * table.
 */
#include "surface/contour/ShadeMode.h"

#include "surface/engine/SurfaceEngine.h"

#include <strings.h>

void shade_mode_from_keyword() {
  SurfaceEngineState& e = g_engine;
  struct Word {
    const char* word;
    int16_t mode;
  };
  static const Word words[] = {{"None", 0},       {"Elevation", 1}, {"SLope", 2},   {"Direction", 4},
                               {"Visibility", 5}, {"Light", 6},     {"Another", 7}, {"SHadow", 8}};
  // Set first, so an empty or unlisted keyword leaves 0 and not an earlier mode.
  e.shade_mode = 0;
  if (e.shade_keyword.empty()) return;
  for (const Word& w : words)
    if (strcasecmp(e.shade_keyword.c_str(), w.word) == 0) {
      e.shade_mode = w.mode;
      if (w.mode == 2 && strcasecmp(e.slope_unit.c_str(), "Percent") != 0) e.shade_mode = 3;
      return;
    }
}
