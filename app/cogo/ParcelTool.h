#pragma once
// The parcel tool over the map (UI mode 20), up when the surveyor taps a parcel's boundary:
// the parcel's description and owner, its boundary drawn in the work area, store the boundary
// as job points, back to the parcels list, done and close (Esc).
//
// The parcel is kept by its group's and its own name and looked up in the job's document on
// every store: a parcel gone with its job is never followed. User-interface thread only.

#include "app/mapview/MapToolBar.h"
#include "platform/framework/values/CString.h"
#include "tools/base/Btn.h"

class ParcelLQ;

class CParcelTool : public CMapToolBar {
 public:
  static constexpr UINT kTemplate = 2028;
  static constexpr int kUIMode = 20;
  enum : UINT { kList = 923, kDone = 1016, kStore = 1771, kClose = 52, kInfo = 1774 };
  // The main frame's command that opens the parcels list.
  static constexpr UINT kListCommand = 1913;

  CParcelTool();
  ~CParcelTool() override;

  // Each start on a tapped parcel: the buttons the first time, the information text, the
  // boundary drawn.
  void Activate(ParcelLQ* parcel);
  // The job closes: the parcel is forgotten.
  void JobClosed();
  // The parcel as it is now in the job (null when none or gone).
  ParcelLQ* Parcel() const;
  const CString& Info() const { return m_strInfo; }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Layout() override;

  void OnDone();
  void OnClose();
  void OnList();
  void OnStorePoints();
  // Draws the parcel's boundary into the work area's "stakeline" sketch (colour 5).
  void DrawParcel();

  // The store question (yes: points only); the test answers it.
  virtual int AskYesNo(const CString& title, const CString& text);

 private:
  CBtn m_btn[4];
  CString m_strInfo;
  CString m_group, m_name;
  int m_bLayoutPending = 0;
  // The buttons are set up once, at the first activation.
  int m_bButtonsReady = 0;
};
