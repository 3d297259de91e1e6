#pragma once
// The divide-line bar (UI mode 27): one segment of a figure divided by a number of equal parts,
// by an interval distance or, on an arc about a centre, by an interval angle. The division
// points are previewed while the value is typed; on store each becomes a new job point (role
// entered, with its store-point record in the raw file) and the figure is rebuilt with them as
// nodes. The rebuilt figure keeps the divided figure's feature; each piece of a divided arc is
// an arc about the same centre turning the same way, the short or long way round as the piece
// itself is. Stations are i times the interval, so no spurious point lands next to the end. When
// the point store refuses a division point the old figure stays and the partial new one goes.

#include <vector>

#include "app/shell/ComboEx.h"
#include "platform/framework/values/CString.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"
#include "tools/base/SegmentPnt.h"
#include "app/mapview/MapToolBar.h"
#include "tools/model/Object.h"

class CLinePartitionToolbar : public CMapToolBar, public Object {
 public:
  static constexpr UINT kTemplate = 2979;
  enum : UINT { kLabel1 = 2991, kLabel2 = 2992, kMode = 2759, kValue = 2990, kStore = 1151, kBack = 1501 };

  CLinePartitionToolbar();
  ~CLinePartitionToolbar() override;

  // The stations (distances from the segment's start) of a division: mode 0 by count, 1 by
  // distance, 2 by angle (radius: the arc's, or below 0 when it is none); empty when the
  // mode's condition fails.
  static std::vector<double> Stations(int mode, double value, double length, double radius);

  void Activate(segment_pnt* node);
  void SetMode(int mode);
  // The value as typed (and as the field is left with leave 1).
  void SetValueText(const CString& text, int leave);
  void UpdatePreview(int clearOnly);
  // 1 when the figure was rebuilt.
  int Store();

  int GetMode() const { return m_nMode; }
  double GetValue() const { return m_dValue; }
  const CString& GetValueText() const { return m_strValue; }
  int StoreEnabled() const { return m_bStoreEnabled; }
  const std::vector<PNT>& Preview() const { return m_preview; }
  void Layout() override;

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void FormatValue();
  // Closes the bar and opens the figure-line commands on its segment again.
  void Back();
  void ReadValue(const CString& text);
  std::vector<double> CurrentStations(bool* condition);
  void UpdateControls();

  CComboEx m_comboMode;
  CEditEx m_editValue;
  CBtn m_btnStore, m_btnBack;
  CString m_strValue;
  int m_bStoreEnabled = 0;
  int m_nMode = 0;
  double m_dValue = 2.0;
  segment_pnt* m_pNode = nullptr;
  std::vector<PNT> m_preview;
  int m_bControlsReady = 0;
  bool m_bUpdating = false;
};
