#pragma once
// The baseline tool bar (UI mode 24): points set out from a baseline between two job points by
// station (along it from the first point) and offset (square to it, left or right of the
// direction from the first to the second point). The map shows both points, the baseline, the
// new point and its offset line; a stored point gets a note and a store-point record in the raw
// file, and the station field is ready for the next value.
//
// User-interface thread only.

#include "platform/framework/values/CString.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"
#include "app/mapview/MapToolBar.h"
#include "tools/calc/Crds.h"
#include "tools/model/Object.h"

class CBaselineToolbar : public CMapToolBar, public Object {
 public:
  static constexpr UINT kTemplate = 2813;
  static constexpr int kUIMode = 24;
  enum : UINT {
    kFirstLabel = 2757,
    kFirst = 2753,
    kSecondLabel = 2758,
    kSecond = 2754,
    kStationLabel = 2709,
    kStation = 1238,
    kOffsetLabel = 2711,
    kOffset = 746,
    kLeft = 1200,
    kRight = 1207,
    kStore = 2837,
    kClose = 2691,
  };

  CBaselineToolbar();

  void Activate();
  // The new point (and the foot of its offset on the baseline); 1 when it could be computed.
  int ComputePoint(PNT* point, PNT* foot);
  void UpdatePreview(int clearOnly);
  // 1 when a point was stored.
  int OnStorePoint();
  void OnClose();
  void InputCallback(int code, void* data, long value, unsigned flags) override;

  // The fields as typed and left.
  void SetFirstName(const CString& name);
  void SetSecondName(const CString& name);
  void SetStation(const CString& text);
  void SetOffset(const CString& text);
  void SetSide(int right);
  int CanStore();

  double GetStation() const { return m_dStation; }
  double GetOffset() const { return m_dOffset; }
  int IsRight() const { return m_bRight; }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Layout() override;

 private:
  void SetUpControls();
  void WriteFields();
  void ReadFields();
  void EndPick();
  void CheckPoint(int which);
  int Resolve(const CString& text, PNT* record, int warn);

  CString m_strStation, m_strOffset, m_strFirst, m_strSecond;
  int m_bSetUp = 0;
  int m_nPickTarget = 0;
  double m_dStation = 0.0, m_dOffset = 0.0;
  int m_bRight = 0;
  PNT m_first{}, m_second{};
  int m_bUpdating = 0;
  int m_bDrawn = 0;  // the work area holds the preview
  CEditEx m_editFirst, m_editSecond, m_editStation, m_editOffset;
  CBtn m_btnStore, m_btnClose;
};
