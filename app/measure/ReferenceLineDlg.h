#pragma once
// The reference line (mode 28 of the instrument tool bar): the station set up in a frame laid
// along a line of marks. The surveyor types the line's bearing, the distances from the first
// measured point A to the first mark C, between the marks C and D and from D to the last
// measured point B, and the instrument height; then measures A and B. The dialog places the
// line with A at N 5000, E 5000, Z 100, solves the station from the two sightings, shows how
// far the typed length misses the measured one and, on OK, stores the station, A, C, D and B
// and makes the station with A as backsight the current setup.
//
// Modeless: the survey manager makes it on first use and keeps it; it hides while a point is
// measured and while the map is shown. User-interface thread only.

#include "app/measure/MeasureCalc.h"
#include "app/measure/MeasureDialog.h"
#include "app/measure/MeasureSeams.h"
#include "tools/base/EditEx.h"

class CReferenceLineDlg : public CMeasureDialog {
 public:
  enum : int {
    kHeight = 2657,
    kSeparation = 2999,
    kBearing = 1887,
    kFirst = 772,
    kLast = 746,
    kMeasureA = 1157,
    kMeasureB = 1158,
    kResult = 1553,
  };
  static constexpr UINT kLandscape = 2987, kPortrait = 2988;
  static constexpr const char* kSketch = "referenceline";
  CReferenceLineDlg();

  // Every typed value undefined and the flags cleared; the observations stay but count again
  // only once measured anew.
  void Reset();
  // A sighting measured in the mode: A's or B's as the last measure key chose; the dialog is
  // shown again.
  void AddObservation(TSObservation obs);
  void Refresh();
  void Compute();
  static double AngleAtFirstPoint(double dSA, double dAB, double dSB);
  void DrawSketch();
  void OnShowMap();

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // Typed values, the sightings and what was computed (points, station, misfit, flags).
  tw::measure::ReferenceLine m_line;
  int m_nCurrentPoint = 0;  // 0 the next sighting is A's, 1 B's
  int m_bMeasuredA = 0, m_bMeasuredB = 0;
  CString m_strHeight, m_strSeparation, m_strBearing, m_strFirst, m_strLast, m_strResult;

 private:
  void StartMeasure(int point);
  double* ValueOf(int id);
  bool m_bClosing = false;
  CEditEx m_height, m_separation, m_bearing, m_first, m_last;
};
