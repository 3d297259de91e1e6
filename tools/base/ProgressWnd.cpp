#include "tools/base/ProgressWnd.h"

#include "tools/base/LQBaseApp.h"
#include "tools/base/LoadStr.h"

BEGIN_MESSAGE_MAP(CProgressWnd, CWnd)
  ON_BN_CLICKED(CProgressWnd::kCancelId, OnCancel)
END_MESSAGE_MAP()

namespace {

// One level of the caller's wait cursor ends: the progress window is the feedback now.
void EndOneWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(-1);
}

void MakeFont(CFont& font, int weight) {
  LOGFONT lf;
  if (!GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf)) lf = LOGFONT{};
  lf.lfWeight = weight;
  lf.lfEscapement = 0;
  lf.lfOrientation = 0;
  const wchar_t face[] = L"Tahoma";
  for (int i = 0; i < LF_FACESIZE; ++i) {
    lf.lfFaceName[i] = i < static_cast<int>(sizeof(face) / sizeof(face[0])) ? face[i] : 0;
  }
  font.DeleteObject();
  font.CreateFontIndirect(&lf);
}

}  // namespace

CProgressWnd::CProgressWnd() : m_strTitle(CLoadStr(kDefaultTitleText)), m_strCancel(CLoadStr(kCancelText)) {
  EndOneWaitCursor();
}

CProgressWnd::CProgressWnd(CWnd* parent, const CString& title, int showCancel)
    : m_strTitle(CLoadStr(kDefaultTitleText)), m_strCancel(CLoadStr(kCancelText)) {
  EndOneWaitCursor();
  m_pOwner = parent;
  m_strTitle = title;
  Create(parent, title, showCancel);
}

CProgressWnd::~CProgressWnd() { DestroyWindow(); }

BOOL CProgressWnd::Create(CWnd* parent, const CString& title, int showCancel) {
  if (m_hWnd) return FALSE;
  m_bCancelShown = showCancel;
  MakeFont(m_fontBold, FW_BOLD);
  MakeFont(m_fontNormal, FW_NORMAL);
  m_brushBack.DeleteObject();
  m_brushBack.CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  if (!parent) parent = LQBaseMainFrame();
  if (!parent) parent = AfxGetMainWnd();
  if (parent && !parent->m_hWnd) parent = nullptr;
  m_strTitle = title;
  m_strText.Empty();
  if (!CreateEx(0, L"TwProgressWnd", title, WS_POPUP | WS_BORDER, CRect(0, 0, kWidth, 230), parent, 0)) return FALSE;
  SetFont(&m_fontNormal, FALSE);
  const CRect small(0, 0, 10, 10);
  const DWORD line = WS_CHILD | WS_VISIBLE | ES_READONLY | ES_MULTILINE | ES_CENTER;
  // The frame goes first so that it lies behind the other controls.
  const bool made =
      m_wndFrame.Create(L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_GROUPBOX, small, this, kFrameId) &&
      m_wndTitle.Create(line, small, this, kTitleId) &&
      m_wndProgress.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, small, this, kBarId) &&
      m_wndText.Create(line, small, this, kTextId) &&
      m_wndCancel.Create(m_strCancel, WS_CHILD | WS_BORDER | WS_TABSTOP | (m_bCancelShown == 1 ? WS_VISIBLE : 0), small,
                         this, kCancelId);
  if (!made) {
    CWnd::DestroyWindow();
    return FALSE;
  }
  m_wndTitle.SetFont(&m_fontBold);
  m_wndText.SetFont(&m_fontNormal);
  m_wndCancel.SetFont(&m_fontNormal);
  m_wndProgress.SetRange32(m_nLower, m_nUpper);
  m_wndProgress.SetStep(m_nStep);
  SetWindowSize(1, kWidth);
  CenterWindowOR();
  Show();
  return TRUE;
}

void CProgressWnd::SetWindowSize(int, int width) {
  if (!m_hWnd) return;
  constexpr int kLayoutHeight = 131;
  const CRect title(10, 20, width - 20, 35);
  const CRect bar(14, 43, width - 20, 58);
  const CRect text(10, 66, width - 20, 81);
  const CRect cancel(14, 91, width - 20, 111);
  CRect window;
  GetWindowRect(&window);
  CPoint clientTop(0, 0);
  ClientToScreen(&clientTop);
  const int border = clientTop.y - window.top;
  SetWindowPos(nullptr, 0, 0, width, kLayoutHeight + border, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_wndTitle.MoveWindow(&title);
  m_wndProgress.MoveWindow(&bar);
  m_wndText.MoveWindow(&text);
  m_wndCancel.MoveWindow(&cancel);
  CRect client;
  GetClientRect(&client);
  m_wndFrame.MoveWindow(6, 0, client.Width() - 12, client.Height() - 5);
  m_wndFrame.ShowWindow(SW_SHOW);
  m_wndTitle.SetWindowText(m_strTitle);
  m_wndText.SetWindowText(m_strText);
  SetFocus();
}

void CProgressWnd::CenterWindowOR() {
  if (!m_hWnd) return;
  CRect rc;
  GetWindowRect(&rc);
  const int cx = GetSystemMetrics(SM_CXSCREEN);
  const int cy = GetSystemMetrics(SM_CYSCREEN);
  SetWindowPos(nullptr, (cx - rc.Width()) / 2, (cy - rc.Height()) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CProgressWnd::Show() {
  if (!m_hWnd || IsWindowVisible()) return;
  ShowWindow(SW_SHOW);
  Invalidate();
  UpdateWindow();
}

void CProgressWnd::Hide() {
  if (!m_hWnd || !IsWindowVisible()) return;
  if (m_wndCancel.m_hWnd) m_wndCancel.SetWindowText(m_strCancel);
  ShowWindow(SW_HIDE);
}

void CProgressWnd::Clear() {
  SetText(L"");
  m_strText.Empty();
  SetPos(0);
  m_bCancelled = 0;
  if (m_hWnd) UpdateWindow();
}

void CProgressWnd::SetRange(int lower, int upper, int step) {
  if (!m_hWnd) return;
  m_wndProgress.SetRange32(lower, upper);
  m_wndProgress.SetStep(step);
  m_nLower = lower;
  m_nUpper = upper;
  m_nStep = step;
}

int CProgressWnd::SetPos(int pos) {
  if (!m_hWnd) return m_nPos;
  Show();
  m_nPos = pos;
  return m_wndProgress.SetPos(pos);
}

int CProgressWnd::OffsetPos(int delta) { return SetPos(m_nPos + delta); }
int CProgressWnd::StepIt() { return SetPos(m_nPos + m_nStep); }

int CProgressWnd::SetStep(int step) {
  const int previous = m_nStep;
  m_nStep = step;
  if (!m_hWnd) return previous;
  return m_wndProgress.SetStep(step);
}

void CProgressWnd::SetTitle(const CString& title) {
  m_strTitle = title;
  if (!m_hWnd) return;
  m_wndTitle.SetWindowText(m_strTitle);
  m_wndTitle.Invalidate();
}

void CProgressWnd::ShowText(CString text) {
  if (!m_hWnd) return;
  if (text.GetLength() > kMaxText) text = text.Left(kMaxText);
  m_strText = text;
  m_wndText.SetWindowText(m_strText);
  m_wndText.Invalidate();
}

void CProgressWnd::ShowCancelBtn(int show) {
  m_bCancelShown = show;
  if (!m_wndCancel.m_hWnd) return;
  m_wndCancel.ShowWindow(show ? SW_SHOW : SW_HIDE);
  Invalidate();
}

void CProgressWnd::SetCancelBtnText(const CString& label) {
  if (m_bCancelShown && m_wndCancel.m_hWnd) m_wndCancel.SetWindowText(label);
}

void CProgressWnd::PeekAndPump(int cancelOnEscape) {
  if (!m_bCancelShown || m_bCancelled) return;
  // Escape and the cancel button reach this window through its own handling while the
  // queued messages run; the operation's loop decides what to do with Cancelled.
  m_bEscapeCancels = cancelOnEscape;
  tw::PumpMessages();
  m_bEscapeCancels = 0;
  // The program is ending (its screens were closed as cancelled): the operation stops as if
  // cancelled, so the shutdown waiting for it goes on.
  if (tw::EndingModalLoops()) m_bCancelled = 1;
}

BOOL CProgressWnd::PreTranslateMessage(MSG* msg) {
  if (msg && m_bEscapeCancels && !m_bCancelled && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) &&
      msg->wParam == VK_ESCAPE) {
    OnCancel();
    return TRUE;
  }
  return CWnd::PreTranslateMessage(msg);
}

void CProgressWnd::OnCancel() {
  m_bCancelled = 1;
  Hide();
  if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd) main->SetActiveWindow();
}

BOOL CProgressWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  Hide();
  if (m_pOwner && m_pOwner->m_hWnd) {
    m_pOwner->Invalidate();
    m_pOwner->UpdateWindow();
  }
  const BOOL done = CWnd::DestroyWindow();
  m_brushBack.DeleteObject();
  return done;
}

BOOL CProgressWnd::OnEraseBkgnd(CDC* dc) {
  if (!dc) return FALSE;
  CRect rc;
  GetClientRect(&rc);
  dc->FillSolidRect(&rc, GetSysColor(COLOR_WINDOW));
  return TRUE;
}

HBRUSH CProgressWnd::OnCtlColor(CDC* dc, CWnd*, UINT) {
  if (dc) {
    dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    dc->SetBkMode(TRANSPARENT);
  }
  return m_brushBack.GetSafeHandle() ? static_cast<HBRUSH>(m_brushBack.GetSafeHandle()) : nullptr;
}
