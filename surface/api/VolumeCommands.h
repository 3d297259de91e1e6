#pragma once
// The volume commands: the volume between a top surface and a second surface, an elevation or
// the level 0 over the whole top surface. The difference surface is left in the working surface
// "." and made current.
#include "surface/engine/SurfaceRecord.h"

// What the next volume computation compares (kept between calls).
struct VolumeSettings {
  SurfaceRecord* first = nullptr;
  SurfaceRecord* second = nullptr;
  int mode = 0;  // 0 level 0, 1 elevation, 2 second surface
  double elevation = 0;
};
extern VolumeSettings g_volume;

// Builds the difference surface of g_volume into the working surface and triangulates it. 0 on
// success, 1 on failure.
int vol_engine();

// The volume over the whole top surface. The five result places (each may be null) are written
// only when the summation runs. 1 on success, 0 on failure.
int vol_between_surfaces(const char* first, const char* second, double elevation, double* positive, double* negative,
                         double* net, double* average, double* plan_area);
