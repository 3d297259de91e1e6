/*
 * Runs the main window: it creates the tool bars, decides which of them are visible, and sends
 * keys, hot keys and the wheel to the key map or the map service. The centre of it is m_nUIMode,
 * the number of the screen that is up. The methods that switch screens set that number and
 * m_pWorkerBar, the bar in charge, and then call SetCmdMenu, which works out the visibility of the
 * bars afresh from the mode and a few flags. A new bar therefore needs both its creation in
 * CreateToolbars and its condition in SetCmdMenu. After start-up a timer turns map updates on once
 * no screen holds them.
 */
#include "app/shell/MainFrm.h"
#include "app/shell/MapService.h"
#include "app/shell/MapTools.h"

#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "app/shell/KeyMapDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/LindquayDoc.h"
#include "app/shell/LindquayView.h"
#include "app/shell/MapBars.h"
#include "app/shell/MenuPopup.h"
#include "app/shell/PointScreens.h"
#include "app/shell/SurveyServices.h"
#include "app/shell/Prompt.h"
#include "app/shell/XGDialog.h"

IMPLEMENT_DYNCREATE(CMainFrame, CLQBaseMainFrame)

namespace {
constexpr UINT kCoordinateDatabaseCommand = 1573;
constexpr UINT kParcelsListCommand = 1913;
constexpr UINT kAlignmentSettingsCommand = 22;
}  // namespace

BEGIN_MESSAGE_MAP(CMainFrame, CLQBaseMainFrame)
  ON_COMMAND(ID_RETURN_TO_MENU, OnReturnToMenu)
  ON_COMMAND(kCoordinateDatabaseCommand, OnCoordinateDatabase)
  ON_COMMAND(kParcelsListCommand, OnParcelsList)
  ON_COMMAND(kAlignmentSettingsCommand, OnAlignmentSettings)
  ON_COMMAND(kMeasureModesCommand, OnMeasureModes)
  ON_COMMAND_RANGE(CMenuPopup::kFirstCommand, CMenuPopup::kFirstCommand + CMenuPopup::kMaxItems - 1, OnPopupItem)
  ON_UPDATE_COMMAND_UI_RANGE(CMenuPopup::kFirstCommand, CMenuPopup::kFirstCommand + CMenuPopup::kMaxItems - 1,
                             OnUpdatePopupItem)
END_MESSAGE_MAP()

CSize ShellScreenSize() {
  // The presence of the variable decides, not its value. SetFullscreen asks for the same variable,
  // so the window size and the hiding of the taskbar go together.
  if (std::getenv("TW_SCREEN")) return CSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  return CSize(480, 640);
}

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() {
  // The windows go while the C++ objects still exist; the smart pointers free the objects
  // afterwards. The bars made by the survey and total station services are held here as plain
  // pointers and are not destroyed here.
  for (CControlBar* bar :
       {static_cast<CControlBar*>(m_pMapViewBar.get()), static_cast<CControlBar*>(m_pMapToolbar.get()),
        static_cast<CControlBar*>(m_pSectionBar.get())})
    if (bar && bar->GetSafeHwnd()) bar->DestroyWindow();
  for (auto& bar : m_mapBars)
    if (bar && bar->GetSafeHwnd()) bar->DestroyWindow();
  if (m_pCoordDb && m_pCoordDb->GetSafeHwnd()) m_pCoordDb->DestroyWindow();
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  const CSize screen = ShellScreenSize();
  cs.x = 0;
  cs.y = 0;
  cs.cx = screen.cx;
  cs.cy = screen.cy;
  // The application gets the same size as the window, so that both work from one figure.
  if (CLindquayApp* app = GetLindquayApp()) app->SetScreenSize(screen.cx, screen.cy);
  cs.hMenu = nullptr;
  return CLQBaseMainFrame::PreCreateWindow(cs);
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
  if (CLQBaseMainFrame::OnCreate(cs) == -1) return -1;
  RegisterPPCHotKey(1, m_hWnd);
  SetFullscreen(1);
  CLindquayApp* app = GetLindquayApp();
  // When the application defers the bars, MakeToolbars creates them later. SetCmdMenu can run
  // before that, because its show helper skips a bar that does not exist.
  if (!app || !app->DefersToolbars()) CreateToolbars();
  SetCmdMenu();
  // Timer 1 waits for the end of the start-up command (StartStartupTimer).
  return 0;
}

void CMainFrame::StartStartupTimer() {
  // m_bTimer keeps a second call from resetting the tick count of a timer already running. OnTimer
  // clears it whenever it stops the timer, which allows a new start.
  if (m_bTimer || !GetSafeHwnd()) return;
  m_nTicks = 0;
  SetTimer(1, 500);
  m_bTimer = 1;
}

void CMainFrame::OnSetFocus(CWnd* old) { CLQBaseMainFrame::OnSetFocus(old); }

void CMainFrame::OnClose() {
  CLindquayApp* app = GetLindquayApp();
  // While the application is running, closing its main frame is just a request, and the
  // application decides. Once it is shut down, the same message reaches the base class and the
  // window really closes.
  if (app && app->GetMainFrame() == this && !app->IsShutDown()) {
    app->OnCloseRequest();
    return;
  }
  CLQBaseMainFrame::OnClose();
}

void CMainFrame::OnCoordinateDatabase() {
  CLindquayApp* app = GetLindquayApp();
  if (!app) return;
  // The screen is made on first use and kept, so later commands show the same one again.
  if (!m_pCoordDb) m_pCoordDb = app->GetPointScreens().MakeCoordinateDatabase(this);
  if (m_pCoordDb) app->GetPointScreens().ShowCoordinateDatabase(m_pCoordDb.get());
}

void CMainFrame::OnAlignmentSettings() {
  CLindquayApp* app = GetLindquayApp();
  if (!app || !m_pPickedAlignment) return;
  app->GetStakeoutServices().AlignmentSettings(m_pPickedAlignment);
}

void CMainFrame::OnMeasureModes() {
  CLindquayApp* app = GetLindquayApp();
  if (!app) return;
  // An answer of 0 opens the main menu at once. Any other answer sets the flag that lets a later
  // ID_RETURN_TO_MENU command open it, since OnReturnToMenu does nothing without that flag.
  if (app->GetTotalStationServices().ShowMeasureModesMenu() == 0) {
    app->GetMenuApp().ShowMainMenu();
    return;
  }
  app->GetMenuApp().m_bReturnToMenu = 1;
}

CgPoint* CMainFrame::DBFBrowseSelect() {
  CLindquayApp* app = GetLindquayApp();
  if (!app) return nullptr;
  return app->GetPointScreens().BrowseSelectPoint(this);
}

void CMainFrame::MakeToolbars() {
  if (m_bToolbarsMade) return;
  CreateToolbars();
  SetCmdMenu();
}

void CMainFrame::CreateToolbars() {
  if (m_bToolbarsMade) return;
  // Set before any bar is made, so that a call arriving during the creation cannot make a second
  // set.
  m_bToolbarsMade = true;
  // The bar's class is taken from the smart pointer passed in, and the template number serves as
  // the control id as well. If Create fails, the new object is freed and the holder stays null,
  // which is why the Show methods test their bar first.
  auto make = [this](auto& holder, UINT templateId, DWORD style) {
    using Bar = typename std::remove_reference_t<decltype(holder)>::element_type;
    auto bar = std::make_unique<Bar>();
    // A bar whose template is missing is left out; its switch then does nothing.
    if (bar->Create(this, templateId, style, templateId)) holder = std::move(bar);
  };
  // The map tools' bars take their rows of the creation order between the shell's own.
  CreateMapBars(1, 4);
  // The row ranges given to CreateMapBars leave out 5, 8, 24 and 26. The section bar, the
  // resection bar, the map tool bar and the map view bar are created at those places, so moving
  // one of these calls changes the order of the bars.
  make(m_pSectionBar, CNDCSectionViewbar::kTemplate, CBRS_TOP);
  CreateMapBars(6, 7);
  if (CLindquayApp* app = GetLindquayApp()) m_pResectionBar = app->GetSurveyServices().CreateBar(8, this);
  CreateMapBars(9, 23);
  make(m_pMapToolbar, CMapToolbar::kTemplate, CBRS_BOTTOM);
  CreateMapBars(25, 25);
  make(m_pMapViewBar, CMapViewBar::kTemplate, CBRS_BOTTOM);
  CreateMapBars(27, 31);
  if (CLindquayApp* app = GetLindquayApp()) {
    CSurveyServices& survey = app->GetSurveyServices();
    m_pTopoBar2 = survey.CreateBar(28, this);
    m_pTopoBar3 = survey.CreateBar(29, this);
    m_pObservationBar = survey.CreateBar(31, this);
  }
  // The map tools are told after the numbered rows have been created, so they can find them all.
  tw::shell::GetMapTools().BarsCreated(this);
  if (CLindquayApp* app = GetLindquayApp()) m_pInstrumentBar = app->GetTotalStationServices().CreateInstrumentBar(this);
}

CControlBar* CMainFrame::GetMeasureBar(int row) const {
  // The rows are the numbers given to CreateBar and BarSwitched, so the three must stay in step.
  switch (row) {
    case 28: return m_pTopoBar2;
    case 29: return m_pTopoBar3;
    case 31: return m_pObservationBar;
    default: return nullptr;
  }
}

// Switches between the full survey screen, mode 3, and the reduced one, mode 4. Neither bar
// appears while m_bMeasureBarShown is 0, whatever the mode.
void CMainFrame::ShowTopoToolbar2(int on) {
  if (!m_pTopoBar2) return;
  if (on == 1) {
    m_nUIMode = 4;
    m_pWorkerBar = dynamic_cast<CDialogBar*>(m_pTopoBar2);
  } else {
    m_nUIMode = 3;
    m_pWorkerBar = nullptr;
  }
  SetCmdMenu();
  // The bar of the screen now shown takes its state and the keyboard.
  if (CLindquayApp* app = GetLindquayApp()) app->GetSurveyServices().BarSwitched(on == 1 ? 28 : 29, 1);
}

void CMainFrame::ShowMeasureToolbar(int on) {
  m_bMeasureBarShown = on == 1 ? 1 : 0;
  SetCmdMenu();
  // The pick mode follows the bar: 1 while it is shown, 0 when it is hidden.
  if (CLindquayView* view = GetMapView()) view->SetSelectMode(on == 1 ? 1 : 0);
}

void CMainFrame::ShowObservationBar(int on) {
  if (!m_pObservationBar) return;
  m_bObservationBar = on == 1 ? 1 : 0;
  if (CLindquayApp* app = GetLindquayApp()) app->GetSurveyServices().BarSwitched(31, m_bObservationBar);
  SetCmdMenu();
}

void CMainFrame::SetViewControlVisible(int on) {
  // Any value other than 0 counts as on here, whereas most of the switches above and below accept
  // just 1.
  m_bViewControlIn4 = on ? 1 : 0;
  SetCmdMenu();
}

void CMainFrame::SetInstrumentBarVisible(int on) {
  m_bInstrumentBarIn4 = on ? 1 : 0;
  SetCmdMenu();
}

CMapViewBar* CMainFrame::ShowMapViewBar(int on, CXGDialog* caller) {
  if (!m_pMapViewBar) return nullptr;
  if (on == 1) {
    // Both the dialog and its window handle are kept, so that the return can tell whether the
    // dialog still has the window it had when it stepped aside.
    m_pMapViewCaller = caller;
    m_hMapViewCaller = caller ? caller->GetSafeHwnd() : nullptr;
    m_pWorkerBar = m_pMapViewBar.get();
    m_nUIMode = 21;
    m_pMapViewBar->Show(caller);
    SetCmdMenu();
    Show();
  } else {
    // The caller is copied and its fields cleared before the dialog comes back, so a new request
    // for the bar from that dialog starts with empty fields.
    CXGDialog* back = m_pMapViewCaller;
    const HWND backWnd = m_hMapViewCaller;
    m_pMapViewCaller = nullptr;
    m_hMapViewCaller = nullptr;
    m_pMapViewBar->ForgetCaller();
    if (m_pWorkerBar == m_pMapViewBar.get()) m_pWorkerBar = nullptr;
    // Back to the survey screen, whatever was up before the dialog stepped aside.
    m_nUIMode = 3;
    SetCmdMenu();
    // The handle is tested before the pointer is used, because the dialog may have been closed in
    // the meantime. It must also still be the dialog's own window; otherwise the frame just stays
    // on the survey screen.
    if (back && backWnd && ::IsWindow(backWnd) && back->GetSafeHwnd() == backWnd) back->ShowModeless(1);
  }
  return m_pMapViewBar.get();
}

CMapToolbar* CMainFrame::ShowMapToolbar(int on) {
  if (!m_pMapToolbar) return nullptr;
  if (on == 1) {
    // The mode to go back to is recorded on the first show. From mode 7, two shows in a row still
    // leave 7 here, and hiding returns to 7; without the test the second show would record 19.
    if (m_nUIMode != 19) m_nMapBarPrevious = m_nUIMode;
    m_pWorkerBar = m_pMapToolbar.get();
    m_nUIMode = 19;
    SetCmdMenu();
    Show();
    // The bar's own Show comes after SetCmdMenu, when the bar has already been made visible.
    m_pMapToolbar->Show();
  } else if (m_nUIMode == 19) {
    // Another bar may have taken charge since, and then m_pWorkerBar must stay with it.
    if (m_pWorkerBar == m_pMapToolbar.get()) m_pWorkerBar = nullptr;
    m_nUIMode = m_nMapBarPrevious == 19 ? 3 : m_nMapBarPrevious;
    SetCmdMenu();
  }
  return m_pMapToolbar.get();
}

// The bar is hidden first, which brings back the earlier screen mode. The flag is set before the
// command is posted, because OnReturnToMenu ignores the command without it.
void CMainFrame::ReturnToMenuFromMap() {
  ShowMapToolbar(0);
  CLindquayApp* app = GetLindquayApp();
  if (!app) return;
  // Posted, so the menu's loop does not run inside the key's own handler.
  app->GetMenuApp().m_bReturnToMenu = 1;
  PostMessage(WM_COMMAND, ID_RETURN_TO_MENU, 0);
}

// Answers the value that the bar's Show gives, or 0 when hiding or without a bar. Hiding leads to
// mode 7 whatever was up before; no earlier mode is recorded.
long CMainFrame::ShowSectionView(int on) {
  if (!m_pSectionBar) return 0;
  if (on == 1) {
    m_nUIMode = 22;
    m_pWorkerBar = m_pSectionBar.get();
    const long key = m_pSectionBar->Show();
    SetCmdMenu();
    return key;
  }
  m_nUIMode = 7;
  if (m_pWorkerBar == m_pSectionBar.get()) m_pWorkerBar = nullptr;
  SetCmdMenu();
  return 0;
}

int CMainFrame::ActivateResectionTool(int on) {
  if (!m_pResectionBar) return 0;
  CLindquayApp* app = GetLindquayApp();
  if (on == 1) {
    if (m_nUIMode != 26) m_nResectionPrevious = m_nUIMode;
    m_pWorkerBar = dynamic_cast<CDialogBar*>(m_pResectionBar);
    m_nUIMode = 26;
    SetCmdMenu();
    if (app) app->GetSurveyServices().BarSwitched(8, 1);
    Show();
    return 1;
  }
  // The service hears that the bar is going before the mode changes. The mode is put back if it is
  // still 26, so a screen opened in the meantime is not replaced.
  if (app) app->GetSurveyServices().BarSwitched(8, 0);
  if (m_pWorkerBar == m_pResectionBar) m_pWorkerBar = nullptr;
  if (m_nUIMode == 26) m_nUIMode = m_nResectionPrevious == 26 ? 3 : m_nResectionPrevious;
  SetCmdMenu();
  return 0;
}

// The paint context must be created even though nothing is drawn: it marks the window as painted,
// and without it Windows would keep sending the paint message.
void CMainFrame::OnPaint() {
  // The view covers the client area; the frame itself draws nothing.
  CPaintDC dc(this);
}

void CMainFrame::RegisterPPCHotKey(int doRegister, HWND window) {
  HWND target = window ? window : m_hWnd;
  // The id of each hot key is its own key code, from 0xC1 to 0xCF. PreTranslateMessage relies on
  // this when it hands the id of a hot-key message to DispatchKey as the key.
  for (UINT key = 0xC1; key <= 0xCF; ++key) {
    if (doRegister == 1) RegisterHotKey(target, static_cast<int>(key), 0, key);
    else UnregisterHotKey(target, static_cast<int>(key));
  }
  if (doRegister == 1) m_hHotKeyOwner = target;
}

void CMainFrame::SetFullscreen(int on) {
  if (!GetSafeHwnd()) return;
  if (on == 1) {
    const CSize screen = ShellScreenSize();
    if (std::getenv("TW_SCREEN")) SHFullScreen(m_hWnd, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
    MoveWindow(0, 0, screen.cx, screen.cy);
  } else {
    SHFullScreen(m_hWnd, SHFS_SHOWTASKBAR);
  }
}

void CMainFrame::Show() {
  CLindquayApp* app = GetLindquayApp();
  // On a desktop the window keeps the size and place the user gave it.
  if (app && app->IsDesktop() == 0 && GetSafeHwnd()) SetFullscreen(1);
}

void CMainFrame::SetCmdMenu() {
  // The tool bars of the measuring, stake-out, COGO and map tools join here as they are
  // built, in the frame's bar order.
  CLindquayApp* app = GetLindquayApp();
  // Map updates are off while the bars move, so the map is not redrawn for each step. The earlier
  // flag is put back at the end instead of simply turning updates on, since a caller may have had
  // them off already.
  const int saved = app ? app->GetMapUpdateFlag() : 0;
  if (app) app->SetMapUpdateEnabled(0);
  auto show = [this](CControlBar* bar, bool on) {
    // The last argument delays the layout, so the single RecalcLayout below places all the bars at
    // once.
    if (bar && bar->GetSafeHwnd()) ShowControlBar(bar, on ? TRUE : FALSE, TRUE);
  };
  const bool jobOpen = app && app->IsJobOpened();
  show(m_pTopoBar3, jobOpen && m_nUIMode == 3 && m_bMeasureBarShown);
  show(m_pTopoBar2, m_nUIMode == 4 && m_bMeasureBarShown);
  show(m_pMapViewBar.get(), m_nUIMode == 21);
  show(m_pMapToolbar.get(), m_nUIMode == 19);
  ShowMapBars();
  show(m_pResectionBar, m_nUIMode == 26);
  show(m_pSectionBar.get(), m_nUIMode == 22);
  show(m_pDrawBar.get(), m_nUIMode == 16);
  show(m_pAreaBar.get(), m_nUIMode == 23);
  show(m_pSurfaceBar.get(), m_nUIMode == 25);
  show(m_pBaselineBar.get(), m_nUIMode == 24);
  show(m_pPatternBar.get(), m_nUIMode == 17);
  show(m_pTravBar.get(), m_nUIMode == 8);
  show(m_pTemplateSaveBar.get(), m_nUIMode == 28);
  show(m_pTemplateOpenBar.get(), m_nUIMode == 29);
  show(m_pParcelBar.get(), m_nUIMode == 20);
  // The reduced screen shows the instrument bar as the survey screen would, when chosen.
  const int instrumentMode = m_nUIMode == 4 ? (m_bInstrumentBarIn4 ? 3 : -1) : m_nUIMode;
  // In mode 4 the service is asked about mode 3 if the bar was chosen for the reduced screen;
  // otherwise the mode becomes -1 and the bar is hidden without asking. In mode 7 it is asked
  // about 7. Testing jobOpen first also guarantees that app is not null.
  show(m_pInstrumentBar,
       jobOpen && instrumentMode >= 0 && app->GetTotalStationServices().InstrumentBarWanted(instrumentMode) == 1);
  show(m_pObservationBar, m_bObservationBar == 1);
  RecalcLayout();
  if (app) app->SetMapUpdateEnabled(saved);
}

CLindquayView* CMainFrame::GetMapView() {
  // The active view can be missing or of another class, and then the document's first view serves.
  // The result is null when neither is a map view, so callers must test it.
  if (auto* v = dynamic_cast<CLindquayView*>(GetActiveView())) return v;
  CLindquayApp* app = GetLindquayApp();
  CLindquayDoc* doc = app ? app->GetDocument() : nullptr;
  return doc ? dynamic_cast<CLindquayView*>(doc->GetFirstView()) : nullptr;
}

void CMainFrame::RedrawMap() {
  tw::shell::GetMapService().UpdateMap(1);
  if (CLindquayView* v = GetMapView()) v->Invalidate();
}

// With a tick every 500 ms, the first one just counts and the second, about a second after the
// start, is the earliest that can turn the map on. While a screen holds the map the timer keeps
// running and tries again at each tick.
void CMainFrame::OnTimer(UINT_PTR id) {
  if (id != 1) {
    CLQBaseMainFrame::OnTimer(id);
    return;
  }
  CLindquayApp* app = GetLindquayApp();
  if (!app || !app->IsStartupFinished()) {
    // Nothing to wait for on a poll: the end of the start-up starts the timer again.
    KillTimer(1);
    m_bTimer = 0;
    return;
  }
  // A screen that holds the map still would put back the map's state from before this timer
  // turned it on: the timer waits for the last of them to close.
  if (++m_nTicks < 2 || app->AreMapUpdatesHeld()) return;
  // Updates go on before the redraw, so that the redraw is not asked of a map that is still
  // switched off.
  app->SetMapUpdateEnabled(1);
  RedrawMap();
  KillTimer(1);
  m_bTimer = 0;
}

// The map popup answers its choice to the caller; its commands only need to stay choosable.
void CMainFrame::OnPopupItem(UINT) {}

// The framework greys out menu items whose command has no handler; the empty OnPopupItem and this
// update handler keep the popup's items choosable.
void CMainFrame::OnUpdatePopupItem(CCmdUI* ui) { ui->Enable(TRUE); }

void CMainFrame::OnReturnToMenu() {
  CLindquayApp* app = GetLindquayApp();
  if (app && app->GetMenuApp().m_bReturnToMenu) app->GetMenuApp().ShowMainMenu();
}

// Offers a key first to the key map for the current screen, then tests it as the key for entry 29,
// which brings up the on-screen input. TRUE means the key is used up, and that holds for entry 29
// even when no input method was opened.
BOOL CMainFrame::DispatchKey(int key) {
  CLindquayApp* app = GetLindquayApp();
  if (!app || key == 0) return FALSE;
  CKeyMapDlg* map = app->GetKeyMap();
  if (!map) return FALSE;
  if (map->LookupKey(key, m_nUIMode)) return TRUE;
  if (!map->IsKeyFor(29, key)) return FALSE;
  const UINT sip = app->GetSIPType();
  if (sip == 1) {
    CWnd* focus = CWnd::GetFocus();
    // The keypad writes into the control that has the focus, so it is not opened when the frame
    // itself has it. The style bit picks the numeric form.
    if (focus && focus != this) app->KeyPad(focus, (focus->GetStyle() & ES_NUMBER) ? 1 : 0, 0);
  } else if (sip == 2 || sip == 3) {
    SIPINFO info;
    SipGetInfo(&info);
    SipShowIM((info.fdwFlags & SIPF_ON) ? SIPF_OFF : SIPF_ON);
  }
  return TRUE;
}

BOOL CMainFrame::PreTranslateMessage(MSG* msg) {
  // Escape over the map (the focus in no tool bar) leaves the map tool bar that is up, as its
  // own Escape does when it holds the focus.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && m_nUIMode == 6)
    if (auto* bar = dynamic_cast<CXGToolbar*>(m_pWorkerBar); bar && bar->IsWindowVisible()) {
      // Climbs from the focused window through its parents. Reaching null means that the focus is
      // outside the bar; if it is inside, the bar deals with Escape itself.
      CWnd* focus = CWnd::GetFocus();
      while (focus && focus != bar) focus = focus->GetParent();
      if (!focus) {
        bar->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(bar->GetEscapeCmd()), 0), 0);
        return TRUE;
      }
    }
  if (msg->message == WM_KEYDOWN) {
    // A key used here goes no further, so an arrow key assigned in the key map does not also move
    // the map. Hot keys arrive even while a modal dialog has disabled the frame, hence the
    // IsWindowEnabled test on that branch.
    if (DispatchKey(static_cast<int>(msg->wParam))) return TRUE;
  } else if (msg->message == WM_HOTKEY && IsWindowEnabled()) {
    // The hot-key id is the application key's code.
    if (DispatchKey(static_cast<int>(msg->wParam))) return TRUE;
  }
  // The arrow keys move the map by the map window's navigation mode; they go on to the focused
  // control either way.
  if (msg->message == WM_KEYDOWN && msg->wParam >= VK_LEFT && msg->wParam <= VK_DOWN) {
    if (CLindquayView* v = GetMapView())
      tw::shell::GetMapService().ArrowKey(static_cast<int>(msg->wParam), v->GetNavigationMode());
  }
  return CLQBaseMainFrame::PreTranslateMessage(msg);
}

// The base frame hands a button's tap-and-hold notification back to the button. With a job
// open the wheel zooms the map and the middle button pans it; both go on to the framework.
LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEWHEEL || message == WM_MBUTTONDOWN) {
    CLindquayApp* app = GetLindquayApp();
    if (app && app->IsJobOpened()) {
      // The first parameter as a signed number: the wheel's turn sits in its high half.
      const int value = static_cast<std::int32_t>(static_cast<std::uint32_t>(wParam));
      if (message == WM_MOUSEWHEEL) {
        // One notch forward, 120, arrives as 7864320 and one notch back as -7864320, plus the key
        // flags in the low half. Dropping to 32 bits before the signed cast keeps that sign where
        // the parameter is 64 bits wide.
        tw::shell::GetMapService().Wheel(value);
      } else {
        tw::shell::GetMapService().MiddleButton(value);
      }
    }
  }
  return CLQBaseMainFrame::WindowProc(message, wParam, lParam);
}

CString CMainFrame::ToolbarHelpPage(int mode) {
  static const wchar_t* pages[] = {L"display_toolbar.htm",
                                   L"Robotic_Instrument_Toolbar.htm",
                                   L"GPS_Toolbar.htm",
                                   L"Topo_Toolbar.htm",
                                   L"Mini_Toolbar_Control.htm",
                                   L"Point_Toolbar.htm",
                                   L"Line_Toolbar.htm",
                                   L"Point_Staking_Toolbar.htm",
                                   L"Traverse_Intersect.htm",
                                   L"Point_Chooser.htm",
                                   L"Select_Line_Toolbar.htm",
                                   L"Offset_Intersection.htm",
                                   L"Offset_Tool.htm",
                                   L"3D_View_Toolbar.htm",
                                   L"Add_Invert.htm",
                                   nullptr,
                                   L"Draw_Tool.htm",
                                   L"Point_Patterns.htm",
                                   L"Inverse.htm",
                                   L"Map_Select_Toolbar.htm",
                                   L"Parcels_(XML).htm",
                                   nullptr,
                                   L"Alignment_Slope_Staking.htm",
                                   L"Area.htm",
                                   L"Baseline_Offset.htm",
                                   L"Volume_Calculation.htm",
                                   L"measurement-mode-reference-point.htm",
                                   L"partition.htm",
                                   L"template-export.htm",
                                   L"template-import.htm"};
  // The index is the screen mode, so the table order and the limit of 29 must change together with
  // the modes. Modes 15 and 21 have no page and answer an empty string, as does a number out of
  // range.
  if (mode < 0 || mode > 29 || !pages[mode]) return CString();
  return pages[mode];
}

void CMainFrame::ShowToolbarHelp(int uiMode) {
  const CString page = ToolbarHelpPage(uiMode);
  CLindquayApp* app = GetLindquayApp();
  // A mode without a page, such as 21 for the map view bar, gets a message in place of the help
  // window.
  if (page.IsEmpty() || !app) {
    CPrompt prompt(L"Varnel Layout", this);
    prompt.ShowMessage(ShellText(26298));
    return;
  }
  app->ShowHelpPage(page);
}
