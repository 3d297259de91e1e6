/*
 * Drives a tool bar that takes a job point and a depth and stores a new point at that depth below
 * it. Activate wires the controls; after that OnCommand directs the work. Leaving the depth field
 * runs SetDepthText, the choose button starts the frame's select-point tool, which answers through
 * PointChosen and ChoosePoint, and the store button runs StoreInvertPoint. m_chosen keeps the
 * point as picked, while m_derived is the working record handed to the store dialog.
 */
#include "app/mapview/InvertTool.h"

#include <algorithm>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/SurveyUtility.h"
#include "app/shell/XGDialog.h"

namespace {
CInvertTool* g_tool = nullptr;  // the one bar, for the point-selection callback

CSurveyUtility* Units() {
  CLindquayApp* app = GetLindquayApp();
  return app ? &app->GetSurveyUtility() : nullptr;
}
}  // namespace

CInvertTool::CInvertTool() {
  crds_initPnt(&m_derived);
  crds_initPnt(&m_chosen);
  g_tool = this;
}

// A later bar may have taken over g_tool, so it is cleared only while it still points here.
CInvertTool::~CInvertTool() {
  if (g_tool == this) g_tool = nullptr;
}

void CInvertTool::Activate() {
  // The controls are attached once; m_bControlsReady keeps a second activation from subclassing
  // them again.
  if (!m_bControlsReady && GetSafeHwnd() && GetDlgItem(kDepth)) {
    CLindquayApp* app = GetLindquayApp();
    const bool landscape = app && app->IsLandscape();
    m_btnClose.Initialize(this, kClose, 595, ShellText(22521), 0, 0, 12, 0, 32, 0);
    m_btnClose.SetIcon(595, CSize(24, 24));
    SetEscapeCmd(kClose);
    m_btnStore.Initialize(this, kStore, landscape ? 594 : 0, ShellText(22522), 0, 0, 12, 0, 32, 0);
    m_btnStore.SetWindowText(ShellText(22523));
    SetFocusCmd(&m_btnStore, kStore);
    m_btnChoose.Initialize(this, kChoose, landscape ? 633 : 0, ShellText(22524), 0, 0, 12, 0, 32, 0);
    m_btnChoose.SetWindowText(ShellText(22525));
    if (landscape) {
      m_btnStore.SetIcon(594, CSize(18, 18));
      m_btnChoose.SetIcon(633, CSize(18, 18));
    }
    m_editDepth.SubclassDlgItem(kDepth, this);
    m_bControlsReady = 1;
  }
  if (m_bControlsReady) m_editDepth.Init(0x100, this);
  SetInitialized(1);
  // Layout returns at once unless this is set, so it comes before the call below.
  m_bSizeChanged = 1;
  UpdateControls();
  Layout();
}

void CInvertTool::PointChosen(int code, CgPointLQ* point) {
  // The select-point tool is switched off whatever the answer. The callback is static and gets no
  // bar passed in, so it finds one through g_tool.
  if (CMainFrame* frame = tw::mapview::ToolsFrame())
    frame->ActivateSelectPointTool(0, nullptr, nullptr, nullptr, 1, nullptr);
  if (code == 2382 && point && g_tool) g_tool->ChoosePoint(point);
}

void CInvertTool::ChoosePoint(CgPointLQ* point) {
  if (!point) return;
  m_strChosen = point->getName();
  crds_initPnt(&m_derived);
  point->getPnt(&m_derived);
  // StoreInvertPoint overwrites the elevation in m_derived, so this copy lets a second store
  // subtract from the picked elevation again.
  m_chosen = m_derived;
  if (m_btnChoose.GetSafeHwnd()) m_btnChoose.SetWindowText(m_strChosen);
  UpdateControls();
}

void CInvertTool::ReadDepth() {
  CSurveyUtility* units = Units();
  m_dDepth = units ? units->ParseDistance(m_strDepth) : kNullValue;
}

void CInvertTool::SetDepthText(const CString& text) {
  m_strDepth = text;
  ReadDepth();
  // A set owner stands for a chosen point here. Nothing in this file clears m_bReady, which is why
  // StoreInvertPoint reads and tests the depth again.
  if (m_derived.owner && defined(m_dDepth)) m_bReady = 1;
  UpdateControls();
}

int CInvertTool::StoreInvertPoint() {
  if (!m_bReady) return 0;
  tw::mapview::ToolDialogs& dialogs = tw::mapview::GetToolDialogs();
  // The depth as it reads now and the chosen point's elevation must both be defined.
  CSurveyUtility* units = Units();
  const double depth = units ? units->ReadDistance(m_strDepth) : kNullValue;
  if (!defined(depth) || !defined(m_chosen.Z)) {
    dialogs.ShowMessage(ShellText(22522), !defined(m_chosen.Z) ? ShellText(22527) : ShellText(22528));
    return 0;
  }
  m_dDepth = depth;
  m_derived.owner = nullptr;
  // A picked elevation of 100.000 and a depth of 2.500 give 97.500, and the note below ends in
  // LD2.500.
  m_derived.Z = m_chosen.Z - depth;
  const int stored = dialogs.StorePoint(&m_derived, 1);
  if (stored == 1) {
    CString note;
    note.Format(L"OS,OP%s,FP%s,ND0.000,ED0.000,LD%.3f", m_strChosen.GetString(), m_derived.name, depth);
    tw::jobdata::GetSeams().raw->WriteNote(note);
    tw::mapview::WriteStorePoint(m_derived);
  }
  tw::mapview::ToolsUpdateMap(0);
  return stored == 1 ? 1 : 0;
}

void CInvertTool::UpdateControls() {
  if (!GetSafeHwnd() || !m_bControlsReady) return;
  m_bUpdating = true;
  CSurveyUtility* units = Units();
  // The depth as the job's distance; an empty field stays empty, text that does not read stays.
  const CString shown = m_strDepth.IsEmpty()         ? CString()
                        : units && defined(m_dDepth) ? units->FormatDistance(m_dDepth)
                                                     : m_strDepth;
  CString current;
  m_editDepth.GetWindowTextW(current);
  // Only a changed text is written back, and m_bUpdating makes OnCommand ignore a focus loss
  // raised meanwhile.
  if (current != shown) m_editDepth.SetWindowText(shown);
  m_btnStore.EnableWindow(m_bReady ? TRUE : FALSE);
  m_bUpdating = false;
}

BOOL CInvertTool::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  CMainFrame* frame = tw::mapview::ToolsFrame();
  switch (id) {
    case kDepth:
      if (code == EN_KILLFOCUS && !m_bUpdating && GetInitialized()) {
        CString text;
        m_editDepth.GetWindowTextW(text);
        SetDepthText(text);
      }
      return TRUE;
    case kStore: StoreInvertPoint(); return TRUE;
    case kChoose:
      if (frame) frame->ActivateSelectPointTool(1, ShellText(22526), m_strChosen, PointChosen, 1, nullptr);
      return TRUE;
    case kClose:
      if (frame) frame->ActivateInvertTool(0);
      return TRUE;
    default: break;
  }
  return CXGToolbar::OnCommand(wParam, lParam);
}

void CInvertTool::Layout() {
  if (!m_bSizeChanged || !GetInitialized() || !GetSafeHwnd() || !m_bControlsReady) return;
  CRect rc;
  GetClientRect(&rc);
  const int right = rc.left + std::min<int>(rc.Width(), 400);
  // Four equal columns, with the close button taking the rest. At the full 400 width, 400 / 9 is
  // 44 in whole numbers, so c is 86; the close button then starts at 353 and is 46 wide.
  const int c = (right - rc.left) / 9 * 2 - 2;
  const int h = std::max<int>(1, rc.Height() - 2);
  int x = rc.left + 1;
  m_btnStore.MoveWindow(x, rc.top + 1, c, h);
  x += c + 2;
  m_btnChoose.MoveWindow(x, rc.top + 1, c, h);
  x += c + 4;
  CRect own;
  if (CWnd* label = GetDlgItem(kDepthLabel)) {
    label->GetWindowRect(&own);
    label->MoveWindow(x, rc.top + 8, c, own.Height());
  }
  x += c;
  m_editDepth.GetWindowRect(&own);
  m_editDepth.MoveWindow(x, rc.top + 5, c, own.Height());
  x += c + 2;
  m_btnClose.MoveWindow(x, rc.top + 1, std::max(0, right - 1 - x), h);
  m_bSizeChanged = 0;
}
