#pragma once
// The compute-and-store bar (UI mode 14): a new job point straight below a chosen one (an invert
// under a manhole rim): the chosen point's easting and northing, its elevation less the depth.
// The point goes through the store/edit point dialog; the raw file gets a note of the derivation
// and the store-point record.
//
// OK re-checks the depth and the chosen point's elevation: a chosen point without elevation, or a
// depth that does not read (two point names joined by ".." where one is unknown), stores nothing.

#include "platform/framework/values/CString.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"
#include "app/mapview/MapToolBar.h"
#include "tools/calc/Crds.h"

class CgPointLQ;

class CInvertTool : public CMapToolBar {
 public:
  static constexpr UINT kTemplate = 2113;
  enum : UINT { kStore = 1, kChoose = 1787, kDepthLabel = 1616, kDepth = 1799, kClose = 52 };

  CInvertTool();
  ~CInvertTool() override;

  void Activate();
  // The chosen point (as the select-point bar hands it over).
  void ChoosePoint(CgPointLQ* point);
  // The depth as typed; reads it and runs the ready test.
  void SetDepthText(const CString& text);
  // 1 when a point was stored.
  int StoreInvertPoint();

  int IsReady() const { return m_bReady; }
  double GetDepth() const { return m_dDepth; }
  const CString& GetChosenName() const { return m_strChosen; }
  void Layout() override;

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  static void PointChosen(int code, CgPointLQ* point);
  void ReadDepth();
  void UpdateControls();

  CBtn m_btnStore, m_btnChoose, m_btnClose;
  CEditEx m_editDepth;
  CString m_strDepth;
  CString m_strChosen;
  int m_bReady = 0;
  double m_dDepth = 0.0;
  PNT m_derived{};
  PNT m_chosen{};
  int m_bControlsReady = 0;
  bool m_bUpdating = false;
};
