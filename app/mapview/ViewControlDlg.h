#pragma once
// The view control bar docked over the map for looking around: plan view, real-time zoom, zoom
// window, pan, previous view and the observation bar on its first page; orbit, map display
// settings, background maps and help on its second. A page button switches the pages, which
// share one row. While a camera mode is on, the arrow keys step the camera (and Escape leaves the
// mode). The main frame makes the bar once and keeps it; it and the stake-out bar switch the
// model to grey and back through SetModelDisplayMode.

#include <vector>

#include "platform/framework/values/CString.h"
#include "tools/base/Btn.h"
#include "app/mapview/MapToolBar.h"

class CViewControlDlg : public CMapToolBar {
 public:
  static constexpr UINT kTemplate = 2065;
  // Commands (also the buttons' ids).
  enum : UINT {
    kPage = 1739,
    kObservation = 1156,
    kPlanView = 2816,
    kZoom = 2817,
    kZoomWindow = 2818,
    kPan = 2819,
    kPreviousView = 1188,
    kOrbit = 2820,
    kDisplaySettings = 3025,
    kBackgroundMaps = 24,
    kHelp = 23,
    kGreyModel = 1186,
    kSurfaces = 25,
  };
  static constexpr int kButtons = 13;
  // The camera modes.
  enum { kNone = 0, kZoomMode = 1, kZoomWindowMode = 2, kPanMode = 6, kOrbitMode = 12 };

  CViewControlDlg();
  ~CViewControlDlg() override;

  // Sets the buttons up once and shows page 0.
  void InitButtons();
  // 1 normal model colours, 0 grey; the map is not refreshed.
  void SetModelDisplayMode(int mode);
  int GetModelDisplayMode() const { return m_nDisplayMode; }
  int GetCameraMode() const { return m_nCameraMode; }
  // The frame drops the camera mode when a tool asks the map for a pick.
  void SetCameraMode(int mode) { m_nCameraMode = mode; }
  // Orbiting was switched on or off elsewhere (the 3D bar): the orbit key and flag follow.
  void OrbitSwitched(int on);
  int GetPage() const { return m_nPage; }
  void ShowPage(int page);
  CBtn* Button(UINT id);
  // The help menu's entries: (item, text id); the second only while the instrument bar shows.
  std::vector<std::pair<int, UINT>> HelpMenuItems() const;
  // Runs a help menu item (1 this bar, 2 the instrument bar, 3 the current mode's bar).
  void RunHelpItem(int item);
  // Column width for a client width: one seventh less one pixel, at most 60.
  static int ColumnWidth(int clientWidth);
  void Layout() override;

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  // Shows the help menu under the button and answers the chosen item (0 none).
  virtual int TrackHelpMenu();
  // Whether the main frame shows its instrument tool bar now.
  virtual bool InstrumentBarShown() const;

 private:
  void ToggleCamera(int mode);
  void OnOrbit();
  void RefreshChecks();

  CBtn m_buttons[kButtons];
  int m_nCameraMode = kNone;
  int m_bOrbit = 0;
  int m_nDisplayMode = 1;
  int m_bButtonsReady = 0;
  int m_nOrbitCheck = 0;
  int m_nPage = 0;
};
