#include "tools/model/CalcServices.h"

#include <atomic>

#include "tools/calc/Crds.h"
#include "tools/calc/DCalc.h"
#include "tools/calc/Intersect.h"
#include "tools/calc/Spiral.h"
#include "tools/calc/StaCalc.h"
#include "tools/calc/TsCalc.h"
#include "tools/model/Object.h"

namespace tw::model {

namespace {
CalcLibServices g_library;
std::atomic<CalcServices*> g_calc{nullptr};
}  // namespace

CalcServices* GetCalcServices() {
  CalcServices* calc = g_calc.load();
  return calc ? calc : &g_library;
}
void SetCalcServices(CalcServices* calc) { g_calc.store(calc); }

PNT* CalcLibServices::NewPnt() { return ::crds_initPnt(new PNT{}); }
void CalcLibServices::DeletePnt(PNT* p) { delete p; }
void CalcLibServices::crds_initPnt(PNT* p) { ::crds_initPnt(p); }

void CalcLibServices::GetPntCoords(const PNT* p, double& e, double& n, double& z) {
  e = p->E;
  n = p->N;
  z = p->Z;
}

void CalcLibServices::SetPntCoords(PNT* p, double e, double n, double z) {
  p->E = e;
  p->N = n;
  p->Z = z;
}

CString CalcLibServices::GetPntName(const PNT* p) { return CString(p->name); }

double CalcLibServices::dist(PNT* a, PNT* b) { return (a && b) ? ::dist(a, b) : 0.0; }
double CalcLibServices::azm(PNT* from, PNT* to) { return (from && to) ? ::azm(from, to) : 0.0; }
double CalcLibServices::normang(double angle) { return ::normang(angle); }
double CalcLibServices::difazm(double a, double b) { return ::difazm(a, b); }

double CalcLibServices::shrtang(PNT* back, PNT* middle, PNT* ahead) {
  return (back && middle && ahead) ? ::shrtang(back, middle, ahead) : 0.0;
}

int CalcLibServices::dcalc_trav(PNT* from, double azimuth, double distance, PNT* to) {
  return ::dcalc_trav(from, azimuth, distance, to);
}

int CalcLibServices::cogoCalc_samePnts(PNT* a, PNT* b) { return ::cogoCalc_samePnts(a, b); }
int CalcLibServices::crvdir(PNT* a, PNT* b, PNT* c) { return (a && b && c) ? ::crvdir(a, b, c) : 0; }

int CalcLibServices::intersect(PNT* p1, PNT* p2, int kind, PNT* first, PNT* second, double value1, double value2) {
  return ::intersect(p1, p2, kind, first, second, value1, value2);
}

int CalcLibServices::stacalc_initWithPnts(int kind, int longArc, double startStation, PNT* start, PNT* spiralPoint,
                                          PNT* centre, PNT* spiralPoint2, PNT* end) {
  return ::stacalc_initWithPnts(kind, longArc, startStation, start, spiralPoint, centre, spiralPoint2, end);
}

int CalcLibServices::stacalc_xy(double station, double offset, PNT* out) { return ::stacalc_xy(station, offset, out); }

int CalcLibServices::stacalc_staoff(PNT* point, double* station, double* offset) {
  return ::stacalc_staoff(point, station, offset);
}

int CalcLibServices::spiral_calcFromLxmlParams(PNT* start, PNT* pi, PNT* end, double length, bool startInfinite,
                                               double radiusStart, bool endInfinite, double radiusEnd, int clockwise,
                                               int clothoid) {
  return ::spiral_calcFromLxmlParams(start, pi, end, length, startInfinite ? 1 : 0, radiusStart, endInfinite ? 1 : 0,
                                     radiusEnd, clockwise, clothoid);
}

int CalcLibServices::spiral_xy(double distance, double offset, PNT* out) { return ::spiral_xy(distance, offset, out); }

PntRec::PntRec(CalcServices* calc) : calc_(calc), p_(calc ? calc->NewPnt() : nullptr) {}
PntRec::~PntRec() {
  if (p_) calc_->DeletePnt(p_);
}

double PntRec::E() const {
  double e = kNullValue, n = kNullValue, z = kNullValue;
  if (p_) calc_->GetPntCoords(p_, e, n, z);
  return e;
}
double PntRec::N() const {
  double e = kNullValue, n = kNullValue, z = kNullValue;
  if (p_) calc_->GetPntCoords(p_, e, n, z);
  return n;
}
double PntRec::Z() const {
  double e = kNullValue, n = kNullValue, z = kNullValue;
  if (p_) calc_->GetPntCoords(p_, e, n, z);
  return z;
}
void PntRec::Set(double e, double n, double z) {
  if (p_) calc_->SetPntCoords(p_, e, n, z);
}

}  // namespace tw::model
