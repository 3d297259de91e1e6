#pragma once
// Volume primitives and the volume sums of the surface engine. The points are those of a
// difference surface (top minus second surface, or top minus an elevation), so the level z = 0
// is where the two compared surfaces meet: positive volume lies where the top is higher,
// negative volume (held as a number of 0 or less) where it is lower.
#include "surface/engine/SurfaceEngine.h"

// Signed volume between the triangle and z = 0: the signed plan area (positive when the
// triangle runs counter-clockwise in plan) times the mean height. 0 for points on one line.
double prism_volume(const RPOINT* p1, const RPOINT* p2, const RPOINT* p3);

// Cuts a triangle that crosses z = 0 into triangles that each lie wholly on one side (touching
// allowed). Writes 3 triangles of 3 points each into out[9]; returns 0 (no split), 2 or 3.
int vol_split_triangle(const RPOINT* p1, const RPOINT* p2, const RPOINT* p3, RPOINT* out);

// Positive and negative volume of the triangle against z = 0; returns their sum. With the signed
// flag an unsplit triangle's side is decided by the sign of its prism volume alone (orientation
// and mean height); without it by its heights.
double vol_prism(const RPOINT* p1, const RPOINT* p2, const RPOINT* p3, double* positive, double* negative,
                 int signed_flag);

// The same for a four-cornered cell (p1..p4 around the cell) taken as two triangles; p4 equal
// to p3 (byte for byte) is the triangle (p1, p2, p3) alone.
double vol_triangle(const RPOINT* p1, const RPOINT* p2, const RPOINT* p3, const RPOINT* p4, double* positive,
                    double* negative);

// Plan area of a triangle, never below 0 (computed in single precision).
double tri_plan_area(const RPOINT* p1, const RPOINT* p2, const RPOINT* p3);

// Centroid of a triangle in x, y and z; returns 0.
int tri_centroid(const RPOINT* p1, const RPOINT* p2, const RPOINT* p3, RPOINT* out);

// Totals of one area of a volume computation. The remainder and overall records carry area
// number -1.
struct AreaTotals {
  int32_t area;
  double positive;
  double negative;
  double plan_area;
  double min_x, min_y, max_x, max_y;
};

// The five results of a volume computation.
struct VolumeResults {
  double positive;
  double negative;
  double net;
  double average;
  double plan_area;
};

// Sums the prism volumes of every triangle of s against z = 0 into totals[0 .. nareas - 1]
// (the area whose box and polygon contain the triangle's centroid, first match), the remainder
// record totals[nareas] (no area took it) and the overall record totals[nareas + 1]. Triangles
// whose flag word shares a bit with the engine's triangle skip mask are left out; every other
// triangle adds its plan area, also where the surfaces coincide. The engine's boundary polygon
// is used for the polygon tests and restored afterwards. Returns 1 when every triangle was
// visited, 0 when a break stopped the summation.
int vol_sum_triangles(const SurfaceRecord* s, AreaTotals* totals, const BoundaryPolygon* polygons, int nareas);

// The same sums for areas, exactly on the surface as it is: a triangle that the boundary of an
// area passes through is not assigned by its centroid but cut by the area's polygon, and the
// linear height integrated over the part inside; the rest goes to the remainder record. Each
// area's plan box (in its totals record) must hold its polygon.
int vol_sum_areas_clipped(const SurfaceRecord* s, AreaTotals* totals, const BoundaryPolygon* polygons, int nareas);

// The results from the totals: the whole surface (nareas 0) gives those of the remainder
// record, an area computation the sums over its area records. The average height is 0 when no
// plan area was counted. area_factor scales the plan area.
void vol_results(const AreaTotals* totals, int nareas, double area_factor, VolumeResults* out);
