/*
 * Lets the user choose a line on the map: a whole figure (kind 1), one segment of a figure (kind
 * 2), or a line or arc built from job points (kind 3). Map picks arrive in InputCallback and typed
 * names through OnCommand; both end in DrawPreview, which draws the candidate and alone decides
 * whether there is a line to accept. Accept leaves the chosen figure in m_pResult, for kinds 2 and
 * 3 a temporary one the bar owns, and then has the main frame turn the tool off. Cancel leaves
 * m_pResult null.
 */
#include "app/mapview/SelectLineToolbar.h"

#include <algorithm>
#include <utility>

#include "app/jobdata/CgPointLQ.h"
#include "app/mapview/FigureTools.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/NDCModel.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/SurveyUtility.h"
#include "app/shell/XGDialog.h"

namespace {
constexpr const char* kSketch = "selectline";
constexpr int kPickCode = 2382;
// The position here is also the index into m_edit, m_strName and m_pPoint: start, end, third
// point.
constexpr UINT kFields[3] = {CSelectLineToolbar::kStart, CSelectLineToolbar::kEnd, CSelectLineToolbar::kThird};

// A null point gives the record just as crds_initPnt leaves it.
PNT Record(CgPointLQ* p) {
  PNT r;
  crds_initPnt(&r);
  if (p) p->getPnt(&r);
  return r;
}

// Null for no figure or an empty one. The walk relies on the next chain ending in null.
segment_pnt* LastNode(figure_rec* fig) {
  segment_pnt* n = fig ? fig->first : nullptr;
  while (n && n->next) n = n->next;
  return n;
}
}  // namespace

CSelectLineToolbar::CSelectLineToolbar() = default;

CSelectLineToolbar::~CSelectLineToolbar() {
  // The temporary figure lives until the next Accept or until the bar goes, so a result of kind 2
  // or 3 must not be used beyond that. A result of kind 1 is the picked figure itself and is not
  // deleted here.
  if (m_pTemp) tw::mapview::GetFigureTools().DeleteFigure(m_pTemp, 0);
}

void CSelectLineToolbar::Activate() {
  // The controls are wired once, on the first call that finds the window and its fields. The rest
  // runs at each activation and starts the choice afresh, since SetKind drops earlier picks and
  // names.
  if (!GetInitialized() && GetSafeHwnd() && GetDlgItem(kStart)) {
    m_btnAccept.Initialize(this, kAccept, 559, L"", 0, 0, 12, 0, 32, 0);
    m_btnAccept.SetIcon(559, CSize(18, 18), 0, CSize(32, 32));
    m_btnCancel.Initialize(this, kCancel, 593, L"", 0, 0, 12, 0, 32, 0);
    m_btnCancel.SetIcon(593, CSize(18, 18), 0, CSize(32, 32));
    m_btnReverse.Initialize(this, kReverse, 0, ShellText(32070), 0, 0, 12, 0, 32, 0);
    m_btnReverse.SetWindowText(ShellText(32070));
    m_info.SubclassDlgItem(kInfo, this);
    m_info.SetFontName(L"Courier New");
    m_comboKind.SubclassDlgItem(kKind, this);
    m_comboType.SubclassDlgItem(kLineType, this);
    for (int i = 0; i < 3; ++i) {
      m_edit[i].SubclassDlgItem(kFields[i], this);
      m_edit[i].Init(304, nullptr);
    }
    m_bControlsReady = 1;
    SetEscapeCmd(kCancel);
    SetInitialized(1);
  }
  if (m_bControlsReady) {
    // While this flag is set, OnCommand does not act on edit or combo notifications, so refilling
    // the lists cannot change the kind or type.
    m_bUpdating = true;
    m_comboKind.ResetContent();
    // Kinds are stored as 1 to 3 but line types, below, as 0 to 3, so the item data must be read
    // back rather than the list position.
    for (int k = 0; k < 3; ++k) m_comboKind.SetItemData(m_comboKind.AddString(ShellText(32051 + k)), k + 1);
    m_comboKind.SelectByData(static_cast<unsigned long>(m_nKind), 1);
    m_comboType.ResetContent();
    for (int t = 0; t < 4; ++t) m_comboType.SetItemData(m_comboType.AddString(ShellText(32054 + t)), t);
    m_comboType.SelectByData(static_cast<unsigned long>(m_nType), 1);
    m_bUpdating = false;
  }
  m_bSizeChanged = 1;
  SetKind(m_nKind);
  SetLineType(m_nType);
  Layout();
}

void CSelectLineToolbar::ClearRequest() {
  tw::mapview::ToolsSetMapMessage(L"", 0);
  if (CMainFrame* frame = tw::mapview::ToolsFrame()) frame->ClearPickRequest();
}

// Switching kind discards everything chosen so far. For kinds 1 and 2 the bar starts listening for
// a line at once; for kind 3 it listens through the focus, as entering a point field runs
// FieldFocused.
void CSelectLineToolbar::SetKind(int kind) {
  m_nKind = std::clamp(kind, 1, 3);
  CMainFrame* frame = tw::mapview::ToolsFrame();
  if (m_nKind < 3) {
    tw::mapview::ToolsSetMapMessage(m_nKind == 1 ? ShellText(32071) : ShellText(32072), 0);
    if (frame) frame->SetPickListener(3, this);
  } else {
    ClearRequest();
    if (m_edit[0].GetSafeHwnd()) m_edit[0].SetFocus();
  }
  if (m_bControlsReady) {
    const bool points = m_nKind == 3;
    m_info.ShowWindow(points ? SW_HIDE : SW_SHOW);
    // These controls share their place with the info text, so one set is hidden whenever the other
    // shows.
    for (UINT id : {kLineType, kStart, kEnd, kThird, kStartLabel, kEndLabel, kTypeLabel, kThirdLabel})
      GetDlgItem(id)->ShowWindow(points ? SW_SHOW : SW_HIDE);
  }
  m_pResult = nullptr;
  m_pSegment = nullptr;
  for (int i = 0; i < 3; ++i) {
    m_pPoint[i] = nullptr;
    m_strName[i].Empty();
  }
  m_strRefusal.Empty();
  UpdateControls();
  DrawPreview(0);
}

// Type 0 is a straight line between two points, 1 and 2 are arcs about a centre in the two
// directions, and 3 is an arc through a third point. The names stay, so ResolvePoints finds the
// points again under the new type.
void CSelectLineToolbar::SetLineType(int type) {
  m_nType = std::clamp(type, 0, 3);
  m_strThirdLabel = m_nType == 0 || m_nType == 3 ? ShellText(32073) : ShellText(32074);
  if (m_bControlsReady) m_edit[2].EnableWindow(m_nType != 0 ? TRUE : FALSE);
  m_pPoint[1] = m_pPoint[2] = nullptr;
  ResolvePoints();
}

// The names are what counts here: each pointer is looked up afresh, and a name that matches no job
// point is emptied. Kinds 1 and 2 also come through here after a pick, to refresh the controls and
// the preview.
void CSelectLineToolbar::ResolvePoints() {
  for (int i = 0; i < 3; ++i) {
    m_pPoint[i] = tw::mapview::FindJobPoint(m_strName[i]);
    if (!m_pPoint[i]) m_strName[i].Empty();
  }
  UpdateControls();
  DrawPreview(0);
}

void CSelectLineToolbar::SetPointName(int field, const CString& name) {
  if (field < 0 || field > 2) return;
  m_strName[field] = name;
  CgPointLQ* found = tw::mapview::FindJobPoint(name, 1);
  if (found) {
    const bool changed = m_pPoint[field] != found;
    m_pPoint[field] = found;
    // The field's text must match the stored name before the focus moves: losing the focus sends
    // EN_KILLFOCUS, and OnCommand would otherwise take the old text as a new entry.
    UpdateControls();
    DrawPreview(0);
    // Only a different point moves the focus on, so confirming the same name again leaves it where
    // it is.
    if (changed && field < 2 && m_edit[field + 1].GetSafeHwnd()) m_edit[field + 1].SetFocus();
  } else if (!name.IsEmpty() && m_edit[field].GetSafeHwnd()) {
    // The field keeps the focus with its text selected; the point held before stays.
    m_edit[field].SetFocus();
    m_edit[field].SetSel(0, -1);
  }
}

void CSelectLineToolbar::FieldFocused(int field) {
  if (!GetInitialized()) return;
  tw::mapview::ToolsSetMapMessage(ShellText(32077 + field), 0);
  if (CMainFrame* frame = tw::mapview::ToolsFrame()) frame->SetPickListener(2, this);
  // Counted from one, so that zero can mean no field has asked for a point yet.
  m_nPicking = field + 1;
}

void CSelectLineToolbar::InputCallback(int code, void* data, long, unsigned kind) {
  if (code != kPickCode) return;
  tw::mapview::FigureTools& figures = tw::mapview::GetFigureTools();
  // The kind of pick must be checked before the cast, because data is untyped and a point read as
  // a node would be garbage.
  if (m_nKind == 1 || m_nKind == 2) {
    // Only a picked line (kind 3) is a figure node; a point handed on here is not one.
    if (data && kind != 3) return;
    auto* node = static_cast<segment_pnt*>(data);
    m_pSegment = node;
    m_strRefusal.Empty();
    if (!node) return;
    m_pResult = node->owner;
    // A figure with a spline is refused for both kinds. One of type 6, which UpdateInfo treats as
    // DXF, is refused only as a single segment. The reason goes into m_strRefusal, and with the
    // pointers cleared the preview finds no line, which disables Accept.
    if (figures.HasSpline(m_pResult)) {
      m_strRefusal = ShellText(32080);
      m_pResult = nullptr;
      if (m_nKind == 2) m_pSegment = nullptr;
    } else if (m_nKind == 2 && m_pResult && m_pResult->figType == 6) {
      m_strRefusal = ShellText(32082);
      m_pResult = nullptr;
      m_pSegment = nullptr;
    }
    ResolvePoints();
    return;
  }
  if (data && kind != 2) return;  // a line picked while a point is asked for
  // Goes back through Object before the downcast, so the address is adjusted correctly if that
  // base does not lie at the start of the class.
  auto* point = static_cast<CgPointLQ*>(static_cast<Object*>(data));
  if (!point || m_nPicking == 0) return;
  // Kept in a local because SetPointName can move the focus, which runs FieldFocused and changes
  // m_nPicking.
  const int field = m_nPicking - 1;
  ClearRequest();
  SetPointName(field, point->getName());
  // Asks for the next point even when the same point was picked again and SetPointName left the
  // focus alone. For the start field, m_nPicking goes from 1 to 2; after the third field no new
  // request is made.
  if (field < 2) FieldFocused(field + 1);
}

// Clears the old sketch, then draws only if not hidden and the main frame is in mode 10. As
// m_bHasLine starts at 0 on each call, hiding also withdraws the line, so callers that need the
// flag must test it first.
void CSelectLineToolbar::DrawPreview(int hide) {
  m_bHasLine = 0;
  NDCModel* model = tw::mapview::ToolsModel();
  if (model) model->ClearSketch(kSketch);
  CMainFrame* frame = tw::mapview::ToolsFrame();
  if (model && !hide && frame && frame->GetUIMode() == 10) {
    const HC_KEY sketch = model->BeginSketch(kSketch);
    tw::mapview::FigureTools& figures = tw::mapview::GetFigureTools();
    if (m_nKind == 1 && m_pResult) {
      figures.DrawFigure(m_pResult, static_cast<long>(model->OpenStyledSubsegment(sketch, 1, "----", 2)), 1);
      m_bHasLine = 1;
    } else if (m_nKind == 2 && m_pSegment) {
      figures.DrawSegment(m_pSegment, static_cast<long>(model->OpenStyledSubsegment(sketch, 1, "----", 2)), 1);
      m_bHasLine = 1;
    } else if (m_nKind == 3 && m_pPoint[0] && m_pPoint[1]) {
      if (m_nType == 0) {
        model->InsertLineSegmentCgPoints(sketch, m_pPoint[0], m_pPoint[1], 1, "----", 2, 1);
        m_bHasLine = 1;
      } else if (m_pPoint[2] && (m_nType == 1 || m_nType == 2)) {
        // The centre is the third point although it is drawn between the other two; type 1 passes
        // direction 0 and type 2 direction 1.
        model->InsertArcArrowCgPoints(sketch, m_pPoint[0], m_pPoint[1], m_pPoint[2], m_nType == 1 ? 0 : 1, 1, "----", 2,
                                      1);
        const PNT s = Record(m_pPoint[0]), e = Record(m_pPoint[1]), c = Record(m_pPoint[2]);
        // Two thinner lines join the centre to both ends of the arc.
        model->InsertLineSegment(sketch, &c, &s, 5, "----", 1, 0);
        model->InsertLineSegment(sketch, &c, &e, 5, "----", 1, 0);
        m_bHasLine = 1;
      } else if (m_pPoint[2] && m_nType == 3) {
        model->InsertArcThroughArrowCgPoints(sketch, m_pPoint[0], m_pPoint[1], m_pPoint[2], 1, "----", 2, 1);
        m_bHasLine = 1;
      }
    }
  }
  tw::mapview::ToolsUpdateMap(0);
  // Runs even when nothing was drawn, so the text and the buttons follow the new m_bHasLine.
  UpdateInfo();
}

// Rebuilds the text from the current choice, then passes it to the controls. For kind 3 it is
// empty.
void CSelectLineToolbar::UpdateInfo() {
  CLindquayApp* app = GetLindquayApp();
  tw::mapview::FigureTools& figures = tw::mapview::GetFigureTools();
  m_strInfo.Empty();
  CString label = ShellText(32058);
  auto add = [&](UINT id, const CString& value) {
    CString line;
    line.Format(ShellText(id), value.GetString());
    m_strInfo += line;
  };
  auto distance = [&](double v) { return app ? app->GetSurveyUtility().FormatDistance(v, 0, 0, -1) : CString(); };
  if (m_nKind == 1 || m_nKind == 2) {
    m_strInfo = m_nKind == 1 ? ShellText(32059) : ShellText(32065);
    figure_rec* fig = m_nKind == 1 ? m_pResult : (m_pSegment ? m_pSegment->owner : nullptr);
    const bool have = m_nKind == 1 ? m_pResult != nullptr : m_pSegment != nullptr;
    if (have && m_strRefusal.IsEmpty()) {
      const bool dxf = fig && fig->figType == 6;
      if (dxf) label = ShellText(32060);
      add(32061, label);
      if (fig && !dxf) {
        segment_pnt* from = m_nKind == 1 ? fig->first : m_pSegment;
        // The segment's end comes from NextVertex and not from next, since an arc has a node of
        // its own between its two ends.
        segment_pnt* to = m_nKind == 1 ? LastNode(fig) : tw::mapview::NextVertex(m_pSegment);
        add(32062, from ? CString(from->pnt.name) : CString());
        add(32063, to ? CString(to->pnt.name) : CString());
      }
      add(32064, distance(m_nKind == 1 ? figures.FigureLength(fig) : figures.SegmentLength(m_pSegment)));
    }
  }
  // Empty after an accepted pick; after a refused one it follows the heading in place of the
  // details.
  m_strInfo += m_strRefusal;
  UpdateControls();
}

void CSelectLineToolbar::UpdateControls() {
  // Also called before the controls are wired, when there is nothing to update.
  if (!GetSafeHwnd() || !m_bControlsReady) return;
  m_bUpdating = true;
  for (int i = 0; i < 3; ++i) {
    CString shown;
    m_edit[i].GetWindowTextW(shown);
    // Written only when different, because setting the text of an edit field resets its caret and
    // selection.
    if (shown != m_strName[i]) m_edit[i].SetWindowText(m_strName[i]);
  }
  m_info.SetWindowText(m_strInfo);
  SetDlgItemText(kThirdLabel, m_strThirdLabel);
  m_btnAccept.EnableWindow(m_bHasLine ? TRUE : FALSE);
  m_btnReverse.EnableWindow(m_bHasLine ? TRUE : FALSE);
  // The flag does not nest: calling this inside another guarded block would end that guard early.
  m_bUpdating = false;
}

void CSelectLineToolbar::Accept() {
  if (!m_bHasLine) return;
  ClearRequest();
  // Removes the sketch and resets m_bHasLine, but leaves m_pResult, m_pSegment and the points,
  // which the steps below still read.
  DrawPreview(1);
  tw::mapview::FigureTools& figures = tw::mapview::GetFigureTools();
  // The figure from the previous Accept ends here, so pointers to it become invalid.
  if (m_pTemp) figures.DeleteFigure(m_pTemp, 0);
  m_pTemp = nullptr;
  if (m_nKind == 2 && m_pSegment) {
    m_pTemp = figures.NewFigureRecord();
    segment_pnt* next = m_pSegment->next;
    const int type = next ? next->type : -1;
    // The following node's type tells how many nodes the segment spans: a straight one has two
    // (start, end), an arc three (start, arc node, end).
    int count = type == 0 ? 2 : (type >= 1 && type <= 3) ? 3 : 0;
    segment_pnt* prev = nullptr;
    const segment_pnt* from = m_pSegment;
    for (int i = 0; i < count && from; ++i, from = from->next) {
      segment_pnt* n = tw::mapview::CopyNode(from, prev);
      // The copies belong to the temporary figure, so deleting it later leaves the picked figure
      // alone.
      n->owner = m_pTemp;
      if (!prev) m_pTemp->first = n;
      prev = n;
    }
  } else if (m_nKind == 3) {
    m_pTemp = figures.NewFigureRecord();
    const PNT s = Record(m_pPoint[0]), e = Record(m_pPoint[1]);
    segment_pnt* prev = nullptr;
    auto add = [&](const PNT& p, short type) {
      segment_pnt* n = segment_pnt_new();
      n->pnt = p;
      n->type = type;
      n->owner = m_pTemp;
      if (prev) prev->next = n, n->prev = prev;
      else m_pTemp->first = n;
      prev = n;
    };
    add(s, 0);
    if (m_nType == 1 || m_nType == 2) {
      const PNT c = Record(m_pPoint[2]);
      // The third point is entered last but stored in the middle: start A, end B and centre C give
      // the nodes A, C, B. The middle type, 1 or 2, follows from the ArcSweep result and not
      // directly from m_nType.
      add(c, figures.ArcSweep(&s, &c, &e, m_nType == 1 ? 0 : 1) == 0 ? 1 : 2);
    } else if (m_nType == 3) {
      add(Record(m_pPoint[2]), 3);
    }
    add(e, 0);
  }
  // Set before the tool is turned off, so the result is in place when the main frame gets control.
  if (m_nKind != 1) m_pResult = m_pTemp;
  if (CMainFrame* frame = tw::mapview::ToolsFrame()) frame->ActivateSelectLineTool(0, nullptr);
}

void CSelectLineToolbar::Cancel() {
  // Only the result is dropped; a temporary figure from an earlier Accept stays until the next
  // one.
  m_pResult = nullptr;
  ClearRequest();
  DrawPreview(1);
  if (CMainFrame* frame = tw::mapview::ToolsFrame()) frame->ActivateSelectLineTool(0, nullptr);
}

void CSelectLineToolbar::Reverse() {
  if (m_nKind == 3) ClearRequest();
  if (!m_bHasLine) return;
  tw::mapview::FigureTools& figures = tw::mapview::GetFigureTools();
  if (m_nKind == 1) {
    // This works on the picked figure itself, not on a copy.
    figures.ReverseFigure(m_pResult, nullptr);
  } else if (m_nKind == 2 && m_pSegment) {
    // The returned node replaces the old one, because after the reversal the segment starts from
    // its other end.
    m_pSegment = figures.ReverseFigure(m_pSegment->owner, m_pSegment);
  } else if (m_nKind == 3) {
    // Swapping the names is enough, as ResolvePoints looks the points up from them.
    std::swap(m_strName[0], m_strName[1]);
  }
  ResolvePoints();
}

BOOL CSelectLineToolbar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  for (int i = 0; i < 3; ++i) {
    if (id != kFields[i]) continue;
    if (m_bUpdating) return TRUE;
    if (code == EN_SETFOCUS) FieldFocused(i);
    if (code == EN_KILLFOCUS && GetInitialized()) {
      CString text;
      m_edit[i].GetWindowTextW(text);
      // Leaving a field counts as an entry if its text changed or it holds no point yet, so an
      // unknown name is tried again each time.
      if (text != m_strName[i] || !m_pPoint[i]) SetPointName(i, text);
    }
    return TRUE;
  }
  if ((id == kKind || id == kLineType) && !m_bUpdating) {
    CComboEx& combo = id == kKind ? m_comboKind : m_comboType;
    // Moving to a list ends the request for a point, so a later tap on the map does not land in a
    // field.
    if (code == CBN_SETFOCUS && m_nKind == 3 && GetInitialized()) ClearRequest();
    if (code == CBN_SELCHANGE && combo.GetCurSel() >= 0) {
      const int data = static_cast<int>(combo.GetItemData(combo.GetCurSel()));
      if (id == kKind) SetKind(data);
      else SetLineType(data);
    }
    return TRUE;
  }
  switch (id) {
    case kAccept: Accept(); return TRUE;
    case kCancel: Cancel(); return TRUE;
    case kReverse: Reverse(); return TRUE;
    default: break;
  }
  return CXGToolbar::OnCommand(wParam, lParam);
}

void CSelectLineToolbar::Layout() {
  // Does the work only after a size change was flagged, and clears the flag at the end.
  if (!m_bSizeChanged || !GetInitialized() || !GetSafeHwnd() || !m_bControlsReady) return;
  CRect rc;
  GetClientRect(&rc);
  const int right = rc.left + std::min<int>(rc.Width(), 400);
  const int x = rc.left + 1;
  GetDlgItem(kKindLabel)->MoveWindow(x, rc.top + 4, 100, 18);
  m_comboKind.MoveWindow(x, rc.top + 23, 100, 21);
  m_btnReverse.MoveWindow(x, rc.top + 45, 100, 21);
  // Accept and Cancel take the height that is left: a client area 90 high from top 0 gives bottom
  // 89 and buttons 22 high. The lower bound keeps them at least 1 high.
  const int bottom = std::max<int>(rc.top + 68, rc.bottom - 1);
  m_btnAccept.MoveWindow(x, rc.top + 67, 42, bottom - (rc.top + 67));
  m_btnCancel.MoveWindow(rc.left + 44, rc.top + 67, 57, bottom - (rc.top + 67));
  CLindquayApp* app = GetLindquayApp();
  const int rx = rc.left + (app && app->IsLandscape() ? 122 : 102);
  m_info.MoveWindow(rx, rc.top + 1, std::max(0, right - 1 - rx), std::max<int>(0, rc.Height() - 2));
  const UINT labels[4] = {kTypeLabel, kStartLabel, kEndLabel, kThirdLabel};
  for (int i = 0; i < 4; ++i) GetDlgItem(labels[i])->MoveWindow(rx, rc.top + 4 + 22 * i, 60, 18);
  // In portrait, a client area 240 wide from left 0 puts the labels at 102 and the fields at 163,
  // with a width of 76. A bar too narrow for them gives width 0, not a negative one.
  const int fx = rx + 61, fw = std::max(0, right - 1 - fx);
  m_comboType.MoveWindow(fx, rc.top + 1, fw, 21);
  m_edit[0].MoveWindow(fx, rc.top + 23, fw, 21);
  m_edit[1].MoveWindow(fx, rc.top + 45, fw, 21);
  m_edit[2].MoveWindow(fx, rc.top + 67, fw, std::max(21, bottom - (rc.top + 67)));
  m_bSizeChanged = 0;
}
