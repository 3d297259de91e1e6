#pragma once
// The calculation library as the model uses it: its point record and the coordinate-geometry,
// stationing and spiral routines the geometry elements compute with. By default these are the
// calculation library's own routines (tools/calc); a test or a tool may install another
// implementation in their place for a while and put the library back by installing null.
//
// The library keeps one current station element and one current spiral for each thread, so
// the model sets them up again (on the calling thread) before every query that uses them;
// the modes it computes with (distance unit, grid scale factor) are one record shared by all
// threads and read whole per call (tools/calc/CalcModes.h). Installing an implementation is
// for tests and tools: it is seen by every thread.

#include "platform/framework/values/CString.h"

struct PNT;  // the calculation library's point record (easting, northing, elevation, texts)

namespace tw::model {

class CalcServices {
 public:
  virtual ~CalcServices() = default;

  // Point records: a new record is reset as crds_initPnt leaves it.
  virtual PNT* NewPnt() = 0;
  virtual void DeletePnt(PNT* p) = 0;
  virtual void crds_initPnt(PNT* p) = 0;
  virtual void GetPntCoords(const PNT* p, double& e, double& n, double& z) = 0;
  virtual void SetPntCoords(PNT* p, double e, double n, double z) = 0;
  virtual CString GetPntName(const PNT* p) = 0;

  virtual double dist(PNT* a, PNT* b) = 0;
  virtual double azm(PNT* from, PNT* to) = 0;
  virtual double normang(double angle) = 0;
  virtual double difazm(double a, double b) = 0;
  virtual double shrtang(PNT* back, PNT* middle, PNT* ahead) = 0;
  virtual int dcalc_trav(PNT* from, double azimuth, double distance, PNT* to) = 0;
  virtual int cogoCalc_samePnts(PNT* a, PNT* b) = 0;
  virtual int crvdir(PNT* a, PNT* b, PNT* c) = 0;
  virtual int intersect(PNT* p1, PNT* p2, int kind, PNT* first, PNT* second, double value1, double value2) = 0;

  // kind: 0 line, 1 arc, 2 three-point curve, 3 spiral.
  virtual int stacalc_initWithPnts(int kind, int longArc, double startStation, PNT* start, PNT* spiralPoint,
                                   PNT* centre, PNT* spiralPoint2, PNT* end) = 0;
  virtual int stacalc_xy(double station, double offset, PNT* out) = 0;
  virtual int stacalc_staoff(PNT* point, double* station, double* offset) = 0;

  virtual int spiral_calcFromLxmlParams(PNT* start, PNT* pi, PNT* end, double length, bool startInfinite,
                                        double radiusStart, bool endInfinite, double radiusEnd, int clockwise,
                                        int clothoid) = 0;
  virtual int spiral_xy(double distance, double offset, PNT* out) = 0;
};

// The calculation library's routines, one for one.
class CalcLibServices : public CalcServices {
 public:
  PNT* NewPnt() override;
  void DeletePnt(PNT* p) override;
  void crds_initPnt(PNT* p) override;
  void GetPntCoords(const PNT* p, double& e, double& n, double& z) override;
  void SetPntCoords(PNT* p, double e, double n, double z) override;
  CString GetPntName(const PNT* p) override;

  double dist(PNT* a, PNT* b) override;
  double azm(PNT* from, PNT* to) override;
  double normang(double angle) override;
  double difazm(double a, double b) override;
  double shrtang(PNT* back, PNT* middle, PNT* ahead) override;
  int dcalc_trav(PNT* from, double azimuth, double distance, PNT* to) override;
  int cogoCalc_samePnts(PNT* a, PNT* b) override;
  int crvdir(PNT* a, PNT* b, PNT* c) override;
  int intersect(PNT* p1, PNT* p2, int kind, PNT* first, PNT* second, double value1, double value2) override;
  int stacalc_initWithPnts(int kind, int longArc, double startStation, PNT* start, PNT* spiralPoint, PNT* centre,
                           PNT* spiralPoint2, PNT* end) override;
  int stacalc_xy(double station, double offset, PNT* out) override;
  int stacalc_staoff(PNT* point, double* station, double* offset) override;
  int spiral_calcFromLxmlParams(PNT* start, PNT* pi, PNT* end, double length, bool startInfinite, double radiusStart,
                                bool endInfinite, double radiusEnd, int clockwise, int clothoid) override;
  int spiral_xy(double distance, double offset, PNT* out) override;
};

// The implementation in use: the installed one, else the calculation library (never null).
CalcServices* GetCalcServices();
// Installs an implementation; null puts the calculation library back.
void SetCalcServices(CalcServices* calc);

// A scratch point record from the installed library, freed with the object. Without a
// library it holds no record (get() is null).
class PntRec {
 public:
  explicit PntRec(CalcServices* calc);
  ~PntRec();
  PntRec(const PntRec&) = delete;
  PntRec& operator=(const PntRec&) = delete;

  PNT* get() const { return p_; }
  operator PNT*() const { return p_; }
  double E() const;
  double N() const;
  double Z() const;
  void Set(double e, double n, double z);

 private:
  CalcServices* calc_;
  PNT* p_;
};

}  // namespace tw::model
