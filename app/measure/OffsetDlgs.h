#pragma once
// The offset dialogs of the instrument bar's measure modes:
// - CAngleOffsetDlg (modes 5 angle offset and 6 remote height): two slots, the object's
//   direction sighting (angles only) and the prism's distance sighting; each measure button
//   closes the dialog so the surveyor aims and measures with the bar, and the observation comes
//   back into the slot chosen; with both filled the result is previewed and Store stores the
//   reduced point. Owned by the survey manager.
// - CDistOffsetDlg (mode 7): the three offsets of the wanted point from the prism (along the
//   line of sight, across it and in height) as magnitudes with their sign buttons, and the
//   horizontal sense. The signs are kept from one use to the next; the values start at 0.
// Modal; user-interface thread only.

#include <memory>

#include "app/measure/MeasureDialog.h"
#include "app/measure/MeasureSeams.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"

class CGridCtrl;
class SurveyManager;

class CAngleOffsetDlg : public CMeasureDialog {
 public:
  static constexpr UINT kTemplate = 2657;
  enum : int { kGrid = 62400, kMeasureDirection = 1151, kMeasureDistance = 1157, kStore = 2837, kResult = 2799 };
  explicit CAngleOffsetDlg(SurveyManager& manager);
  ~CAngleOffsetDlg() override;

  // mode 0 angle offset, 1 remote height. reset 1 empties both slots; otherwise an observation
  // goes into the current slot with the instrument height now in force.
  void Prepare(const TSObservation* obs, int mode, int reset);
  // The grid's texts, the store button and the result text.
  void Refresh();
  void OnMeasureDirection();
  void OnMeasureDistance();
  void OnStore();

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;

  static bool IsEmptySlot(const TSObservation& o);
  int m_nMode = 0;
  TSObservation m_obs[2];
  double m_dHeight[2] = {tw::measure::kNull, tw::measure::kNull};
  int m_nSlot = 0;
  CString m_strResult;
  int m_bStoreEnabled = 0;
  // Rows 1 to 5 of grid columns 1 and 2, as last shown.
  CString m_cells[6][3];

 private:
  void ShowGrid();
  SurveyManager& m_manager;
  std::unique_ptr<CGridCtrl> m_grid;
  CBtn m_btnDirection, m_btnDistance, m_btnStore;
  int m_bLayoutPending = 1;
};

class CDistOffsetDlg : public CMeasureDialog {
 public:
  static constexpr UINT kTemplate = 714;
  enum : int {
    kHorizontal = 763,
    kLeftRight = 1833,
    kVertical = 781,
    kLeftRightSign = 1838,
    kHorizontalSign = 2596,
    kVerticalSign = 2597,
    kSenseNormal = 2598,
    kSenseReversed = 2599,
  };
  CDistOffsetDlg();

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Refresh();
  // The three offsets signed as OnOK leaves them (for a dialog that was not shown, too).
  void ApplySigns();

  // Magnitudes while the dialog is up; signed after OK.
  double m_dHorizontal = 0.0, m_dLeftRight = 0.0, m_dVertical = 0.0;
  int m_nHorizontalSign = 1, m_nLeftRightSign = 1, m_nVerticalSign = 1;
  int m_nSense = 1;
  CString m_strHorizontal, m_strLeftRight, m_strVertical;

  // The horizontal sense, remembered for the program run (the instrument's own value).
  static int& RememberedSense();

 private:
  void ReadEdit(int id);
  CEditEx m_edits[3];
  CBtn m_signs[3];
};
