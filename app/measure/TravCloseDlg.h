#pragma once
// How the measured traverse closes on known coordinates: length, legs, linear, angular and
// elevation misclosures and the precision ratios, shown and left in the raw file as notes; and
// the three adjustments (compass rule, angular, elevation), each written as adjusted-point
// records followed by a re-computation of the whole raw file. Opened modally by the traverse
// definition over its station list; user-interface thread only.

#include "app/measure/MeasureDialog.h"
#include "app/measure/MeasureSeams.h"

class CTravDefineDlg;

class CTravCloseDlg : public CMeasureDialog {
 public:
  enum : int {
    kLength = 1715,
    kLegs = 872,
    kLinear = 2022,
    kNorthEast = 864,
    kAngular = 854,
    kHorizontalPrecision = 909,
    kElevation = 1825,
    kVerticalPrecision = 911,
    kCompass = 1996,
    kAngularAdjust = 1997,
    kElevationAdjust = 1998,
  };
  static constexpr UINT kTemplate = 712;
  static constexpr int kTextIds[8] = {
      kLength, kLegs, kLinear, kNorthEast, kAngular, kHorizontalPrecision, kElevation, kVerticalPrecision};
  explicit CTravCloseDlg(CTravDefineDlg& define);

  // What opening does before the window shows: the flags and the first computation.
  void Start();
  void ComputeClosure();
  void WriteClosureNotes();
  // The adjustments; ask 0 applies without the question. 1 when applied.
  int CompassAdjust(int ask = 1);
  int AngularAdjust(int ask = 1);
  int ElevationAdjust(int ask = 1);

  BOOL OnInitDialog() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  CString TextOf(int id) const;
  int m_bClosingDefined = 1;
  int m_bClosingStationKnown = 1;
  const PNT* m_pKnown = nullptr;
  const PNT* m_pComputed = nullptr;
  double m_dAngular = 0.0;
  double m_dMisclosure = 0.0, m_dElevation = 0.0;
  CString m_texts[8];

 private:
  void TakeJobPositions();
  int Ask(int questionId, int ask);
  void Finish(int noteId);
  void ShowTexts();
  TSC_STAT& State();
  CTravDefineDlg& m_define;
};
