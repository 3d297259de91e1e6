/*
 * Turns the node a segment starts at into a map message, a highlight and a set of allowed
 * commands, then carries those commands out. Activate keeps the node in m_pNode, and Figure,
 * IsEnabled and OnCommand work from it, so a command that deletes the node or its figure also
 * clears the pointer. OnCommand asks IsEnabled before it acts and refreshes the buttons
 * afterwards. The buttons are set up once, by the first Activate that finds a window, and Layout
 * does nothing until then.
 */
#include "app/mapview/LineCmdBar.h"

#include <algorithm>

#include "app/mapview/FigureTools.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/TextDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/XGDialog.h"
#include "tools/base/FeatureCodeFile.h"

namespace {

// Row i describes m_buttons[i]: Button, SetUpButtons, UpdateControls and Layout share the index,
// so moving a row also moves its button's column or hides it.
struct ButtonDef {
  UINT id;
  UINT text;  // caption (the report button shows its icon only; the text is its title)
  int icon;
  int size;
};

// The six shown buttons first, in their columns, then the hidden ones.
constexpr ButtonDef kDefs[CLineCmdBar::kButtons] = {
    {CLineCmdBar::kClose, 22749, 2922, 30},       {CLineCmdBar::kDivide, 22751, 2980, 28},
    {CLineCmdBar::kDeleteFigure, 22757, 659, 28}, {CLineCmdBar::kDeleteNode, 22756, 639, 28},
    {CLineCmdBar::kOffset, 22760, 2927, 28},      {CLineCmdBar::kStake, 22762, 637, 30},
    {CLineCmdBar::kPick, 22759, 394, 28},         {CLineCmdBar::kContinue, 22752, 635, 28},
    {CLineCmdBar::kReverse, 22753, 636, 28},      {CLineCmdBar::kToPoints, 22750, 605, 28},
    {CLineCmdBar::kFinish, 22755, 519, 28},       {CLineCmdBar::kCloseFigure, 22754, 642, 28},
    {CLineCmdBar::kSpline, 22761, 2659, 28},      {CLineCmdBar::kDraw, 22764, 641, 30},
    {CLineCmdBar::kReport, 15037, 2741, 30},
};

// The figure's label in the map message: "code:number" (the feature's description when it has
// no code), or the numbered figure text without a feature.
CString FigureLabel(const figure_rec* fig) {
  CString label;
  CString code;
  if (const FEATURE_CONTROL* f = fig->feature) {
    code = f->code;
    if (code.IsEmpty()) code = f->desc;
  }
  // A feature with neither code nor description names the figure as one without a feature.
  if (!code.IsEmpty()) {
    label.Format(L"%s:%d", code.GetString(), static_cast<int>(fig->figNum));
  } else {
    label.Format(ShellText(22769), static_cast<int>(fig->figNum));
  }
  return label;
}

}  // namespace

CLineCmdBar::CLineCmdBar() = default;
CLineCmdBar::~CLineCmdBar() = default;

CBtn* CLineCmdBar::Button(UINT id) {
  for (int i = 0; i < kButtons; ++i)
    if (kDefs[i].id == id) return &m_buttons[i];
  return nullptr;
}

// A segment is described by the node at its far end: the type and kind2 of node->next choose the
// text. The last node of a figure starts no segment and gives an empty message.
CString CLineCmdBar::SegmentMessage(const segment_pnt* node) {
  CString text;
  const segment_pnt* m = node ? node->next : nullptr;
  const figure_rec* fig = node ? node->owner : nullptr;
  if (!m || !fig) return text;
  if (fig->figType == 6) {
    const UINT id = m->kind2 == 2 ? 22765 : m->kind2 == 1 ? 22766 : 22767;
    // An imported line is named by its description, else by its code (the DXF layer's name).
    text.Format(ShellText(id), (fig->desc.IsEmpty() ? fig->code : fig->desc).GetString());
    return text;
  }
  if (fig->figType == 7) return ShellText(22768);
  const CString label = FigureLabel(fig);
  // For types 1 and 2 the next node is the arc's centre, so the arc's end is the node after it.
  // The text then names start, centre and end, with an empty end name when the figure stops at the
  // centre.
  const segment_pnt* after = m->next;
  if (m->type == 3 && after) {
    text.Format(ShellText(22770), label.GetString(), node->pnt.name, m->pnt.name, after->pnt.name);
  } else if (m->type == 3) {
    text.Format(ShellText(22771), label.GetString(), node->pnt.name, m->pnt.name);
  } else if (m->type == 1 || m->type == 2) {
    text.Format(ShellText(22772), label.GetString(), node->pnt.name, m->pnt.name, after ? after->pnt.name : L"");
  } else {
    text.Format(ShellText(22773), label.GetString(), node->pnt.name, m->pnt.name);
  }
  return text;
}

void CLineCmdBar::SetUpButtons() {
  // Returning here leaves the flag at 0, so a bar activated before its window exists gets its
  // buttons at a later Activate.
  if (m_bButtonsReady || !GetSafeHwnd()) return;
  for (int i = 0; i < kButtons; ++i) {
    if (!GetDlgItem(kDefs[i].id)) continue;
    const CString caption = kDefs[i].id == CLineCmdBar::kReport ? CString() : ShellText(kDefs[i].text);
    CBtn& b = m_buttons[i];
    b.Initialize(this, static_cast<int>(kDefs[i].id), kDefs[i].icon, caption, 0, 0, 12, 0, 32, 0);
    b.SetIcon(kDefs[i].icon, CSize(kDefs[i].size, kDefs[i].size), 0, CSize(32, 32));
    b.SetAlign(1, FALSE);
  }
  // Esc closes the bar, as its close button does.
  SetEscapeCmd(kClose);
  m_bButtonsReady = 1;
}

void CLineCmdBar::Activate(segment_pnt* node) {
  if (!node || !node->next) return;
  m_pNode = node;
  m_strMessage = SegmentMessage(node);
  tw::mapview::ToolsSetMapMessage(m_strMessage.GetString(), 0);
  SetUpButtons();
  Highlight();
  m_bLayout = 1;
  SetInitialized(1);
  // The report must be fetched before UpdateControls, because IsEnabled offers kReport only when
  // the text is not empty.
  m_strReport = tw::mapview::GetFigureTools().ReportFigure(node);
  UpdateControls();
  if (GetSafeHwnd()) Invalidate();
}

// Clears the old highlight first, then marks the figure of the bar's node. Without a node it falls
// back to the current figure, provided that has a first node.
void CLineCmdBar::Highlight() {
  tw::mapview::FigureTools& tools = tw::mapview::GetFigureTools();
  tools.HighlightFigure(nullptr);
  if (m_pNode) {
    tools.HighlightFigure(m_pNode);
  } else if (figure_rec* current = tools.CurrentFigure(); current && current->first) {
    tools.HighlightFigure(current->first);
  }
  tw::mapview::ToolsUpdateMap(0);
}

void CLineCmdBar::RemoveHighlight() {
  tw::mapview::GetFigureTools().HighlightFigure(nullptr);
  tw::mapview::ToolsUpdateMap(0);
}

void CLineCmdBar::Close() {
  if (CMainFrame* frame = tw::mapview::ToolsFrame()) frame->ActivateLineCmdBar(0, nullptr);
}

// With no node selected only kClose is allowed. A figure of type 6 can be closed, offset, staked
// out, turned into points and, if it has a report, shown; the editing commands need type 0.
bool CLineCmdBar::IsEnabled(UINT id) const {
  const figure_rec* fig = Figure();
  const bool ordinary = fig && fig->figType == 0;
  switch (id) {
    case kClose: return true;
    case kOffset:
    case kStake: return m_pNode != nullptr;
    case kReport: return m_pNode && !m_strReport.IsEmpty();
    case kToPoints: return fig && fig->figType == 6;
    case kDivide: {
      // A following node of type 6 or 3 is refused here for the same reason that
      // CLinePartitionToolbar::Activate would go straight back to this bar.
      const segment_pnt* m = m_pNode ? m_pNode->next : nullptr;
      return ordinary && m && m->type != 6 && m->type != 3;
    }
    default: return ordinary;
  }
}

void CLineCmdBar::UpdateControls() {
  for (int i = 0; i < kButtons; ++i)
    if (m_buttons[i].GetSafeHwnd()) m_buttons[i].EnableWindow(IsEnabled(kDefs[i].id) ? TRUE : FALSE);
}

// Ids outside kDefs go to the base toolbar. A known but disabled command is swallowed with TRUE,
// which also covers commands that arrive without a button. The cases rely on this check: those
// that use f without testing it run only when IsEnabled has found a figure.
BOOL CLineCmdBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  bool known = false;
  for (const ButtonDef& d : kDefs) known = known || d.id == id;
  if (!known) return CXGToolbar::OnCommand(wParam, lParam);
  if (!IsEnabled(id)) return TRUE;
  tw::mapview::FigureTools& tools = tw::mapview::GetFigureTools();
  tw::mapview::ToolDialogs& dialogs = tw::mapview::GetToolDialogs();
  CMainFrame* frame = tw::mapview::ToolsFrame();
  // Node and figure are copied before the switch because several cases clear m_pNode or close the
  // bar and still need them.
  segment_pnt* n = m_pNode;
  figure_rec* f = Figure();
  switch (id) {
    case kClose:
      // The current figure keeps its highlight as the active figure.
      if (!f || f != tools.CurrentFigure()) RemoveHighlight();
      // Cleared after the highlight decision above, which needs the figure, and before the frame
      // closes the bar.
      m_pNode = nullptr;
      Close();
      break;
    case kDivide:
      RemoveHighlight();
      Close();
      if (frame) frame->ActivatePartitionTool(1, n);
      break;
    case kDeleteFigure:
      if (tools.DeleteFigurePrompt(f) == 1) {
        // The node belonged to the deleted figure, so it must not be used again. The bar stays
        // open, and UpdateControls below leaves only kClose enabled.
        m_pNode = nullptr;
        m_strReport.Empty();
        RemoveHighlight();
      }
      break;
    case kDeleteNode:
      if (dialogs.AskYesNo(ShellText(22775), ShellText(22776)) == 1) {
        tools.DeleteNode(n);
        m_pNode = nullptr;
        m_strReport.Empty();
        RemoveHighlight();
      }
      break;
    case kOffset:
      if (frame && f) frame->ActivateOffsetTool(1, f, nullptr, 0);
      break;
    case kStake: {
      RemoveHighlight();
      CLindquayApp* app = GetLindquayApp();
      // A missing application and a negative result from StakeLine lead to the same message.
      if (!app || app->GetStakeoutServices().StakeLine(f, 1) < 0)
        dialogs.ShowMessage(ShellText(22762), ShellText(23870));
      break;
    }
    case kPick: {
      figure_rec* chosen = nullptr;
      if (tools.PickFigure(&chosen) == 1 && chosen && chosen->first) Activate(chosen->first);
      // Runs whether or not a figure was chosen, so the highlight ends on the node the bar holds.
      // Activate ignores a figure with a single node, and the earlier node then stays.
      Highlight();
      break;
    }
    case kContinue:
      tools.SetFigureOpen(f, 1);
      tools.SetCurrentFigure(f);
      tw::mapview::ToolsUpdateMap(0);
      break;
    case kReverse:
      if (!f->closed) {
        m_pNode = tools.ReverseFigure(f, n);
        // The bar needs a node with a successor. If reversing yields none, or the node is now the
        // last one, the selection moves to the figure's first node.
        if (!m_pNode || !m_pNode->next) m_pNode = f->first;
        Highlight();
      }
      break;
    case kToPoints: tools.FigureToPoints(f); break;
    // Closing goes on into the question whether to finish the figure. Answering no leaves the
    // figure closed but does not mark it finished, and the map is updated after either answer.
    case kCloseFigure: tools.CloseFigure(f); [[fallthrough]];
    case kFinish:
      if (dialogs.AskYesNo(ShellText(22780), ShellText(22781)) == 1) {
        tools.SetFigureOpen(f, 0);
        // Linework mode is switched off only when the finished figure is the current one;
        // finishing another figure leaves it on.
        if (f == tools.CurrentFigure())
          if (CLindquayApp* app = GetLindquayApp()) app->SetLineworkMode(0);
      }
      if (id == kCloseFigure) tw::mapview::ToolsUpdateMap(0);
      break;
    case kSpline:
      if (dialogs.AskYesNo(ShellText(22778), ShellText(22779)) == 1) {
        if (tools.HasSpline(f)) tools.MakeStraight(f);
        else tools.MakeSpline(f);
        Highlight();
      }
      break;
    case kDraw:
      // The drawing tool goes on from the figure's end.
      if (frame) frame->ActivateDrawTool(1, nullptr, f);
      break;
    case kReport: {
      CTextDlg dlg(this);
      dlg.ShowText(ShellText(15037), m_strReport, 0);
      break;
    }
    default: break;
  }
  UpdateControls();
  return TRUE;
}

void CLineCmdBar::Layout() {
  // A return here keeps m_bLayout set, so the placement is still pending for the next call.
  if (!m_bLayout || !GetInitialized() || !GetSafeHwnd() || !m_bButtonsReady) return;
  CRect rc;
  GetClientRect(&rc);
  const int used = std::min(rc.Width(), 400);
  // The width is capped at 400 and split into equal columns, and the last button takes the
  // remainder. In a client area 480 wide starting at 0, c is 66, the first five buttons are 65
  // wide, and the sixth starts at 331 and is 68 wide.
  const int c = used / kShown;
  const int h = std::max(0, rc.Height() - 2);
  for (int i = 0; i < kButtons; ++i) {
    CBtn& b = m_buttons[i];
    if (!b.GetSafeHwnd()) continue;
    if (i >= kShown) {
      b.ShowWindow(SW_HIDE);
      continue;
    }
    const int x = rc.left + 1 + i * c;
    const int w = i == kShown - 1 ? rc.left + used - 1 - x : c - 1;
    b.MoveWindow(x, rc.top + 1, std::max(0, w), h);
    b.ShowWindow(SW_SHOW);
  }
  m_bLayout = 0;
}

void CLineCmdBar::OnSize(UINT type, int cx, int cy) {
  CXGToolbar::OnSize(type, cx, cy);
  // Layout returns at once unless this flag is set, so each size change has to set it again.
  m_bLayout = 1;
  Layout();
}
