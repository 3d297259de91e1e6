#include "tools/calc/Spline.h"

#include <cmath>

#include "tools/calc/CalcModes.h"
#include "tools/calc/DCalc.h"

namespace {

// More points than any screen or drawing can use; also keeps the count an int.
constexpr double kMaxSteps = 100000.0;

struct SplineState {
  double p[4][3] = {};  // P0..P3: easting, northing, elevation
  bool zUsable = false;
  int steps = 0;
  int counter = 0;
};
thread_local SplineState t_spline;  // the calling thread's own

void keep(int index, const PNT& point) {
  t_spline.p[index][0] = point.E;
  t_spline.p[index][1] = point.N;
  t_spline.p[index][2] = point.Z;
}

// Uniform Catmull-Rom segment between P1 and P2 (Catmull & Rom, 1974).
double catmullRom(double p0, double p1, double p2, double p3, double t) {
  return 0.5 * (2.0 * p1 + (p2 - p0) * t + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * t * t +
                (3.0 * p1 - p0 - 3.0 * p2 + p3) * t * t * t);
}

}  // namespace

void spline_init(const PNT* previous, const PNT* start, const PNT* end, const PNT* next, double step) {
  const CalcModesScope modes;
  t_spline.steps = 0;
  t_spline.counter = 0;
  if (!start || !end) return;
  PNT p0;
  PNT p3;
  if (previous) {
    p0 = *previous;
  } else {
    p0 = *start;
    dcalc_trav(start, azm(end, start), dist(end, start), &p0);
    p0.Z = start->Z;
  }
  if (next) {
    p3 = *next;
  } else {
    p3 = *end;
    dcalc_trav(end, azm(start, end), dist(start, end), &p3);
    p3.Z = end->Z;
  }
  keep(0, p0);
  keep(1, *start);
  keep(2, *end);
  keep(3, p3);
  // A neighbour without elevation borrows its node's, so it cannot drag the curve towards
  // the undefined value; nodes without one give points without one.
  t_spline.zUsable = defined(start->Z) && defined(end->Z);
  if (!defined(t_spline.p[0][2])) t_spline.p[0][2] = start->Z;
  if (!defined(t_spline.p[3][2])) t_spline.p[3][2] = end->Z;

  const double length = dist(start, end);
  double count;
  if (!(length > 0.0) || !(step > 0.0)) {
    count = 1.0;  // nothing to divide: the start node alone
  } else if (step > 1.0) {
    count = std::trunc(length / (length / step) + 1.0);
  } else {
    count = std::trunc(length / step + 1.0);
  }
  if (!(count <= kMaxSteps)) count = kMaxSteps;
  t_spline.steps = static_cast<int>(count);
}

int spline_getNextXY(double* easting, double* northing, double* elevation) {
  if (t_spline.counter >= t_spline.steps) return 0;
  const double t = static_cast<double>(t_spline.counter) / t_spline.steps;
  const auto& p = t_spline.p;
  if (easting) *easting = catmullRom(p[0][0], p[1][0], p[2][0], p[3][0], t);
  if (northing) *northing = catmullRom(p[0][1], p[1][1], p[2][1], p[3][1], t);
  if (elevation) { *elevation = t_spline.zUsable ? catmullRom(p[0][2], p[1][2], p[2][2], p[3][2], t) : kNullValue; }
  ++t_spline.counter;
  return 1;
}
