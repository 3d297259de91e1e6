#pragma once
// The small bars the main frame docks over the map: the map-view bar, which lets a modeless
// dialog step aside so the surveyor can look at the map and come back; the section view bar,
// which holds the cross-section drawing of alignment slope staking; and the map point bar.
// The frame creates them hidden, once, and shows them by user-interface mode.

#include "tools/base/Btn.h"
#include "tools/base/XGToolbar.h"

class CXGDialog;

class CMapViewBar : public CXGToolbar {
 public:
  static constexpr UINT kTemplate = 2578;
  static constexpr UINT kClose = 52;
  // The close button never grows wider than this, however wide the screen.
  static constexpr int kMaxButtonWidth = 398;

  CMapViewBar();
  ~CMapViewBar() override;

  // Remembers the dialog that stepped aside; the close button brings it back.
  void Show(CXGDialog* caller);
  CXGDialog* GetCaller() const { return m_pCaller; }
  void ForgetCaller() { m_pCaller = nullptr; }
  CBtn& CloseButton() { return m_btnClose; }
  // Lays the button out when the bar has been shown and the button exists.
  void Layout();

  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  CBtn m_btnClose;
  CXGDialog* m_pCaller = nullptr;
  int m_bButtonReady = 0;
  int m_bLayoutNeeded = 1;
};

class CNDCSectionViewbar : public CXGToolbar {
 public:
  static constexpr UINT kTemplate = 2636;
  static constexpr UINT kView = 2611;

  CNDCSectionViewbar();
  ~CNDCSectionViewbar() override;

  // The graphics driver's segment key of the section drawing; 0 until the map's graphics
  // control has a driver on the bar's view control (the map view supplies it).
  long Show();
  void Layout();

  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;

 private:
  CWnd* m_pView = nullptr;  // the template's control, owned by the bar's window
  long m_nKey = 0;          // its driver segment once the map has taken it over
  int m_bLayoutNeeded = 1;
};

// The bar of the plain map screen (UI mode 19), shown when the surveyor leaves the main menu
// for the map: its menu key (and Escape) goes back to the main menu, its help key opens the
// screen's help page.
class CMapToolbar : public CXGToolbar {
 public:
  static constexpr UINT kTemplate = 2189;
  static constexpr UINT kMenu = 2190;
  static constexpr UINT kHelp = 2191;
  static constexpr int kHelpWidth = 48;

  CMapToolbar();
  ~CMapToolbar() override;

  // Sets the buttons up on the first call, lays them out and gives the menu key the focus.
  void Show();
  void Layout();
  CBtn& MenuButton() { return m_btnMenu; }
  CBtn& HelpButton() { return m_btnHelp; }

  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  CBtn m_btnMenu;
  CBtn m_btnHelp;
  int m_bButtonsReady = 0;
};
