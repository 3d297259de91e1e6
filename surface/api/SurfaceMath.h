#pragma once
// Surface math: new surfaces from one or two surfaces by an operation of the edit command's
// table (arithmetic, functions, slope grids, plan transforms, merge and splice). The result
// always replaces the working surface "."; the input surfaces are never changed.
#include "surface/engine/SurfaceRecord.h"

#include <cstdint>

// Operation codes of the edit command's table that reach surface math.
enum SurfaceOp : int {
  kOpAdd = 1,
  kOpSubtract = 2,
  kOpMultiply = 3,
  kOpDivide = 4,
  kOpModulo = 5,
  kOpSqrt = 6,
  kOpExp = 7,
  kOpLn = 8,
  kOpSin = 9,
  kOpCos = 10,
  kOpAtan = 11,
  kOpFloor = 12,
  kOpLog10 = 13,
  kOpPow10 = 14,
  kOpMin = 21,
  kOpMax = 22,
  kOpAbs = 25,
  kOpSet = 26,
  kOpRecip = 27,
  kOpAbsSlope = 28,
  kOpSlopeX = 29,
  kOpSlopeY = 30,
  kOpDegreeSlope = 31,
  kOpMerge = 150,
  kOpSplice = 151,
  kOpRotate = 152,
  kOpTranslateX = 153,
  kOpTranslateY = 154,
  kOpScaleX = 155,
  kOpScaleY = 156,
  kOpOffset = 157,
};

// Operand kinds: 0 none, 1 unary, 2 second surface or constant required, 3 optional, 4 a
// constant parameterising a plan transform.
struct SurfaceOpRow {
  const char* keyword;  // capitals: the letters that must be typed
  uint8_t code;
  uint8_t kind;
  const char* prompt;
};
// The rows of the edit command's table that reach surface math, in table order.
extern const SurfaceOpRow kSurfaceOpRows[];
extern const int kSurfaceOpRowCount;

// The result elevation of one pair of values into p->z (left as the caller set it where the
// operation has no value for "/" and "%"; the no-data marker for the other undefined results).
// 0, or -1 for an operation it does not implement.
int math_eval(int code, int present, RPOINT* p, double z1, double z2);

// The operation on surfaces held as points or TINs, point by point. 1 when the result holds a
// point array, 0 when nothing was produced. The inputs are not changed.
int point_math(int code, SurfaceRecord* result, SurfaceRecord* first, SurfaceRecord* second, int kind, int use_constant,
               double constant);

// Index among the first nvertices points (sorted by y, then x) of the point at p's exact x and
// y, or -1.
int find_point_xy(const SurfaceRecord* s, const RPOINT* p);
// Crossings of the segment with the engine's boundary polygon, ordered from a towards b.
int clip_segment_to_boundary(const RPOINT* a, const RPOINT* b, RPOINT** list);
void surface_merge(SurfaceRecord* first, SurfaceRecord* second, SurfaceRecord* result);
void surface_splice(SurfaceRecord* target, SurfaceRecord* source);

// The dispatcher; the result replaces the working surface.
void surface_math(int code, int kind, SurfaceRecord* first, SurfaceRecord* second, int use_constant, double constant);
// The operation node by node over the first surface's grid. 1 with a new grid, 0 without.
int grid_math(int code, float** grid, SurfaceRecord* result, SurfaceRecord* first, SurfaceRecord* second, int kind,
              int use_constant, double constant);
