/*
 * Shows the current read-out screen in six labels and lets the user step through screens and
 * change the text size. InitControls connects the labels and gives the screens a function that
 * posts to this window; each such message leads through WindowProc to ShowCurrent. Size changes
 * only mark the layout as pending, and the controls are moved at the next paint or resize.
 */
#include "app/measure/ObservationToolbar.h"

#include <algorithm>

#include "app/shell/LindquayApp.h"

namespace {
// Registered once, at start.
const UINT kObsUpdate = RegisterWindowMessage(L"ObsToolbarUpdate_Message");
}  // namespace

CObservationToolbar::CObservationToolbar() = default;
CObservationToolbar::~CObservationToolbar() { m_screens.SetPoster(nullptr); }

UINT CObservationToolbar::UpdateMessage() { return kObsUpdate; }

int CObservationToolbar::InitControls() {
  // The labels are attached once, and only when a window exists; a call made too early leaves this
  // to a later one.
  if (!m_bLabels && GetSafeHwnd()) {
    const int ids[6] = {kCaptions[0], kCaptions[1], kCaptions[2], kValues[0], kValues[1], kValues[2]};
    for (int i = 0; i < 6; ++i)
      if (GetDlgItem(ids[i])) m_labels[i].SubclassDlgItem(ids[i], this), m_labels[i].SetFontBold(1);
    const HWND self = GetSafeHwnd();
    // Feeders post to the bar's own window and never wait for it.
    m_screens.SetPoster([self] { ::PostMessage(self, kObsUpdate, 0, 0); });
    m_bLabels = 1;
    SetInitialized(1);
  }
  CLindquayApp* app = GetLindquayApp();
  // A stored size of 0 counts as not set and keeps the current one. The call with 0 below clamps
  // and applies the size without saving it again.
  if (app && app->Settings().observationFontSize) m_nTextSize = app->Settings().observationFontSize;
  ChangeTextSize(0);
  ShowCurrent();
  m_bLayoutPending = 1;
  return 1;
}

// At 18 a step of +1 stays at 18 and the larger button is disabled; 9 is the same for the smaller
// one. Before the labels are attached only the number changes.
void CObservationToolbar::ChangeTextSize(int delta) {
  m_nTextSize = std::clamp(m_nTextSize + delta, kSmallest, kLargest);
  if (CLindquayApp* app = GetLindquayApp(); app && delta != 0) {
    app->Settings().observationFontSize = m_nTextSize;
    app->SaveSettings();
  }
  if (!m_bLabels) return;
  for (CStaticEx& l : m_labels)
    if (l.GetSafeHwnd()) l.SetFontHeight(m_nTextSize);
  if (CWnd* w = GetDlgItem(kLarger)) w->EnableWindow(m_nTextSize < kLargest);
  if (CWnd* w = GetDlgItem(kSmaller)) w->EnableWindow(m_nTextSize > kSmallest);
  m_bLayoutPending = 1;
  if (GetSafeHwnd()) Invalidate();
}

void CObservationToolbar::ShowCurrent() {
  // Taken before the window test on purpose: this call clears the pending flag, and without it
  // feeders would not post again.
  const ObservationScreens::Shown s = m_screens.TakeForDisplay();
  if (!GetSafeHwnd() || s.index < 0 || s.index >= s.count) return;
  for (int r = 0; r < 3; ++r) {
    SetDlgItemText(kCaptions[r], s.screen.caption[r]);
    SetDlgItemText(kValues[r], s.screen.value[r]);
    // Labels 0 to 2 are the captions and 3 to 5 the values, in the order InitControls attached
    // them.
    if (m_bLabels) m_labels[3 + r].SetTextColor(static_cast<COLORREF>(s.screen.colour[r]));
  }
}

CString CObservationToolbar::ShownText(int id) {
  CString t;
  if (GetSafeHwnd()) GetDlgItemText(id, t);
  return t;
}

void CObservationToolbar::Layout() {
  if (!m_bLayoutPending || !GetSafeHwnd()) return;
  CRect rc;
  GetClientRect(&rc);
  const int w = std::min<int>(rc.Width(), 400), h = rc.Height(), t = h / 3;
  auto place = [this](int id, int x, int y, int cx, int cy) {
    if (CWnd* c = GetDlgItem(id)) c->MoveWindow(x, y, std::max(cx, 0), std::max(cy, 0));
  };
  place(kLarger, 1, 1, 17, 17);
  place(kSmaller, 19, 1, 17, 17);
  place(kNext, 1, 19, 35, h - 20);
  // With a client area of 300 by 62, captions are 60 wide from x 37 and values 201 wide from x 98,
  // ending at 299. The rows start at 1, 22 and 43 with heights 20, 20 and 18; the last takes up
  // the rounding. In a very narrow bar the widths go negative and place raises them to 0.
  const int cw = w / 5, vx = 38 + cw, vw = w - cw - 39;
  const int ys[3] = {1, t + 2, 2 * t + 3}, hs[3] = {t, t, h - 2 * t - 4};
  for (int r = 0; r < 3; ++r) {
    place(kCaptions[r], 37, ys[r], cw, hs[r]);
    place(kValues[r], vx, ys[r], vw, hs[r]);
  }
  m_bLayoutPending = 0;
}

void CObservationToolbar::OnPaint() {
  Layout();
  CXGToolbar::OnPaint();
}

void CObservationToolbar::OnSize(UINT type, int cx, int cy) {
  CXGToolbar::OnSize(type, cx, cy);
  m_bLayoutPending = 1;
  Layout();
}

BOOL CObservationToolbar::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(static_cast<DWORD>(wParam))) {
    case kNext:
      m_screens.NextScreen();
      // NextScreen does not post, so the new screen is drawn directly.
      ShowCurrent();
      return TRUE;
    case kLarger: ChangeTextSize(1); return TRUE;
    case kSmaller: ChangeTextSize(-1); return TRUE;
    default: return CXGToolbar::OnCommand(wParam, lParam);
  }
}

LRESULT CObservationToolbar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The message number is assigned at run time, so it cannot be a case label and is compared here.
  if (message == kObsUpdate) {
    ShowCurrent();
    return 0;
  }
  return CXGToolbar::WindowProc(message, wParam, lParam);
}
