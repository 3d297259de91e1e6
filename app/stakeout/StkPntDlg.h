#pragma once
// The stake points screen: the surveyor chooses the design point (typed, picked on the map or
// from the coordinate database, the previous or next job point, the job point nearest the
// instrument, or the next one of the stake list) and an optional offset (direction and
// distance); OK hands the stake point to the stake bar and hides the screen, which comes back
// with the same point when navigation ends. Modeless, made once by the stake-out manager.

#include "app/shell/XGDialog.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"
#include "tools/calc/Crds.h"

class StkManager;

class CStkPntDlg : public CXGDialog {
 public:
  static constexpr UINT kPortrait = 2141, kLandscape = 2793;
  static constexpr UINT kName = 2813, kDirection = 1887, kDistance = 1238, kCode = 2812, kListOrder = 1416,
                        kPrevious = 1727, kNext = 1739, kNearest = 1151, kStakeList = 1217;
  static constexpr UINT kCaptions[3] = {2727, 2728, 2710};
  static constexpr UINT kValues[3] = {2661, 2662, 884};

  CStkPntDlg(StkManager& manager, CWnd* parent = nullptr, int landscape = 0);

  int Start(const PNT* point);
  void RefreshTarget();
  void OnNameChange();
  void OnNameKillFocus();
  void OnDirectionKillFocus();
  void OnDistanceKillFocus();
  void OnPrevious();
  void OnNext();
  void OnNearest();
  void OnListOrder();
  void OnStakeList();

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL DestroyWindow() override;

  const PNT& DesignPoint() const { return m_design; }
  const PNT& StakePoint() const { return m_stake; }
  double OffsetDirection() const { return m_direction; }
  double OffsetDistance() const { return m_distance; }
  void SetOffset(double direction, double distance) {
    m_direction = direction;
    m_distance = distance;
  }
  int OkEnabled() const { return m_okEnabled; }
  int NearestEnabled() const { return m_nearestEnabled; }
  int ListOrderChecked() const { return m_listOrder; }
  void SetListOrderChecked(int on) { m_listOrder = on; }
  const CString& NameText() const { return m_name; }
  void SetNameText(const CString& name);
  const CString& CodeText() const { return m_code; }
  const CString& ValueText(int axis) const { return m_values[axis]; }

 private:
  void Step(bool next);
  void DataOut();
  void ReadFields();
  void Resolve();

  StkManager& m_mgr;
  PNT m_design{};
  PNT m_stake{};
  double m_direction = 0.0, m_distance = 0.0;
  int m_listOrder = 0;
  int m_okEnabled = 0, m_nearestEnabled = 0;
  CString m_name, m_code, m_dirText, m_distText;
  CString m_captions[3], m_values[3];
  CEditEx m_edName, m_edDirection, m_edDistance;
  CBtn m_btnPrev, m_btnNext, m_btnNearest, m_btnList;
  int m_bReady = 0;
};
