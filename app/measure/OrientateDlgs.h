#pragma once
// The two dialogs of the station setup work flow: the modeless setup dialog (occupied point,
// backsight point or azimuth, instrument and target heights) and the modal backsight result
// dialog (the measured backsight, the circle the instrument gets, and the distance and
// elevation checks, out-of-tolerance figures in bold red). Each keeps a SetupRecord and hands
// out copies. User-interface thread only.

#include "app/measure/Orientate.h"
#include "app/shell/StaticEx.h"
#include "app/shell/XGDialog.h"
#include "tools/base/EditEx.h"

class COrientateSetupDlg : public CXGDialog {
 public:
  enum : int {
    kOccupied = 2863,
    kOnPoint = 2855,
    kByAzimuth = 2862,
    kBacksight = 772,
    kAzimuth = 746,
    kDistance = 745,
    kInstrumentHeight = 2657,
    kTargetHeight = 1235,
    kTargetButton = 1153,
  };
  static constexpr UINT kPortraitTemplate = 2859;
  static constexpr UINT kLandscapeTemplate = 2861;

  COrientateSetupDlg();
  void SetRecord(const SetupRecord& record) { m_record = record; }
  SetupRecord GetRecord() const { return m_record; }
  int m_bMultiSet = 0;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Refresh();

 protected:
  // The target height dialog (tests answer it).
  virtual void RunTargetHeight();
  void Notice(int textId);
  void ReadPoint(int id);
  void ReadNumber(int id);

  SetupRecord m_record;
  CEditEx m_occupied, m_backsight, m_azimuth, m_height;
};

class COrientateResultDlg : public CXGDialog {
 public:
  enum : int {
    kSummary = 1518,
    kCircleMode = 2779,
    kCircleValue = 2866,
    kComputedDistance = 1856,
    kDistanceResidual = 2874,
    kMeasuredElevation = 2876,
    kElevationCaption = 28739,
    kResidualCaption = 28740,
    kElevationResidual = 2875,
  };
  static constexpr UINT kPortraitTemplate = 2860;
  static constexpr UINT kLandscapeTemplate = 2862;
  static constexpr int kRemeasure = 100;

  COrientateResultDlg();
  void SetRecord(const SetupRecord& record) { m_record = record; }
  SetupRecord GetRecord() const { return m_record; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Refresh();
  // Whether the distance and elevation residuals are shown red (out of tolerance).
  bool DistanceRed() const { return m_bDistanceRed; }
  bool ElevationRed() const { return m_bElevationRed; }
  CString SummaryText() const { return m_strSummary; }

 protected:
  SetupRecord m_record;
  CStaticEx m_distanceResidual, m_elevationResidual;
  CString m_strSummary;
  bool m_bDistanceRed = false, m_bElevationRed = false;
};

// The result dialog's figures: which residuals break the instrument profile's tolerances
// (distance residual against tolerance 6, elevation residual seen from the station in arc
// seconds against tolerance 5).
struct ResidualCheck {
  bool distanceRed = false, elevationRed = false;
};
ResidualCheck CheckResiduals(const SetupRecord& record, double distanceTolerance, double verticalSeconds);
