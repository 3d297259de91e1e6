#pragma once
// The alignment stake-out screen: a station (typed, stepped by the interval or picked from the
// stations of the cross sections), the section point and the offsets and elevations of the
// stake (AlignStakeCalc), a small cross-section view, the section line and the stake on the
// map, and the two stake buttons that hand the point, or the section point as a slope stake,
// to the stake bar. The stake-out manager makes a new one for every start: mode 1 when the
// road settings confirm an alignment, mode 0 when the bar comes back after navigation (the
// remembered station and offsets). User-interface thread only.

#include <memory>

#include "app/shell/XGDialog.h"
#include "app/stakeout/AlignStakeCalc.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"

class AlignmentLQ;
class CNDCControl;
class StkManager;

class CAlignStakeDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplatePortrait = 2145, kTemplateLandscape = 2631;
  static constexpr UINT kStationList = 1693, kStation = 1789, kSectionOffset = 1788, kSide = 1887, kExtraOffset = 1246,
                        kStakeOffset = 1248, kVertOffset = 1247, kDesignElev = 1245, kInterval = 1699,
                        kIntervalLabel = 1888, kSourceLabel = 2600, kView = 2611;
  static constexpr UINT kStakePoint = 1016, kSlopeStake = 1017, kSettings = 1209, kMap = 1723, kPrevStation = 1655,
                        kNextStation = 1659, kPrevPoint = 1772, kNextPoint = 1305, kZoomIn = 2625, kZoomOut = 2626,
                        kRefit = 1299;
  // The position image of the section view.
  static constexpr int kPositionImage = 1445;

  CAlignStakeDlg(StkManager& manager, CWnd* parent = nullptr, int landscape = 0);
  ~CAlignStakeDlg() override;

  void Start(AlignmentLQ* alignment, int mode);

  BOOL OnInitDialog() override;
  BOOL DestroyWindow() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnCancel() override;
  void OnPaint() override;

  void UpdateControlStates();
  // The fields written from the values (save 0) or read into them (save 1).
  void DoDataExchange(int save);
  void OnFieldKillFocus(UINT id);
  void OnStationSelChange();
  void OnStakePoint() { Stake(0); }
  void OnSlopeStake() { Stake(1); }
  void OnSettings();
  void OnMapView();
  void OnPrevStation();
  void OnNextStation();
  void OnPrevSectionPoint();
  void OnNextSectionPoint();
  void OnZoomIn() { Zoom(1.5); }
  void OnZoomOut() { Zoom(0.75); }
  void OnResetZoom();
  // Navigation ended (command 52): the stake graphics go.
  void OnEndNavigation() { ClearStakeGraphics(); }
  void ClearStakeGraphics();
  void UpdateGraphics(int refit);
  void DrawSectionView(int refit);

  AlignStakeCalc& Calc() { return m_calc; }
  int IsZoomed() const { return m_zoomed; }
  int IsLandscape() const { return m_landscape; }
  CNDCControl* View() const { return m_view.get(); }
  // The extents of the last section view drawn: offsets, then elevations.
  const double* ViewExtents() const { return m_extents; }
  // 1 once any section view has been fitted in this run of the program.
  static int FittedOnce();

 private:
  void Stake(int slope);
  void Zoom(double factor);
  void Recompute(int refit = 0);
  void Layout();
  void SetText(UINT id, const CString& text);

  StkManager& m_mgr;
  int m_landscape = 0;
  AlignStakeCalc m_calc;
  AlignmentLQ* m_alignment = nullptr;
  std::unique_ptr<CNDCControl> m_view;
  int m_zoomed = 0;
  double m_extents[4] = {0.0, 0.0, 0.0, 0.0};
  CEditEx m_edits[8];
  CBtn m_buttons[11];
};
