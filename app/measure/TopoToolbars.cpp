/*
 * Two key bars share one pattern: InitControls binds the key objects to the child controls of the
 * bar once, marks the bar initialized and calls Layout. Layout does nothing until both have
 * happened; OnPaint and OnSize call it again, so a bar that has no size yet gets its keys placed
 * later. OnCommand turns key ids into main frame calls. The check states are read from the frame
 * before each change, and the only state passed between key and bar is the held flag of the menu
 * key.
 */
#include "app/measure/TopoToolbars.h"
#include "app/measure/JobPointsCalls.h"

#include <algorithm>

#include "app/measure/HostCalls.h"
#include "app/measure/MainFrameCalls.h"
#include "app/measure/MapCalls.h"
#include "app/measure/MeasureSeams.h"

using namespace tw::measure;

namespace {
constexpr int kBackIcon = 724;

// Gives the client width cut to cap, and the full height if asked for. On a screen 800 wide with a
// cap of 400 the keys share the left 400 and the rest stays empty.
int CappedWidth(CWnd& bar, int cap, int* height) {
  CRect rc;
  bar.GetClientRect(&rc);
  if (height) *height = rc.Height();
  return std::min<int>(rc.Width(), cap);
}
}  // namespace

// --- the reduced screen's bar -----------------------------------------------------------------------

CTopoToolbar2::CTopoToolbar2() = default;
CTopoToolbar2::~CTopoToolbar2() = default;

// An id that is none of the first three falls to the instrument-bar key, so callers must pass one
// of this bar's own ids.
CBtn& CTopoToolbar2::Button(int id) {
  switch (id) {
    case kMenu: return m_btnMenu;
    case kBack: return m_btnBack;
    case kViewControl: return m_btnViewControl;
    default: return m_btnInstrumentBar;
  }
}

void CTopoToolbar2::InitControls() {
  if (!GetSafeHwnd()) return;
  // All four child controls must exist before any key is bound, so the bar is never half made; if
  // one is absent, a later call tries again.
  if (!m_bButtonsReady && GetDlgItem(kMenu) && GetDlgItem(kBack) && GetDlgItem(kViewControl) &&
      GetDlgItem(kInstrumentBar)) {
    m_btnBack.Initialize(this, kBack, kBackIcon, host::Text(24390), 0, 1, 12, 0, 16);
    m_btnMenu.Initialize(this, kMenu, 0, CString(L"Varnel Layout") + host::Text(24393), 0, 1, 12, 0, 16);
    m_btnViewControl.Initialize(this, kViewControl, 0, host::Text(24391), 1, 1, 12, 0, 16);
    m_btnInstrumentBar.Initialize(this, kInstrumentBar, 0, host::Text(24392), 1, 1, 12, 0, 16);
    SetFocusCmd(&m_btnBack, kBack);
    SetEscapeCmd(kBack);
    m_bButtonsReady = 1;
  }
  RefreshChecks();
  // Layout tests this flag, so it has to be set first.
  SetInitialized(1);
  Layout();
  // A hidden bar must not pull the keyboard away from the window in use.
  if (m_bButtonsReady && IsWindowVisible()) m_btnBack.SetFocus();
}

void CTopoToolbar2::RefreshChecks() {
  if (!m_bButtonsReady) return;
  m_btnInstrumentBar.SetCheck(mainframe::InstrumentBarInMode4() ? 1 : 0);
  m_btnViewControl.SetCheck(mainframe::ViewControlInMode4() ? 1 : 0);
}

void CTopoToolbar2::Layout() {
  if (!m_bLayoutPending || !GetInitialized() || !m_bButtonsReady) return;
  int h = 0;
  const int w = CappedWidth(*this, kMaxWidth, &h);
  // With no usable size the pending flag stays set, and the next paint or size message tries
  // again.
  if (w <= 4 || h <= 0) return;
  // Each key gives up one unit as a gap: a width of 400 gives keys 99 wide at 0, 100, 200 and 300.
  const int cw = w / 4 - 1;
  const int order[4] = {kBack, kMenu, kViewControl, kInstrumentBar};
  for (int i = 0; i < 4; ++i) Button(order[i]).MoveWindow(i * (cw + 1), 0, cw, h);
  m_bLayoutPending = 0;
}

void CTopoToolbar2::OnPaint() {
  Layout();
  CXGToolbar::OnPaint();
}

void CTopoToolbar2::OnSize(UINT type, int cx, int cy) {
  CXGToolbar::OnSize(type, cx, cy);
  Layout();
}

BOOL CTopoToolbar2::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(static_cast<DWORD>(wParam))) {
    case kBack: mainframe::ShowTopoToolbar2(0); return TRUE;
    case kMenu: mainframe::ShowMainMenu(); return TRUE;
    // Each tap turns the frame's choice over; the checks show what the frame keeps.
    case kViewControl:
      mainframe::SetViewControlVisible(mainframe::ViewControlInMode4() ? 0 : 1);
      RefreshChecks();
      return TRUE;
    case kInstrumentBar:
      mainframe::SetInstrumentBarVisible(mainframe::InstrumentBarInMode4() ? 0 : 1);
      RefreshChecks();
      return TRUE;
    default: return CXGToolbar::OnCommand(wParam, lParam);
  }
}

// --- the survey screen's bar ------------------------------------------------------------------------

namespace {
struct Key3 {
  int id, icon;
};
// The order here is the order on screen and also the index into m_buttons, so the focus code's
// m_buttons[1] is the survey key only while kSurvey stays second.
constexpr Key3 kKeys3[6] = {{CTopoToolbar3::kMenu, 2922},    {CTopoToolbar3::kSurvey, 2941},
                            {CTopoToolbar3::kStaking, 2915}, {CTopoToolbar3::kInverse, 2923},
                            {CTopoToolbar3::kOffset, 2927},  {CTopoToolbar3::kPattern, 2942}};
}  // namespace

CTopoToolbar3::CTopoToolbar3() = default;
CTopoToolbar3::~CTopoToolbar3() = default;

// Only the menu key has a hold action of its own. The flag is raised before the frame switches
// bars, so the click that follows finds it.
void CTopoKey::OnTapAndHold(CPoint screen) {
  if (GetDlgCtrlID() != CTopoToolbar3::kMenu) {
    CBtn::OnTapAndHold(screen);
    return;
  }
  m_bHeld = 1;
  mainframe::ShowTopoToolbar2(1);
}

LRESULT CTopoKey::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A new press starts afresh: only the click that ends a hold is dropped.
  if (message == WM_LBUTTONDOWN) m_bHeld = 0;
  return CBtn::WindowProc(message, wParam, lParam);
}

// An unknown id gives the menu key, the first of the table.
CTopoKey& CTopoToolbar3::Button(int id) {
  for (int i = 0; i < 6; ++i)
    if (kKeys3[i].id == id) return m_buttons[i];
  return m_buttons[0];
}

void CTopoToolbar3::InitControls() {
  if (!GetSafeHwnd()) return;
  if (!m_bButtonsReady) {
    // Checked for all six before the first is bound. Leaving here also skips SetInitialized, so
    // Layout stays idle until a later call succeeds.
    for (const Key3& k : kKeys3)
      if (!GetDlgItem(k.id)) return;
    for (int i = 0; i < 6; ++i) {
      CBtn& b = m_buttons[i];
      // No hint: the key's text under its icon says what it does.
      b.Initialize(this, kKeys3[i].id, kKeys3[i].icon, L"", 0, 0, 12, 0, 32);
      b.SetAlign(ST_ALIGN_VERT, FALSE);
    }
    SetFocusCmd(&m_buttons[1], kSurvey);
    SetEscapeCmd(kReducedScreen);
    m_bButtonsReady = 1;
  }
  SetInitialized(1);
  // Forces a fresh placement on every call, even when the keys were made earlier.
  m_bSizeChanged = 1;
  Layout();
}

void CTopoToolbar3::TakeFocus() {
  if (m_bButtonsReady && IsWindowVisible()) m_buttons[1].SetFocus();
}

void CTopoToolbar3::Layout() {
  if (!m_bSizeChanged || !GetInitialized() || !m_bButtonsReady) return;
  int h = 0;
  const int w = CappedWidth(*this, kMaxWidth, &h);
  if (w <= 12 || h <= 2) return;
  const int bw = w / 6 - 1;
  int x = 1;
  for (int i = 0; i < 6; ++i) {
    // The last key takes what the division leaves over. With w = 400, bw is 65 and the keys start
    // at 1, 67, 133, 199, 265 and 331; the last is 400 - 331 - 1 = 68 wide, which keeps a margin
    // of 1 on the right.
    const int width = i < 5 ? bw : w - x - 1;
    m_buttons[i].MoveWindow(x, 1, std::max(width, 0), h - 2);
    x += bw + 1;
  }
  m_bSizeChanged = 0;
}

void CTopoToolbar3::OnPaint() {
  Layout();
  CXGToolbar::OnPaint();
}

void CTopoToolbar3::OnSize(UINT type, int cx, int cy) {
  CXGToolbar::OnSize(type, cx, cy);
  Layout();
}

void CTopoToolbar3::StartSurvey() {
  Seams& s = GetSeams();
  CgPoint* start = nullptr;
  if (points::PointCount() == 0) {
    // Refusing the question, or leaving the store dialog without a stored point, ends the entry
    // before any tool opens.
    if (!host::AskYesNo(host::Text(15099), host::Text(15100))) return;
    PNT pnt;
    crds_initPnt(&pnt);
    int traverse = 0;
    if (points::StoreWithDialog(&pnt, 4, nullptr, CString(), &traverse) != 1) return;
    // The record is written only after the store has succeeded, and the point is then fetched from
    // the job because the tool takes the job's object, not the local record.
    s.raw->WriteStorePoint(pnt);
    map::Update();
    start = points::StoredPoint(pnt);
  }
  // Without the drawing tool the surveyor stays on the survey screen with this bar.
  mainframe::ActivateDrawTool(start);
}

void CTopoToolbar3::OnStakingMenu() { mainframe::StakingMenu(); }

BOOL CTopoToolbar3::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Stays 1 for the commands that return by themselves; only the three tools report whether they
  // started, and a 0 brings up the not-available message.
  int started = 1;
  switch (LOWORD(static_cast<DWORD>(wParam))) {
    case kMenu:
      // TakeHeld reads and clears the flag in one step, so one hold swallows one click and the
      // next tap opens the menu again.
      if (!Button(kMenu).TakeHeld()) mainframe::ShowMainMenu();
      return TRUE;
    case kReducedScreen: mainframe::ShowTopoToolbar2(1); return TRUE;
    case kSurvey: StartSurvey(); return TRUE;
    case kStaking: OnStakingMenu(); return TRUE;
    case kInverse: started = mainframe::ActivateInverseTool(); break;
    case kOffset: started = mainframe::ActivateOffsetTool(); break;
    case kPattern: started = mainframe::ActivatePatternTool(); break;
    default: return CXGToolbar::OnCommand(wParam, lParam);
  }
  if (!started) mainframe::NotAvailable();
  return TRUE;
}
