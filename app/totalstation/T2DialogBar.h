#pragma once
// The instrument tool bar docked beside the map: the total-station column (measure, measure
// mode, target height, tracking, instrument settings, EDM mode, search and lock) or, for a GNSS
// receiver, the GNSS column (task menu, satellites, DOP, follow, GNSS measure). Its measuring
// state is t2bar::Core; the window creates and lays out the buttons, refreshes captions and the
// lock icon only when they change, and runs the menus.
//
// User-interface thread only; workers post message 3 (a refresh) and WM_COMMAND 2587 (the
// instrument's measure key), never touch the window.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "app/totalstation/T2Bar.h"
#include "tools/base/Btn.h"
#include "tools/base/XGToolbar.h"

class T2;

// The GNSS manager as the bar's GNSS buttons see it. The program's main file installs one that
// forwards to its manager; by default no receiver is connected and the buttons do nothing.
// User-interface thread.
class T2GnssSide {
 public:
  virtual ~T2GnssSide() = default;
  virtual int IsConnected() { return 0; }
  virtual int HasPositionFix() { return 0; }
  // The manager's measuring flag (the measure button shows it pressed).
  virtual int IsMeasuring() { return 0; }
  virtual CString SatelliteCountText() { return CString(); }
  virtual CString DopText() { return CString(); }
  virtual CString CurrentSolutionText() { return CString(); }
  virtual void ShowTaskMenu() {}
  virtual void NextDopDisplay() {}
  virtual void OnFollowPosition() {}
  // A point measured with the bar's current measure mode.
  virtual void Measure(int measureMode) { (void)measureMode; }
  // The satellite sky plot, modal.
  virtual void ShowSkyPlot() {}
  // The coordinate-system choice after a conversion prompt, modal.
  virtual void ChooseCoordinateSystem() {}
};

class CT2DialogBar : public CXGToolbar {
 public:
  static constexpr UINT kTemplate = 2059;
  static constexpr UINT kMeasure = 2587, kMode = 1609, kHeight = 1605, kTracking = 1613, kSettings = 1603, kEdm = 2588,
                        kSearch = 1607;
  static constexpr UINT kTasks = 1372, kSatellites = 1393, kDop = 1371, kFollow = 1381, kGnssMeasure = 2264;
  static constexpr int kButtonSlots = 12;

  CT2DialogBar(T2& t2, T2BarHost& host, int instrumentType);
  ~CT2DialogBar() override;

  // Deletes and creates the buttons for the instrument, chooses the measure mode (31 without a
  // station) and lays them out.
  void RebuildButtons(int instrumentType);
  void SetMeasureMode(int mode) { m_core.SetMeasureMode(mode); }
  void RestoreMeasureMode() { m_core.RestoreMeasureMode(); }
  // 1 while the tracking button is pressed: new points centre the map.
  int IsMapFollow() const;
  int IsOneShotMode() const { return t2bar::IsOneShotMode(m_core.MeasureMode()) ? 1 : 0; }
  int RunMeasureModesMenu();
  // The measure-mode button: the current mode's options, or the measure-modes menu.
  void OnMeasureModeOptions();
  // The target-height button (also a keyboard action): a changed height of the kind in use is
  // shown again with the last observation.
  void OnTargetHeight();
  // Starts a mode from the menus and keys; the point scan (25) opens its dialog here.
  void RunMeasureMode(int mode);
  // Sets captions, icons and states that changed; the number of sets made (for tests).
  int UpdateButtons();
  t2bar::Core& Core() { return m_core; }
  CBtn* Button(UINT id) const;
  // What the instrument button opens (the program's settings menu); none by default.
  void SetSettingsMenu(std::function<void()> menu) { m_settingsMenu = std::move(menu); }
  // The GNSS manager behind the GNSS buttons (not owned; null: none).
  void SetGnssSide(T2GnssSide* gnss);
  // The GNSS measure button (also WM_COMMAND 2264): a point with the current measure mode.
  void OnGnssMeasure();
  // The follow button's state as the GNSS manager sets it.
  void CheckFollowButton(int checked);
  // Whether the main frame shows a map, which the sky plot needs (tests answer for it).
  virtual bool HasMapView() const;

  // Any thread: a prompt (title, text, then the coordinate-system choice when asked) shown by
  // the bar on the user-interface thread. Each call posts "G2_Message" and keeps its own copy;
  // prompts are shown one after the other, a second one only once the first is closed.
  void ShowMessage(const CString& title, const CString& text, int openCoordinateSystem);
  // The handler of "G2_Message": shows the waiting prompts in order.
  void OnG2Message();

  CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Layout();
  int UpdateGnssButtons();
  T2GnssSide& Gnss() const;
  void OnSatellites();
  void OnSearch();
  // Lets the messages of a double-click time through: true when a second tap came.
  virtual bool WaitForDoubleTap();
  void OnEdmMenu();
  void SetCaption(CBtn* b, const CString& text, int& sets);

  T2& m_t2;
  T2BarHost& m_host;
  t2bar::Core m_core;
  int m_type;
  std::unique_ptr<CBtn> m_buttons[kButtonSlots];
  int m_layoutPending = 1;
  uint32_t m_builtModel = 0;  // the model the total-station buttons were made for
  int HeightKindInUse() const;
  int m_searching = 0;
  int m_relockFirst = 0;
  int m_secondTaps = 0;
  bool m_searchBusy = false;
  std::function<void()> m_settingsMenu;
  T2GnssSide* m_gnss = nullptr;
  struct PendingPrompt {
    CString title, text;
    int openCoordinateSystem = 0;
  };
  std::mutex m_promptLock;
  std::deque<PendingPrompt> m_prompts;
  bool m_promptShowing = false;
};
