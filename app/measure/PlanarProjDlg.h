#pragma once
// The plane of the planar projection (mode 10 of the instrument tool bar): two job points,
// typed or picked in the map, fix a vertical plane; angles-only sightings are then projected
// onto it and stored. The dialog is built for each start and edits the survey manager's two
// plane points in place. User-interface thread only.

#include "app/measure/MeasureDialog.h"
#include "app/measure/MeasureSeams.h"
#include "tools/base/EditEx.h"

class CPlanarProjDlg : public CMeasureDialog {
 public:
  enum : int { kFirst = 1074, kSecond = 1076, kPickFirst = 1831, kPickSecond = 1830 };
  static constexpr UINT kTemplate = 713;
  // Results beyond OK and cancel: pick the first (3) or the second (4) point in the map.
  static constexpr int kPickFirstResult = 3, kPickSecondResult = 4;
  CPlanarProjDlg(PNT& first, PNT& second);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // The name texts from the plane points.
  void Refresh();
  // A typed name into the plane point: a job point's record, or none.
  void LookUpPoint(const CString& name, PNT& point);
  // The plane as a dashed line between its points in the map (when both are job points).
  void DrawPlane();
  static bool IsJobPoint(const PNT& p) { return p.owner != nullptr; }
  CString m_strFirst, m_strSecond;

 private:
  PNT& m_first;
  PNT& m_second;
  bool m_bClosing = false;
  CEditEx m_firstEdit, m_secondEdit;
};
