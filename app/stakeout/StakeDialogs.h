#pragma once
// Two small modal dialogs of stake-out: the stake information (the angles and distances that aim
// the total station at the target; turn the instrument there, zero its circle on the target, or
// cancel the stake-out) and the stake height (one design elevation, typed or taken from a job
// point). Both live on their caller's stack for one use.

#include "app/shell/StaticEx.h"
#include "app/shell/XGDialog.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"
#include "tools/calc/SurveyState.h"

class StkManager;

class CStakeInfoDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 2091;
  static constexpr UINT kTurn = 1413, kHorizontal = 2883, kZenith = 2882, kSlope = 2009, kHorizDist = 2881;
  static constexpr UINT kLabels[8] = {2885, 2886, 2887, 2884, 2883, 2882, 2009, 2881};

  CStakeInfoDlg(StkManager& manager, CWnd* parent = nullptr);
  void SetCaption(const CString& caption) { m_caption = caption; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The middle key: zero the horizontal circle on the target direction.
  void OnSetCircle();
  void Refresh();

  TSObservation m_obs{0.0, 0.0, 0.0, 0.0};
  int m_bTurn = 1;

 private:
  StkManager& m_mgr;
  CString m_caption;
  CStaticEx m_labels[8];
};

class CStakeHgtDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 2908;
  static constexpr UINT kElevation = 2958, kFromPoint = 1151;

  CStakeHgtDlg(StkManager& manager, CWnd* parent = nullptr);
  double Elevation() const { return m_elevation; }
  void SetElevation(double value) { m_elevation = value; }

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnElevationKillFocus();
  void OnFromPoint();
  void Refresh();

 private:
  StkManager& m_mgr;
  double m_elevation = 0.0;
  CEditEx m_edit;
  CBtn m_btnPoint;
};
