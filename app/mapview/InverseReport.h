#pragma once
// The report of the inverse and area tool bar: for each leg of its list, the inverse of a straight
// leg or the elements of an arc leg (about a centre either way, or through a third point), in two
// passes (as measured, then with the survey's scale factor), with the angle turned from the
// previous leg and the running total; when the legs come back to the first point, the enclosed
// area (in the job's two area units) and the perimeter. The newest leg's report goes to the
// job's COGO history when it differs from the one logged last.
//
// An arc through a third point is the arc that holds that point, also when it is the longer way
// round; its area is that arc's circular segment, on the side the arc turns.

#include "platform/framework/values/CString.h"
#include "tools/calc/Crds.h"

class CSurveyUtility;

class CInverseReport {
 public:
  // Where the reports go (the job's COGO history); none by default.
  using Logger = void (*)(const CString& report);

  explicit CInverseReport(CSurveyUtility& units) : m_units(units) {}

  // A recomputation starts over: previous-leg azimuth 180, running total 0, the area at the
  // list's first point.
  void Start(const PNT& first);
  CString InverseLine(const PNT& a, const PNT& b);
  // kind 2 clockwise about c, 3 counter-clockwise about c, 4 through c.
  CString InverseArc(const PNT& a, const PNT& b, const PNT& c, int kind);

  void SetScaleFactor(double f) { m_dScale = f; }
  void SetLogger(Logger logger) { m_pLogger = logger; }
  // Hands the report of the leg computed last to the logger, unless it was the last logged:
  // a recomputation of the whole list logs only its newest leg.
  void LogLast();
  void ForgetLogged() { m_strLastLogged.Empty(); }

  const CString& LastReport() const { return m_strReport; }
  const CString& LastLogged() const { return m_strLastLogged; }
  const CString& LastAzimuthText() const { return m_strAzimuth; }
  const CString& LastDistanceText() const { return m_strDistance; }
  double LastAzimuth() const { return m_dAzimuth; }
  double LastDistance() const { return m_dDistance; }
  void ClearLastTexts() { m_strAzimuth.Empty(), m_strDistance.Empty(); }
  double RunningTotal() const { return m_dTotal; }
  // The area and perimeter of the last closure (null value before any).
  double LastArea() const { return m_dLastArea; }
  double LastPerimeter() const { return m_dLastPerimeter; }

  // The arc from a to b about the centre, turning clockwise (direction 1) or counter-clockwise
  // (-1): its swept angle in degrees (0 to 360).
  static double SweepAngle(const PNT& a, const PNT& centre, const PNT& b, int direction);
  // The arc from a through m to b: 1 clockwise, -1 counter-clockwise, 0 when the three points
  // are in one line.
  static int ThroughDirection(const PNT& a, const PNT& m, const PNT& b);

 private:
  CString AreaText();
  // The area walk: a closed chain of straight legs and arcs (signed by their turn).
  void AddLine(const PNT& b);
  void AddArc(const PNT& centre, const PNT& b, double sweepDegrees, int direction);
  bool Closes(const PNT& b) const;

  CSurveyUtility& m_units;
  Logger m_pLogger = nullptr;
  double m_dScale = 1.0;
  double m_dPrevAzimuth = 180.0;
  double m_dTotal = 0.0;
  CString m_strAzimuth, m_strDistance;
  double m_dAzimuth = 0.0, m_dDistance = 0.0;
  CString m_strReport, m_strLastLogged;
  PNT m_first{}, m_last{};
  double m_dAreaSum = 0.0, m_dPerimeter = 0.0;
  double m_dLastArea = kNullValue, m_dLastPerimeter = kNullValue;
};
