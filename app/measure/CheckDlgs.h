#pragma once
// The checks of a station setup and the benchmark shot:
// - CDlgCheckBs: a new backsight reading against the setup's stored one and against the
//   coordinates; the new reading can be adopted as the setup's backsight.
// - CDlgCheckShot: a known job point against its position measured again (an observation from
//   the current setup, or a position given by other means, e.g. GNSS).
// - CDlgShootBm: the station elevation from a shot to a point of known elevation.
// No tolerance is applied: the differences are shown and left in the raw file as notes. Built
// on the caller's stack and run modally; user-interface thread only.

#include "app/measure/MeasureDialog.h"
#include "app/measure/MeasureSeams.h"
#include "tools/base/EditEx.h"

class COrientate;

class CDlgCheckBs : public CMeasureDialog {
 public:
  enum : int {
    kReset = 1783,
    kDifference = 1855,
    kNewAngle = 1854,
    kStoredAngle = 1853,
    kComputedDist = 1856,
    kDistDifference = 1858,
    kNewDist = 1857,
  };
  static constexpr UINT kTemplate = 177;
  // The setup checked (the current one) and the new backsight reading.
  CDlgCheckBs(COrientate& setup, const TSObservation& reading);
  BOOL OnInitDialog() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // The six texts, by control (computed when the dialog is made).
  CString m_texts[6];
  static constexpr int kIds[6] = {kDifference, kNewAngle, kStoredAngle, kComputedDist, kDistDifference, kNewDist};
  CString TextOf(int id) const;
  CString m_strSummary;
  int m_bReset = 0;
  int m_bNotesWritten = 0;

  // Adopts the new reading: the setup's backsight observation, its setup records written.
  void OnResetBacksight();
  void WriteNotes();

 private:
  void Compute();
  COrientate& m_setup;
  TSObservation m_obs;
};

class CDlgCheckShot : public CMeasureDialog {
 public:
  enum : int {
    kName = 949,
    kCode = 1564,
    kDeltaLabel0 = 2702,
    kDeltaLabel1 = 2703,
    kDeltaLabel2 = 2928,
    kDelta0 = 1848,
    kDelta1 = 1849,
    kDelta2 = 1851,
    kHorizontal = 1850,
    kLabel0 = 2704,
    kLabel1 = 2705,
    kLabel2 = 2929,
    kCoord0 = 1070,
    kCoord1 = 1071,
    kCoord2 = 1514,
  };
  static constexpr UINT kTemplate = 180;
  CDlgCheckShot();
  // Runs the check of the known point against the observation (reduced from the current setup)
  // or, without one, the given computed position; 1 when the first key ended it.
  static int Run(const PNT& known, const TSObservation* obs, const PNT* computed);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // Fills the texts from the known point and the computed one (no window needed).
  void Compute();
  void WriteNotes();

  PNT m_known{};
  const TSObservation* m_pObs = nullptr;
  const PNT* m_pComputedGiven = nullptr;
  PNT m_computed{};
  CString m_strObservation;
  CString m_labels[3], m_deltas[3], m_coords[3], m_horizontal;
  int m_bNotesWritten = 0;
};

class CDlgShootBm : public CMeasureDialog {
 public:
  enum : int {
    kTyped = 1843,
    kFromPoint = 1844,
    kPointName = 765,
    kPick = 1842,
    kElevation = 783,
    kInstrumentHeight = 861,
    kTargetHeight = 838,
    kStation = 1839,
    kCurrent = 1840,
    kDifference = 1841,
  };
  static constexpr UINT kTemplate = 199;
  static constexpr int kPickResult = 3;
  // The benchmark point record, the observation and the instrument height are the caller's
  // (the survey manager's CheckPnt, CheckObs and CheckHI) and are changed in place.
  CDlgShootBm(PNT& benchmark, TSObservation& obs, double& instrumentHeight, COrientate& setup);
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // Recomputes the station elevation and the texts; Accept applies the result without asking.
  void Update();
  int Accept();
  static int HasPoint(const PNT& p) { return p.owner != nullptr; }

  int m_nMode = 1;  // 1 typed elevation, 0 from a job point
  double m_dBenchmark = 0.0;
  double m_dStation = tw::measure::kNull;
  CString m_name, m_elevation, m_hi, m_ht, m_station, m_current, m_difference;
  int m_bCanAccept = 1;

 private:
  void ShowTexts();
  PNT& m_bm;
  TSObservation& m_obs;
  double& m_hi_value;
  COrientate& m_setup;
  CEditEx m_nameEdit, m_elevationEdit, m_hiEdit, m_htEdit;
};
