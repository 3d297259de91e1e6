#pragma once
// Elevation of the current surface at a plan position, and draped profiles along boundary
// segments (straight or arc).
#include "surface/engine/SurfaceRecord.h"

#include <cstdint>

uint8_t surface_get_z(RPOINT* p);
int profile_add_point(const RPOINT* p, int32_t* count);
void drape_segment(const RPOINT* start, const RPOINT* end, int32_t* count);
void drape_segment_tin(const RPOINT* start, const RPOINT* end, int32_t* count);
int arc_points(const RPOINT* start, const RPOINT* end, double bulge, int32_t* count);
