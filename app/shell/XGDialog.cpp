/*
 * Frames a page-sized dialog with a header band on top, up to three soft keys at the bottom and
 * the dialog's own controls between them. OnInitDialog creates header and keys without a size and
 * marks the layout stale; the next paint calls RecalcLayout, which places them and cuts the
 * rectangle down to what is left. A new size or position marks the layout stale again. A modal run
 * holds map updates back and ends on OK or Cancel, while a modeless run hides its window, keeps it
 * for the next showing and hands the hot keys back to the main frame.
 */
#include "app/shell/XGDialog.h"

#include <algorithm>

#include "app/shell/JobPaths.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/Prompt.h"
#include "platform/resources/ResourceLibrary.h"
#include "tools/base/Btn.h"

CString ShellText(UINT id) { return CString(tw::res::TextOrMissing(id)); }

// --- map-update guard ---------------------------------------------------------------------------

MapUpdateGuard::MapUpdateGuard(bool noRefresh) : m_saved(0), m_noRefresh(noRefresh) {
  // The flag must be read before it is cleared, or the destructor would restore 0. Without an
  // application m_held stays false and the destructor does nothing.
  if (CLindquayApp* app = GetLindquayApp()) {
    m_saved = app->GetMapUpdateFlag();
    app->SetMapUpdateEnabled(0);
    app->HoldMapUpdates(true);
    m_held = true;
  }
}

MapUpdateGuard::~MapUpdateGuard() {
  CLindquayApp* app = GetLindquayApp();
  if (!app || !m_held) return;
  app->HoldMapUpdates(false);
  app->SetMapUpdateEnabled(m_saved);
  // A guard inside another one has saved 0, so it puts 0 back and skips the redraw; the outer
  // guard, which saved the non-zero flag, draws the map.
  if (m_saved && !m_noRefresh) {
    if (CMainFrame* frame = app->GetMainFrame()) frame->RedrawMap();
  }
}

// --- header ---------------------------------------------------------------------------------------

CXGHeader::CXGHeader() : m_start(RGB(146, 164, 176)), m_end(RGB(255, 255, 255)), m_text(RGB(0, 0, 0)) {}

// Looks through the spots recorded by the last OnPaint, so nothing is hit before the first paint.
int CXGHeader::HitTest(int x, int y) const {
  for (int i = 0; i < m_nSpots; ++i) {
    const RECT& r = m_spots[i].rc;
    if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return m_spots[i].value;
  }
  return 0;
}

void CXGHeader::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  // The width is a divisor in the gradient below, so an empty window counts as one pixel wide.
  const int w = std::max(1, static_cast<int>(rc.Width()));
  // Fills strips of 5 pixels from the right edge to the left, o being the distance of a strip's
  // left side from the right edge. At a width of 480 the first strip is almost m_end and the last,
  // with o = 480, is exactly m_start. Testing o - 5 lets one more strip cover a left remainder
  // narrower than 5.
  for (int o = 5; o - 5 < w; o += 5) {
    auto channel = [&](int s, int e) { return e + (s - e) * o / w; };
    const COLORREF c = RGB(channel(GetRValue(m_start), GetRValue(m_end)), channel(GetGValue(m_start), GetGValue(m_end)),
                           channel(GetBValue(m_start), GetBValue(m_end)));
    dc.FillSolidRect(rc.right - o, 0, 5, 20, c);
  }
  // The spots are rebuilt on each paint; without the reset they would pile up past the end of
  // m_spots.
  m_nSpots = 0;
  int x = rc.right;
  const struct {
    int bit;
    UINT icon;
    int value;
  } icons[] = {{2, 570, 2}, {4, 2781, 4}, {8, 2784, 8}, {16, 2782, 16}};
  for (const auto& ic : icons) {
    if (!(m_nMask & ic.bit)) continue;
    // Icons are packed leftwards without gaps for those switched off. At a right edge of 480 the
    // first spot spans 463 to 479 and the second 446 to 462, so the inclusive edges of HitTest
    // never overlap.
    x -= 17;
    if (HICON h = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(ic.icon))) dc.DrawIconEx(x, 2, h, 16, 16);
    // Recorded even when the icon could not be loaded, so the place still answers a tap.
    m_spots[m_nSpots++] = Spot{ic.value, RECT{x, 2, x + 16, 18}};
  }
  // The title begins at 5, or at 30 beside the logo, and stops 3 pixels short of the leftmost
  // icon; longer text ends in an ellipsis.
  int start = 3;
  if (m_nMask & 1) {
    if (HICON h = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(2911))) dc.DrawIconEx(3, 2, h, 24, 16);
    start = 28;
  }
  CString title;
  GetWindowText(title);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(m_text);
  CRect text(start + 2, 2, x - 3, 19);
  dc.DrawText(title, &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

// --- dialog ---------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CXGDialog, CDialog)
END_MESSAGE_MAP()

CXGDialog::CXGDialog(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent), m_pParent(parent), m_nTemplate(templateId) {
  m_strKey[0] = ShellText(2629);
  m_strKey[1] = ShellText(26291);
  m_strStock[0] = ShellText(2629);
  m_strStock[1] = ShellText(26291);
  m_strStock[2] = ShellText(26296);
  m_strStock[3] = ShellText(26297);
}

CXGDialog::~CXGDialog() {
  for (auto*& k : m_pKeys) {
    delete k;
    k = nullptr;
  }
  delete m_pHeader;
  m_pHeader = nullptr;
}

// The key and header objects are deleted after their windows have gone with the dialog's. The
// pointers are cleared so that the destructor, or a second call, does not delete them again.
BOOL CXGDialog::DestroyWindow() {
  BOOL r = CDialog::DestroyWindow();
  for (auto*& k : m_pKeys) {
    delete k;
    k = nullptr;
  }
  delete m_pHeader;
  m_pHeader = nullptr;
  return r;
}

// m_bModalRun makes OnOK and OnCancel end the loop instead of hiding the window. The guard is
// released on return, so the map is redrawn after the dialog has closed.
INT_PTR CXGDialog::DoModal() {
  m_bModalRun = 1;
  MapUpdateGuard guard;
  const INT_PTR r = CDialog::DoModal();
  m_bModalRun = 0;
  return r;
}

// Works before the window exists too: the text is kept and OnInitDialog applies it.
void CXGDialog::SetTitle(const CString& title) {
  m_strTitle = title;
  if (m_pHeader && m_pHeader->GetSafeHwnd()) {
    m_pHeader->SetWindowText(title);
    m_pHeader->Invalidate();
  }
  if (GetSafeHwnd()) SetWindowText(title);
}

// Help pages are kept by their file name; the help folder is fixed and put in front only when
// the page is shown, so a name cannot point anywhere else.
void CXGDialog::SetHelpPage(const CString& page) { m_strHelpPage = job_lastComponent(page); }

void CXGDialog::ShowHelp() {
  if (CLindquayApp* app = GetLindquayApp()) app->ShowHelpPage(m_strHelpPage);
}

// Call it before OnInitDialog, which creates the keys the layout needs. The middle key flag stays
// set if the layout changes later; RecalcLayout then hides that key.
void CXGDialog::SetKeyLayout(int layout) {
  m_nKeyLayout = layout;
  if (layout == 3 || layout == 4) m_bHasMiddleKey = 1;
}

// An icon of -1 keeps the present one. Keys that already exist show the change after UpdateKeys.
void CXGDialog::SetLeftKey(const CString& text, int icon) {
  m_strKey[0] = text;
  if (icon != -1) m_nKeyIcon[0] = static_cast<UINT>(icon);
}
void CXGDialog::SetRightKey(const CString& text, int icon) {
  m_strKey[1] = text;
  if (icon != -1) m_nKeyIcon[1] = static_cast<UINT>(icon);
}
void CXGDialog::SetMiddleKey(const CString& text, int icon) {
  m_strKey[2] = text;
  if (icon != -1) m_nKeyIcon[2] = static_cast<UINT>(icon);
}

void CXGDialog::UpdateKeys() {
  for (int i = 0; i < 3; ++i) {
    CButton* k = m_pKeys[i];
    if (!k || !k->GetSafeHwnd()) continue;
    k->SetWindowText(m_strKey[i]);
    // The cast relies on makeKey, which fills the slots with CBtn objects.
    static_cast<CBtn*>(k)->SetIcon(static_cast<int>(m_nKeyIcon[i]), CSize(16, 16));
  }
}

BOOL CXGDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(m_strTitle);
  // The bits are those CXGHeader::OnPaint tests. With the default switches the mask is 1 + 2 + 4 +
  // 16 = 23.
  const int mask = (m_bLogo ? 1 : 0) | (m_bHelpIcon ? 2 : 0) | (m_bCalcIcon ? 4 : 0) | (m_bStartIcon ? 8 : 0) |
                   (m_bKeyboardIcon ? 16 : 0);
  delete m_pHeader;
  m_pHeader = new CXGHeader;
  m_pHeader->Create(L"TwXGHeader", m_strTitle, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, 0xFFFF);
  m_pHeader->m_nMask = mask;

  // The soft keys are the program's image buttons: theme colours, icon, click sound, hint.
  auto makeKey = [&](int slot, UINT id) {
    CBtn* b = CBtn::AddButton(this, id, CRect(0, 0, 0, 0), static_cast<int>(m_nKeyIcon[slot]), 0, 0, m_strKey[slot], 0,
                              m_bBoldKeys ? 1 : 0, 13, m_bBoldKeys, 0, 16, 1);
    // A key that could not be made leaves its slot as it was, which is why users of m_pKeys test
    // for null.
    if (!b) return;
    b->SetWindowText(m_strKey[slot]);
    m_pKeys[slot] = b;
  };
  if (m_bHasMiddleKey) makeKey(2, kMiddleKey);
  if (m_nKeyLayout == 1 || m_nKeyLayout == 3 || m_nKeyLayout == 4) {
    makeKey(0, IDOK);
    makeKey(1, IDCANCEL);
  } else if (m_nKeyLayout == 2) {
    makeKey(1, IDCANCEL);
  }
  PlaceDialog();
  m_bInitialised = 1;
  // The dialog can be opened again with the same object, and a brush that still holds a handle
  // cannot take a new one.
  m_brush.DeleteObject();
  CLindquayApp* app = GetLindquayApp();
  m_brush.CreateSolidBrush(app ? app->GetAppColoursPtr()->colour[0] : RGB(0xEC, 0xE9, 0xD8));
  m_bLayoutDirty = 1;
  // FALSE tells Windows not to set the focus to the first control.
  return FALSE;
}

// Takes the client area of the main window in screen coordinates, else the application's screen
// size, else 480 by 640. The dialog may itself be the main window and must not be measured against
// itself.
void CXGDialog::PlaceDialog() {
  CRect place(0, 0, 480, 640);
  if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd() && main != this) {
    main->GetClientRect(&place);
    main->ClientToScreen(&place);
  } else if (CLindquayApp* app = GetLindquayApp()) {
    place = CRect(0, 0, app->GetScreenWidth(), app->GetScreenHeight());
  }
  if (CWnd* body = GetDlgItem(1150)) body->ShowWindow(SW_HIDE);
  MoveWindow(&place);
}

bool CXGDialog::PaintAndLayout(CRect& content) {
  // Read before painting, because OnPaint clears the flag.
  const bool dirty = m_bLayoutDirty != 0;
  // The class name is needed: a derived OnPaint may call this method, and a virtual call would
  // come back to it without end.
  CXGDialog::OnPaint();
  if (!dirty) return false;
  GetClientRect(&content);
  RecalcLayout(&content);
  return true;
}

void CXGDialog::RecalcLayout(LPRECT rcInOut) {
  CRect r(*rcInOut);
  const int w = r.Width();
  r.top = 0;
  // A sixth of the width, at most 120. At 480 by 640 k is 80, and layout 1 puts the left key at 1
  // with width 239 and the right key at 241 with width 238. The last key is measured from the
  // right edge, so it takes up rounding and, on screens wider than 720, the extra room.
  const int k = std::min(w / 6, 120);
  if (m_pHeader && m_pHeader->GetSafeHwnd()) m_pHeader->MoveWindow(r.left, 0, w, 20);
  const int y = r.bottom - 33, x0 = r.left + 1;
  auto place = [&](int slot, int x, int width, bool show = true) {
    CButton* b = m_pKeys[slot];
    if (!b || !b->GetSafeHwnd()) return;
    b->MoveWindow(x, y, std::max(0, width), 32);
    b->ShowWindow(show ? SW_SHOW : SW_HIDE);
  };
  switch (m_nKeyLayout) {
    case 1:
      place(0, x0, 3 * k - 1);
      place(1, x0 + 3 * k, r.right - 1 - (x0 + 3 * k));
      place(2, 0, 0, false);
      break;
    case 2:
      place(1, x0, w - 2);
      place(2, 0, 0, false);
      break;
    case 3:
      place(0, x0, 2 * k - 1);
      place(2, x0 + 2 * k, 2 * k - 1);
      place(1, x0 + 4 * k, r.right - 1 - (x0 + 4 * k));
      break;
    case 4: {
      // About 40, 20 and 40 per cent: at a width of 480 the keys start at 1, 194 and 291, with
      // widths 192, 96 and 188.
      const int a = static_cast<int>(0.4 * w), b = static_cast<int>(0.2 * w);
      const int x1 = x0 + a + 1;
      place(0, x0, a);
      place(2, x1, b);
      place(1, x1 + b + 1, r.right - 1 - (x1 + b + 1));
      break;
    }
    default: place(2, 0, 0, false); break;
  }
  // Raises the keys above the dialog's other controls, which could otherwise cover them.
  for (int slot : {1, 2, 0})
    if (m_pKeys[slot] && m_pKeys[slot]->GetSafeHwnd()) m_pKeys[slot]->BringWindowToTop();
  r.top = 20;
  // Without keys the content reaches the bottom. At 480 by 640 with keys it runs from 20 to 608.
  if (m_nKeyLayout != 0) r.bottom -= 32;
  *rcInOut = r;
}

void CXGDialog::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  dc.FillRect(&rc, &m_brush);
  if (m_bLayoutDirty) {
    RecalcLayout(&rc);
    m_bLayoutDirty = 0;
  }
}

void CXGDialog::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  m_bLayoutDirty = 1;
  // The layout is done while painting, so a new size has to ask for a paint; OnMove leaves it to
  // the next one that comes.
  Invalidate();
}

void CXGDialog::OnMove(int x, int y) {
  CDialog::OnMove(x, y);
  m_bLayoutDirty = 1;
}

void CXGDialog::OnClose() {
  if (CLindquayApp* app = GetLindquayApp())
    if (CMainFrame* frame = app->GetMainFrame()) {
      frame->RegisterPPCHotKey(0, m_hWnd);
      frame->RegisterPPCHotKey(1, nullptr);
    }
  SipShowIM(SIPF_OFF);
  CDialog::OnClose();
}

void CXGDialog::OnLButtonDown(UINT flags, CPoint p) {
  // RecalcLayout puts the header at the dialog's client origin, so the point can be used as header
  // coordinates unchanged.
  const int spot = m_pHeader ? m_pHeader->HitTest(p.x, p.y) : 0;
  CLindquayApp* app = GetLindquayApp();
  if (spot == 2) ShowHelp();
  else if (spot == 4 && app) app->Calculator(CString(), 0);
  else if (spot == 16) {
    // The focus is noted before the panel opens, since the keypad needs the field it is to fill.
    m_pRemembered = CWnd::GetFocus();
    ToggleInputPanel();
  }
  CDialog::OnLButtonDown(flags, p);
}

HBRUSH CXGDialog::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  // A label with colours of its own (a coloured status text) keeps them.
  if (ctlColor == CTLCOLOR_STATIC && wnd && wnd != this)
    if (HBRUSH own = wnd->CtlColor(dc, ctlColor)) return own;
  if (ctlColor == CTLCOLOR_DLG || ctlColor == CTLCOLOR_STATIC) {
    if (ctlColor == CTLCOLOR_STATIC) dc->SetBkMode(TRANSPARENT);
    // m_brush keeps ownership of the handle; the caller must not delete it.
    return static_cast<HBRUSH>(m_brush.GetSafeHandle());
  }
  return CDialog::OnCtlColor(dc, wnd, ctlColor);
}

BOOL CXGDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  if (m_bKeyboardIcon && (code == EN_KILLFOCUS || code == 8))
    m_pRemembered = GetDlgItem(LOWORD(static_cast<DWORD>(wParam)));
  return CDialog::OnCommand(wParam, lParam);
}

// A modeless dialog is hidden, not ended, because EndDialog belongs to a modal loop. The input
// panel is put away in both cases.
void CXGDialog::OnOK() {
  if (m_bModalRun || IsModal()) CDialog::OnOK();
  else HideModeless();
  SipShowIM(SIPF_OFF);
}

void CXGDialog::OnCancel() {
  if (m_bModalRun || IsModal()) CDialog::OnCancel();
  else HideModeless();
  SipShowIM(SIPF_OFF);
}

BOOL CXGDialog::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) {
    if (msg->wParam == VK_ESCAPE) return TRUE;  // a dialog is never cancelled by Escape
    if (msg->wParam == VK_RETURN) {
      // Enter clicks a soft key that has the focus and otherwise moves on. Returning TRUE uses the
      // message up, so the default handling cannot press OK from within a field.
      CWnd* focus = CWnd::GetFocus();
      const bool onKey = focus && ((m_pKeys[0] && focus == m_pKeys[0]) || (m_pKeys[1] && focus == m_pKeys[1]) ||
                                   (m_pKeys[2] && focus == m_pKeys[2]));
      if (onKey) {
        focus->SendMessage(BM_CLICK);
        return TRUE;
      }
      NextDlgCtrl();
      return TRUE;
    }
  }
  return CDialog::PreTranslateMessage(msg);
}

int CXGDialog::ShowModeless(int activate) {
  // A screen destroyed since it was last shown (a window made while a modal screen was up, such
  // as the main menu, goes with that screen) is made again.
  if (m_bCreated && !GetSafeHwnd()) m_bCreated = 0;
  if (!m_bCreated && Create(m_nTemplate, m_pParent)) m_bCreated = 1;
  if (m_bCreated) {
    m_bLayoutDirty = 1;
    // With another value the window is created and laid out later, but not shown here.
    if (activate == 1) {
      ShowWindow(SW_SHOW);
      SetActiveWindow();
    }
  }
  if (CLindquayApp* app = GetLindquayApp())
    if (CMainFrame* frame = app->GetMainFrame()) {
      frame->RegisterPPCHotKey(0, nullptr);
      // Passes null when the window could not be created; the result is 1 even then.
      frame->RegisterPPCHotKey(1, m_bCreated ? m_hWnd : nullptr);
    }
  return 1;
}

// Reverses the hot key calls of ShowModeless, hides the window but does not destroy it, and then
// brings the main frame back.
void CXGDialog::HideModeless() {
  CMainFrame* frame = GetLindquayApp() ? GetLindquayApp()->GetMainFrame() : nullptr;
  if (frame) {
    frame->RegisterPPCHotKey(0, m_hWnd);
    frame->RegisterPPCHotKey(1, nullptr);
  }
  ShowWindow(SW_HIDE);
  if (frame) frame->Show();
}

void CXGDialog::CloseModeless() {
  // Cleared first, so the next ShowModeless creates the window again.
  m_bCreated = 0;
  if (GetSafeHwnd()) DestroyWindow();
}

void CXGDialog::ToggleInputPanel() {
  CLindquayApp* app = GetLindquayApp();
  SIPINFO info;
  SipGetInfo(&info);
  const bool up = (info.fdwFlags & SIPF_ON) != 0;
  const UINT kind = app ? app->GetSIPType() : 0;
  // A panel that is up is closed whatever the kind. When it is down, kinds 2 and 3 open it, while
  // kind 1 opens the program's own keypad if a field is remembered.
  if (kind == 2 || kind == 3 || up) {
    SipShowIM(up ? SIPF_OFF : SIPF_ON);
  } else if (kind == 1 && m_pRemembered && app) {
    app->KeyPad(m_pRemembered, (m_pRemembered->GetStyle() & ES_NUMBER) ? 1 : 0, 0);
    // Forgotten after use, so a later tap needs a field that has been noted anew.
    m_pRemembered = nullptr;
  }
}
