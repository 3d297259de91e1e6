#pragma once
// The two small bars at the bottom of the map screen. CTopoToolbar3 is the bar of the ordinary
// survey screen (UI mode 3): the main menu, the survey entry, the staking menu and the inverse,
// offset and point-pattern tools. CTopoToolbar2 is the bar of the reduced screen (UI mode 4): a
// back key, the main menu and two check keys that choose whether that screen also shows the
// view-control bar and the instrument bar. The main frame makes both once and shows them by
// its mode; the bars open the frame's tools and menus directly (MainFrameCalls.h), a tool the
// program does not have answering "none".
// User-interface thread only.

#include "tools/base/Btn.h"
#include "tools/base/XGToolbar.h"

class CgPoint;

class CTopoToolbar2 : public CXGToolbar {
 public:
  static constexpr UINT kTemplate = 2147;
  enum : int { kMenu = 1726, kBack = 1889, kViewControl = 1892, kInstrumentBar = 1890 };
  static constexpr int kMaxWidth = 400;

  CTopoToolbar2();
  ~CTopoToolbar2() override;

  // The keys are made on the first call of the run; every call takes the two check states from
  // the frame and gives the back key the keyboard. Run each time the reduced screen opens.
  void InitControls();
  CBtn& Button(int id);
  void Layout();

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;

 private:
  void RefreshChecks();
  CBtn m_btnMenu, m_btnBack, m_btnViewControl, m_btnInstrumentBar;
  int m_bButtonsReady = 0;
  int m_bLayoutPending = 1;
};

// A key of the survey screen's bar; holding the menu key opens the reduced screen instead of the
// menu (the click that ends the hold is then dropped).
class CTopoKey : public CBtn {
 public:
  void OnTapAndHold(CPoint screen) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int TakeHeld() {
    const int held = m_bHeld;
    m_bHeld = 0;
    return held;
  }

 private:
  int m_bHeld = 0;
};

class CTopoToolbar3 : public CXGToolbar {
 public:
  static constexpr UINT kTemplate = 2901;
  enum : int { kMenu = 49, kSurvey = 50, kStaking = 1995, kInverse = 2683, kOffset = 2684, kPattern = 2685 };
  // Escape, and a hold on the menu key: the reduced screen (UI mode 4).
  static constexpr int kReducedScreen = 2147;
  static constexpr int kMaxWidth = 400;

  CTopoToolbar3();
  ~CTopoToolbar3() override;

  // Makes the six keys once; run when the frame has made the bar.
  void InitControls();
  // The survey key takes the keyboard (the screen is shown again).
  void TakeFocus();
  CTopoKey& Button(int id);
  void Layout();

  // The survey entry, also the main menu's first item: on a job without points the surveyor
  // may store a first point (its SP record is written and the map updated); then the drawing
  // tool opens on that point, or with no point when the job had points already.
  static void StartSurvey();
  void OnStakingMenu();

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;

 private:
  CTopoKey m_buttons[6];
  int m_bButtonsReady = 0;
};
