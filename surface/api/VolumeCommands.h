#pragma once
// The volume commands: the volume between a top surface and a second surface, an elevation or
// the level 0, over the whole top surface or inside a boundary. The difference surface is left
// in the working surface "." and made current.
#include "surface/contour/VolumeBoundaries.h"
#include "surface/engine/SurfaceRecord.h"

#include <cstdint>

// What the next volume computation compares (kept between calls), the report settings of the
// volume by boundaries, and the area of kvVolAreaStart and kvVolAreaAddVertex.
struct VolumeSettings {
  SurfaceRecord* first = nullptr;
  SurfaceRecord* second = nullptr;
  int mode = 0;  // 0 level 0, 1 elevation, 2 second surface
  double elevation = 0;
  int16_t plan_area_report = 0;
  char report_switch = 'N';
  char report_file[260] = "_volume.txt";
  int area_labels = 1;

  // The area vertex list (x easting, y northing) and what kvVolAreaStart stored.
  RPOINT* area = nullptr;
  int32_t area_count = 0;
  int32_t area_capacity = 0;
  char area_top[64] = "";
  char area_second[64] = "";
  double area_elevation = 0;
};
extern VolumeSettings g_volume;

// Builds the difference surface of g_volume into the working surface and triangulates it. 0 on
// success, 1 on failure.
int vol_engine();

// The volume over the whole top surface. 1 when the results were written, 0 on failure (a
// refused or failed call before the summation leaves the result places as they were).
int vol_between_surfaces(const char* first, const char* second, double elevation, const VolumePlaces& places);

// The volume inside the closed boundary list (the last vertex repeats the first). 1 when the
// results were written, 0 on failure.
int vol_in_area(const RPOINT* list, int32_t count, const char* first, const char* second, double elevation,
                const VolumePlaces& places);
