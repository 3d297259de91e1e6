#pragma once
// The three small dialogs of total-station measuring: the target heights (prism,
// reflectorless, temporary) and which one is current; a typed observation (angles and, when
// asked, a slope distance); and a typed distance, or the next reading of a laser distance meter.
// Values are shown and parsed in the job's units; a field that does not parse keeps its value.
// Built on the caller's stack and run modally; user-interface thread only.

#include "app/measure/MeasureSeams.h"
#include "app/shell/XGDialog.h"
#include "tools/base/EditEx.h"

class CDlgTargetHeight : public CXGDialog {
 public:
  enum : int {
    kTempLabel = 1669,
    kTemporary = 1668,
    kCurrentLabel = 1673,
    kCurrent = 1674,
    kTempHeight = 759,
    kReflectorless = 1672,
    kPrism = 1667,
  };
  static constexpr UINT kTemplate = 188;
  CDlgTargetHeight();
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // Heights in the job's unit (kNull undefined), and the temporary switch.
  double m_dPrism = tw::measure::kNull, m_dReflectorless = tw::measure::kNull, m_dTemporary = tw::measure::kNull;
  int m_bTemporary = 0;
  // The text the current-height field shows.
  CString CurrentHeightText() const;

 protected:
  void ReadFields();
  void RefreshTexts();
  CEditEx m_prism, m_reflectorless, m_temporary;
};

class CDlgManualShot : public CXGDialog {
 public:
  enum : int { kHorizontal = 832, kZenith = 751, kDistance = 770 };
  static constexpr UINT kTemplate = 73;
  CDlgManualShot();
  // Keeps the observation as the start of the next entry when all three values are defined.
  static void SaveLastObservation(double horizontal, double zenith, double slope);
  static TSObservation LastObservation();
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  int m_nEntryMode = 1;  // 1 angles and distance, else angles only
  double m_dHorizontal = 0.0, m_dZenith = 90.0, m_dSlope = 0.0;

 protected:
  void ReadField(int id);
  void RefreshTexts();
  CEditEx m_horizontal, m_zenith, m_slope;
};

class CManualDistanceDlg : public CXGDialog {
 public:
  enum : int { kDistanceField = 1238, kSlope = 1196, kHorizontal = 1203 };
  static constexpr UINT kTemplate = 1948;
  CManualDistanceDlg();
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  int m_nKind = 1;  // 1 slope distance (radio 1196), 0 horizontal (1203)
  int m_bShowSlope = 0;
  double m_dDistance = 0.0;
  CString m_strTitle;
  int IsWaiting() const { return m_bWaiting; }

 protected:
  void StopWaiting();
  void ShowDistance();
  int m_bWaiting = 0;
  CEditEx m_distance;
};
