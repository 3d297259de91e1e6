/*
 * Passes stationing set-ups to the real library after noting their arguments, and replaces the
 * spiral with a trivial one: spiral_xy answers only after spiral_calcFromLxmlParams has accepted a
 * set-up.
 */
#include "tools/model/tests/TestCalc.h"

namespace tw::model::testing {

int TestCalc::stacalc_initWithPnts(int kind, int longArc, double startStation, PNT* start, PNT* spiralPoint,
                                   PNT* centre, PNT* spiralPoint2, PNT* end) {
  lastKind = kind;
  lastLongArc = longArc;
  return CalcLibServices::stacalc_initWithPnts(kind, longArc, startStation, start, spiralPoint, centre, spiralPoint2,
                                               end);
}

int TestCalc::spiral_calcFromLxmlParams(PNT* start, PNT* pi, PNT* end, double, bool startInf, double, bool endInf,
                                        double, int clockwise, int clothoid) {
  // Cleared before the checks, so a refused set-up also ends an earlier accepted one.
  spiralSet = false;
  lastClockwise = clockwise;
  lastClothoid = clothoid;
  // Exactly one end must be infinite: start gives 2, end gives 3.
  if (!start || !pi || !end || startInf == endInf || clothoid != 1) return 0;
  spiralSet = true;
  return startInf ? 2 : 3;
}

int TestCalc::spiral_xy(double distance, double offset, PNT* out) {
  if (!spiralSet || !out) return 0;
  out->E = distance;
  out->N = offset;
  return 1;
}

}  // namespace tw::model::testing
