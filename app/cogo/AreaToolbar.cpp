/*
 * Turns map taps and typed names into boundary elements for the area dialog, which owns the list;
 * this bar keeps only the modes and one arc point that waits for its end corner. SetPickMode asks
 * the main frame for points or segments, the answer comes in through InputCallback, and PickPoint
 * or PickSegment calls AddElement on the dialog. Activate must have set up the controls before the
 * buttons can be refreshed or laid out. OnCalculate ends the cycle: it drops a waiting point, has
 * the dialog compute and show itself, then gives up the pick request.
 */
#include "app/cogo/AreaToolbar.h"

#include <algorithm>

#include "app/cogo/AreaCalcDlg.h"
#include "app/jobdata/CgPointLQ.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/NDCModel.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "tools/base/SegmentPnt.h"
#include "tools/model/CgPoint.h"

namespace {

constexpr int kPickCode = 2382;
constexpr int kPendingSymbol = 1443;

// The buttons in the order of m_btn: control, hint text, check box.
struct ButtonRow {
  UINT id;
  UINT hint;
  int check;
};
constexpr ButtonRow kButtons[7] = {
    {CAreaToolbar::kCalculate, 20570, 0}, {CAreaToolbar::kPickMode, 20571, 0}, {CAreaToolbar::kUndo, 20572, 0},
    {CAreaToolbar::kVertex, 20573, 1},    {CAreaToolbar::kThrough, 20574, 1},  {CAreaToolbar::kCentre, 20575, 1},
    {CAreaToolbar::kReverse, 20576, 0},
};
// Indexes into m_btn, and so into kButtons: the two orders must match, with the calculate button
// first, since GetCalculateIcon reads m_btn[0].
enum { kCalcBtn, kModeBtn, kUndoBtn, kVertexBtn, kThroughBtn, kCentreBtn, kReverseBtn };

CMainFrame* Frame() { return tw::mapview::ToolsFrame(); }

void Enable(CWnd* bar, UINT id, bool on) {
  if (CWnd* w = bar->GetDlgItem(id)) w->EnableWindow(on ? TRUE : FALSE);
}
void Show(CWnd* bar, UINT id, bool on) {
  if (CWnd* w = bar->GetDlgItem(id)) w->ShowWindow(on ? SW_SHOW : SW_HIDE);
}

}  // namespace

CAreaToolbar::CAreaToolbar() { crds_initPnt(&m_pending); }

CAreaToolbar::~CAreaToolbar() = default;

CAreaCalcDlg* CAreaToolbar::Dialog() {
  CLindquayApp* app = GetLindquayApp();
  return app ? dynamic_cast<CAreaCalcDlg*>(app->GetAreaCalcDlg()) : nullptr;
}

void CAreaToolbar::Activate() {
  // The one-time set-up needs the window and its name field; until both exist m_bButtonsReady
  // stays 0 and the next Activate tries again.
  if (!m_bButtonsReady && GetSafeHwnd() && GetDlgItem(kName)) {
    for (int i = 0; i < 7; ++i) {
      const ButtonRow& b = kButtons[i];
      const int icon = b.id == kCalculate ? kEmptyIcon : 0;
      m_btn[i].Initialize(this, static_cast<int>(b.id), icon, ShellText(b.hint), b.check, 0, 13, 0, 32);
      if (b.id == kCalculate) m_btn[i].SetIcon(kEmptyIcon, CSize(32, 32));
      else if (b.id != kPickMode) m_btn[i].SetWindowText(ShellText(b.hint));
    }
    m_edit.SubclassDlgItem(kName, this);
    m_edit.Init(0x100, this);
    SetInitialized(1);
    SetEscapeCmd(kCalculate);
    m_bButtonsReady = 1;
  }
  m_strName.Empty();
  if (m_bButtonsReady) m_edit.SetWindowText(m_strName);
  tw::mapview::ToolsSetMapMessage(ShellText(20577), 0);
  SetPickMode();
  RefreshButtons();
  m_bSizeChanged = 1;
  Layout();
}

void CAreaToolbar::SetPickMode() {
  if (CMainFrame* frame = Frame()) frame->SetPickListener(m_nLineMode ? 3 : 2, this);
}

// The flags are checked against the mode before the cast, because data is untyped and they tell
// what it points to: a segment node for 3, an Object otherwise. A pick of the other sort is
// ignored.
void CAreaToolbar::InputCallback(int code, void* data, long, unsigned flags) {
  if (code != kPickCode || !data) return;
  // A picked line comes as its segment's start node (kind 3), a point as the point.
  if (m_nLineMode) {
    if (flags == 3) PickSegment(data);
  } else if (flags != 3) {
    PickPoint(static_cast<Object*>(data));
  }
  RefreshButtons();
}

// The following node's type tells how the segment runs. For 0 that node is the line's end; for 1
// to 3 it holds the arc point and the node after it the end corner. The type doubles as the
// entry's kind, so 2 goes in as kCentreLong.
void CAreaToolbar::PickSegment(void* data) {
  CAreaCalcDlg* dlg = Dialog();
  auto* node = static_cast<segment_pnt*>(data);
  segment_pnt* next = node->next;
  if (!dlg || !next) return;
  if (next->type == 0) {
    dlg->AddElement(&node->pnt, &next->pnt, nullptr, 0);
  } else if (next->type >= 1 && next->type <= 3 && next->next) {
    dlg->AddElement(&node->pnt, &next->next->pnt, &next->pnt, next->type);
  }
  // Spline nodes, and an arc node that ends its figure, add nothing.
}

// Traced for an arc: A is added at once; with arc mode 1 the tap on C is only held and the mode
// falls back to 0; the tap on B then adds C with kind 1 and B with kind 0, leaving A, C, B.
// Holding C back keeps an arc entry without its end corner from staying in the list.
void CAreaToolbar::PickPoint(Object* item) {
  auto* point = dynamic_cast<CgPoint*>(item);
  CAreaCalcDlg* dlg = Dialog();
  if (!point || !dlg) return;
  PNT record;
  crds_initPnt(&record);
  point->getPnt(&record);
  if (m_nArcMode == 1 || m_nArcMode == 3) {
    m_pending = record;
    m_nPendingKind = m_nArcMode;
    m_bPending = 1;
    m_nArcMode = 0;
    ShowPending(0);
    return;
  }
  if (m_bPending) {
    const PNT pending = m_pending;
    const int kind = m_nPendingKind;
    m_bPending = 0;
    dlg->AddElement(&pending, nullptr, nullptr, kind);
    dlg->AddElement(&record, nullptr, nullptr, 0);
    ShowPending(1);
    return;
  }
  dlg->AddElement(&record, nullptr, nullptr, 0);
}

// The waiting point's marker has set 1 to itself, so it can be cleared without touching the
// boundary's markers in set 0.
void CAreaToolbar::ShowPending(int cancel) {
  NDCModel* model = tw::mapview::ToolsModel();
  if (model) model->ClearWorkareaMarkers(1);
  if (cancel == 1 || !m_bPending) {
    m_bPending = 0;
  } else if (model) {
    const CString label = ShellText(20578);
    model->DrawWorkareaPoint(&m_pending, kPendingSymbol, 1, 1, label, 1);
  }
  tw::mapview::ToolsUpdateMap(0);
}

void CAreaToolbar::RefreshButtons() {
  if (!m_bButtonsReady || !GetSafeHwnd()) return;
  const bool points = m_nLineMode == 0;
  Show(this, kName, points);
  Show(this, kVertex, points);
  Show(this, kCentre, points);
  Show(this, kThrough, points);
  Show(this, kReverse, !points);
  m_btn[kVertexBtn].SetCheck(m_nArcMode == 0 ? 1 : 0);
  m_btn[kCentreBtn].SetCheck(m_nArcMode == 1 ? 1 : 0);
  m_btn[kThroughBtn].SetCheck(m_nArcMode == 3 ? 1 : 0);
  UpdateCommands();
}

void CAreaToolbar::UpdateCommands() {
  if (!m_bButtonsReady || !GetSafeHwnd()) return;
  CAreaCalcDlg* dlg = Dialog();
  const int count = dlg ? dlg->GetCount() : 0;
  // Entries are counted, not sides: corner, centre, corner makes 3 and is enough for the ready
  // icon.
  const int icon = count < 3 ? kEmptyIcon : kReadyIcon;
  if (m_btn[kCalcBtn].GetIcon() != icon) m_btn[kCalcBtn].SetIcon(icon, CSize(32, 32));
  const CString caption = ShellText(m_nLineMode ? 20580 : 20579);
  CString shown;
  m_btn[kModeBtn].GetWindowText(shown);
  if (shown != caption) m_btn[kModeBtn].SetWindowText(caption);
  Enable(this, kUndo, dlg && dlg->HasEntries());
  Enable(this, kCentre, !m_bPending);
  Enable(this, kThrough, !m_bPending);
  Enable(this, kReverse, dlg && dlg->HasSegment());
}

void CAreaToolbar::SetArcMode(int mode) {
  if ((mode == 1 || mode == 3) && m_bPending) return;  // the buttons are off while a point waits
  m_nArcMode = mode == 1 || mode == 3 ? mode : 0;
  RefreshButtons();
}

void CAreaToolbar::OnCalculate() {
  RefreshButtons();
  ShowPending(1);
  if (CAreaCalcDlg* dlg = Dialog()) {
    dlg->ComputeArea();
    dlg->ShowModeless(1);
  }
  if (CMainFrame* frame = Frame()) {
    frame->ClearPickRequest();
    frame->ActivateAreaTool(0);
  }
}

void CAreaToolbar::OnTogglePickMode() {
  m_nLineMode = m_nLineMode ? 0 : 1;
  SetPickMode();
  RefreshButtons();
  ShowPending(1);
  // Needed again after ShowPending: the first call still saw m_bPending set and left the centre
  // and through buttons disabled.
  RefreshButtons();
}

// One undo takes both the last element and a waiting arc point; the redraw in RemoveLast clears
// marker set 1, and the waiting point's mark with it.
void CAreaToolbar::OnUndo() {
  if (CAreaCalcDlg* dlg = Dialog()) dlg->RemoveLast();
  m_bPending = 0;
  RefreshButtons();
}

void CAreaToolbar::OnReverse() {
  if (CAreaCalcDlg* dlg = Dialog()) dlg->ReverseLast();
  RefreshButtons();
}

// Follows the path of a tap, with flags 2 for a point, so it adds nothing in line mode. The cast
// to Object* must come before the pointer becomes void*: InputCallback casts back to exactly that
// type, and the address of another base could differ.
void CAreaToolbar::TakeTypedName() {
  if (m_bButtonsReady) m_edit.GetWindowText(m_strName);
  m_strName.Trim();
  // An unknown name shows no message: the field is simply emptied.
  if (CgPointLQ* point = tw::mapview::FindJobPoint(m_strName, 0))
    InputCallback(kPickCode, static_cast<Object*>(point), 0, 2);
  m_strName.Empty();
  if (m_bButtonsReady) m_edit.SetWindowText(m_strName);
}

// Enter in the name field takes the name; returning TRUE ends the message here, so it is not
// dispatched any further.
BOOL CAreaToolbar::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && m_bButtonsReady && m_edit.GetSafeHwnd() &&
      (msg->hwnd == m_edit.m_hWnd || CWnd::GetFocus() == &m_edit)) {
    TakeTypedName();
    return TRUE;
  }
  return CXGToolbar::PreTranslateMessage(msg);
}

BOOL CAreaToolbar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  if (id == kName) return TRUE;
  if (code != BN_CLICKED) return CXGToolbar::OnCommand(wParam, lParam);
  switch (id) {
    case kCalculate: OnCalculate(); return TRUE;
    case kPickMode: OnTogglePickMode(); return TRUE;
    case kUndo: OnUndo(); return TRUE;
    case kVertex: SetArcMode(0); return TRUE;
    case kCentre: SetArcMode(1); return TRUE;
    case kThrough: SetArcMode(3); return TRUE;
    case kReverse: OnReverse(); return TRUE;
    default: return CXGToolbar::OnCommand(wParam, lParam);
  }
}

// At a width of 400, u is 49: the mode button is 68 wide, the name and the three kind buttons
// start at 70, 120, 170 and 220, undo at 270, and calculate at 350 with the remaining 49. Reverse
// covers the strip of the name and kind buttons, 70 to 269, which works because RefreshButtons
// shows either it or them.
void CAreaToolbar::Layout() {
  if (!m_bSizeChanged || !GetInitialized() || !m_bButtonsReady || !GetSafeHwnd()) return;
  CRect rc;
  GetClientRect(&rc);
  const int width = std::min<int>(rc.Width(), 400);
  const int u = width / 8 - 1;
  const int y = rc.top + 1, h = rc.Height() - 2;
  const int left = rc.left;
  // Each control keeps its place in the tab order; only positions change.
  auto place = [this](UINT id, int x, int top, int w, int height) {
    if (CWnd* c = GetDlgItem(id))
      c->SetWindowPos(nullptr, x, top, std::max(0, w), std::max(0, height), SWP_NOZORDER | SWP_NOACTIVATE);
  };
  place(kPickMode, left + 1, y, static_cast<int>(1.4 * u), h);
  const int x = left + static_cast<int>(1.4 * u + 1) + 1;
  place(kName, x, y + 8, u, 18);
  place(kVertex, x + (u + 1), y, u, h);
  place(kCentre, x + 2 * (u + 1), y, u, h);
  place(kThrough, x + 3 * (u + 1), y, u, h);
  place(kReverse, x, y, 4 * u + 3, h);
  const int undo = x + 4 * u + 4;
  place(kUndo, undo, y, static_cast<int>(1.6 * u + 1), h);
  const int calc = undo + static_cast<int>(1.6 * u + 2);
  place(kCalculate, calc, y, left + width - 1 - calc, h);
  m_bSizeChanged = 0;
}
