#pragma once
// The calculation library in the model's tests: the real routines (tools/calc), with the
// stationing set-up recorded so a test can see what the model asked for, and a spiral that
// places its point at (easting = distance, northing = offset) so a test sees exactly what
// the model passes on and what it does with the answer.

#include "tools/calc/Crds.h"
#include "tools/model/CalcServices.h"

namespace tw::model::testing {

// A record as crds_initPnt leaves it: no coordinates, no texts, no owner.
inline PNT BlankPnt() {
  PNT p{};
  crds_initPnt(&p);
  return p;
}

class TestCalc : public CalcLibServices {
 public:
  TestCalc() { SetCalcServices(this); }
  ~TestCalc() override { SetCalcServices(nullptr); }

  int stacalc_initWithPnts(int kind, int longArc, double startStation, PNT* start, PNT* spiralPoint, PNT* centre,
                           PNT* spiralPoint2, PNT* end) override;
  int spiral_calcFromLxmlParams(PNT* start, PNT* pi, PNT* end, double length, bool startInfinite, double radiusStart,
                                bool endInfinite, double radiusEnd, int clockwise, int clothoid) override;
  int spiral_xy(double distance, double offset, PNT* out) override;

  // What the last stationing set-up was given.
  int lastKind = -1;
  int lastLongArc = -1;
  bool spiralSet = false;
  int lastClockwise = -1;
  int lastClothoid = -1;
};

}  // namespace tw::model::testing
