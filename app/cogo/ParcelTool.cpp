/*
 * Keeps a map toolbar working on one parcel, held by name rather than by pointer. Activate records
 * the names, sets up the buttons once, fills in the information text, draws the boundary and then
 * asks for a layout. Button clicks arrive in OnCommand, which passes them to the handlers; done,
 * close and list leave through the main frame's ActivateParcelTool. Handlers that need the parcel
 * resolve it again through Parcel() and must cope with null.
 */
#include "app/cogo/ParcelTool.h"

#include <algorithm>

#include "app/cogo/ParcelsDlg.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "app/jobdata/ParcelsLQ.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/shell/MainFrm.h"
#include "app/shell/Prompt.h"
#include "tools/base/LoadStr.h"

namespace {

enum : UINT {
  kListText = 23686,
  kDoneText = 23687,
  kStoreText = 23688,
  kStoreCaption = 23689,
  kCloseText = 23690,
  kDescription = 23691,
  kOwner = 23692,
  kStoreTitle = 23693,
  kStoreQuestion = 23694,
};

CMainFrame* Frame() { return tw::mapview::ToolsFrame(); }

}  // namespace

CParcelTool::CParcelTool() = default;
CParcelTool::~CParcelTool() = default;

ParcelLQ* CParcelTool::Parcel() const { return CParcelsDlg::Resolve(m_group, m_name); }

void CParcelTool::Activate(ParcelLQ* parcel) {
  m_group.Empty();
  m_name.Empty();
  CParcelsDlg::NamesOf(parcel, m_group, m_name);
  // Without a window this block is skipped and the flag stays 0, so a later activation can still
  // do the setup.
  if (!m_bButtonsReady && GetSafeHwnd()) {
    struct Button {
      UINT id, text;
      int icon;
    };
    const Button buttons[4] = {
        {kList, kListText, 394}, {kDone, kDoneText, 637}, {kStore, kStoreText, 605}, {kClose, kCloseText, 595}};
    for (int i = 0; i < 4; ++i) {
      if (!GetDlgItem(buttons[i].id)) continue;
      m_btn[i].SubclassDlgItem(buttons[i].id, this);
      // The store button's caption needs room beside its icon.
      const int iconSize = buttons[i].id == kStore ? 16 : 32;
      m_btn[i].Initialize(this, static_cast<int>(buttons[i].id), buttons[i].icon, CLoadStr(buttons[i].text), 0, 0, 12,
                          0, iconSize);
      // Only the store button shows a caption; the others show their icons.
      m_btn[i].SetWindowText(buttons[i].id == kStore ? CString(CLoadStr(kStoreCaption)) : CString());
    }
    SetEscapeCmd(kClose);
    m_bButtonsReady = 1;
  }
  m_strInfo.Empty();
  if (ParcelLQ* p = Parcel()) {
    m_strInfo = CString(CLoadStr(kDescription)) + p->getDesc();
    if (!p->getOwner().IsEmpty()) m_strInfo += CString(CLoadStr(kOwner)) + p->getOwner();
  }
  DrawParcel();
  if (GetSafeHwnd()) SetDlgItemText(kInfo, m_strInfo);
  // Layout returns early unless a layout flag, the initialized state and the button setup are all
  // in place, so these must be set before the call.
  m_bLayoutPending = 1;
  m_bSizeChanged = 1;
  SetInitialized(1);
  Layout();
}

void CParcelTool::JobClosed() {
  m_group.Empty();
  m_name.Empty();
  m_strInfo.Empty();
  if (GetSafeHwnd()) SetDlgItemText(kInfo, m_strInfo);
}

void CParcelTool::DrawParcel() {
  ParcelLQ* parcel = Parcel();
  auto& seam = *tw::jobdata::GetModelSeams().draw;
  seam.OpenSegmentByKey(theLXDoc().ModelKey());
  seam.OpenSubSegment("workarea");
  const long sketch = seam.OpenSubSegment("stakeline");
  // Flushing first removes the boundary drawn earlier; if the parcel no longer resolves, the
  // sketch is simply left empty.
  seam.FlushContents(sketch, "everything");
  seam.SetColorByIndex("geometry", 5);
  if (parcel && parcel->getCoordGeom()) parcel->getCoordGeom()->DrawElements();
  // Three closes match the three opens above: model, work area and sketch. Change them together.
  for (int i = 0; i < 3; ++i) seam.CloseSegment();
  seam.UpdateMap();
}

void CParcelTool::OnDone() {
  if (CMainFrame* frame = Frame()) frame->ActivateParcelTool(0, Parcel());
}

void CParcelTool::OnClose() {
  if (CMainFrame* frame = Frame()) frame->ActivateParcelTool(0, nullptr);
}

void CParcelTool::OnList() {
  CMainFrame* frame = Frame();
  if (!frame) return;
  // Posting queues the command, so this handler goes on to switch the tool off without waiting for
  // the list command to finish.
  frame->PostMessage(WM_COMMAND, kListCommand, 0);
  frame->ActivateParcelTool(0, nullptr);
}

void CParcelTool::OnStorePoints() {
  if (!Parcel()) return;
  const int pointsOnly = AskYesNo(CLoadStr(kStoreTitle), CLoadStr(kStoreQuestion));
  // The question may have let other work run: look the parcel up again.
  ParcelLQ* parcel = Parcel();
  // Answering no does not cancel: the boundary is stored either way, and the answer only selects
  // the argument.
  if (parcel && parcel->getCoordGeom()) parcel->getCoordGeom()->StoreAsPoints(pointsOnly ? 1 : 0);
}

int CParcelTool::AskYesNo(const CString& title, const CString& text) {
  CPrompt prompt(title, Frame());
  return prompt.AskYesNo(text) == 1 ? 1 : 0;
}

BOOL CParcelTool::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  // BN_CLICKED is 0, which is also the high word of a menu command, so such a command with one of
  // these ids runs the same handler.
  if (code != BN_CLICKED) return CXGToolbar::OnCommand(wParam, lParam);
  switch (id) {
    case kDone: OnDone(); return TRUE;
    case kClose: OnClose(); return TRUE;
    case kList: OnList(); return TRUE;
    case kStore: OnStorePoints(); return TRUE;
    default: return CXGToolbar::OnCommand(wParam, lParam);
  }
}

void CParcelTool::Layout() {
  // An early return leaves the flags set, so the pending layout is done by a later call.
  if (!(m_bLayoutPending || m_bSizeChanged) || !GetInitialized() || !m_bButtonsReady || !GetSafeHwnd()) return;
  CRect rc;
  GetClientRect(&rc);
  const int width = std::min<int>(rc.Width(), 400);
  // At width 400, u is 99: the buttons start at 0, 100, 200 and 301. Close is placed from the
  // right edge, so it absorbs the rounding remainder.
  const int u = width / 4 - 1;
  const int half = rc.Height() / 2;
  const int top = rc.top + half, h = rc.Height() - half - 1;
  auto place = [this](UINT id, int x, int y, int w, int height) {
    if (CWnd* c = GetDlgItem(id))
      c->SetWindowPos(nullptr, x, y, std::max(0, w), std::max(0, height), SWP_NOZORDER | SWP_NOACTIVATE);
  };
  place(kInfo, rc.left + 2, rc.top + 1, width - 4, half - 2);
  place(kDone, rc.left, top, u, h);
  place(kStore, rc.left + (u + 1), top, u, h);
  place(kList, rc.left + 2 * (u + 1), top, u, h);
  place(kClose, rc.left + width - u, top, u, h);
  m_bLayoutPending = 0;
  m_bSizeChanged = 0;
}
