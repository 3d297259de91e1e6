#pragma once
// Elevation kernels: the TIN triangle search with planar or smooth interpolation, and the
// bilinear grid cell.
#include "surface/engine/SurfaceRecord.h"

int tin_triangle_test(int v, int j, const RPOINT* q);
double tin_interpolate();
int drapetin(RPOINT* q);
int grid_get_z(RPOINT* q);
