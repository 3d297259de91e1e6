/*
 * Runs the bar that works on a single point. Its state is the name text, the record m_pnt, whose
 * flag is the point's kind, and the pointer m_pSelection. An action changes some of these, then
 * calls Refresh, which decides whether a point is shown and looks a job point up by its name, and
 * after it UpdateControls, which enables and shows the controls from what Refresh left. That order
 * matters, because the button rules read the shown flag. Commands come in through OnCommand and
 * map picks through InputCallback.
 */
#include "app/mapview/PointTool.h"

#include <algorithm>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/SvPnts.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/NDCView.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/XGDialog.h"

namespace {

constexpr const char* kSketch = "pointtoolbar";
constexpr int kPickCode = 2382;
constexpr int kCloseCode = 2472;

struct ButtonDef {
  UINT id;
  int icon;
  UINT text;
};

// Button uses one index for this table and for m_buttons, so both share this order. An icon of 0
// makes a button with a text caption.
constexpr ButtonDef kDefs[CPointTool::kButtons] = {
    {CPointTool::kClose, 2922, 23838}, {CPointTool::kInverse, 653, 23845},  {CPointTool::kDraw, 2941, 23852},
    {CPointTool::kOffset, 649, 23841}, {CPointTool::kStake, 637, 23851},    {CPointTool::kZoom, 603, 23842},
    {CPointTool::kNext, 547, 23844},   {CPointTool::kPrevious, 546, 23843}, {CPointTool::kList, 394, 23848},
    {CPointTool::kNewPoint, 0, 23849}, {CPointTool::kEdit, 0, 23850},       {CPointTool::kDelete, 0, 23839},
    {CPointTool::kStore, 0, 23847},    {CPointTool::kHidden, 2647, 23846},
};

// Coordinates are compared exactly, so the smallest change counts as an edit. The kind and the
// owner are not compared.
bool SameRecord(const PNT& a, const PNT& b) {
  return std::wcscmp(a.name, b.name) == 0 && std::wcscmp(a.code, b.code) == 0 && a.N == b.N && a.E == b.E && a.Z == b.Z;
}

}  // namespace

CPointTool::CPointTool() { crds_initPnt(&m_pnt); }
CPointTool::~CPointTool() = default;

// Answers null for an id outside the table, which OnCommand uses to pass foreign commands to the
// base class. UpdateControls and Layout use the result unchecked, so the ids they name must stay
// in kDefs.
CBtn* CPointTool::Button(UINT id) {
  for (int i = 0; i < kButtons; ++i)
    if (kDefs[i].id == id) return &m_buttons[i];
  return nullptr;
}

// The record is reset before anything else, so a null point leaves a fresh record and no selection
// instead of parts of the previous point.
void CPointTool::TakePoint(CgPointLQ* point) {
  crds_initPnt(&m_pnt);
  m_pSelection = point;
  if (!point) return;
  point->getPnt(&m_pnt);
  // The kind is set after getPnt has filled the record, so it comes from PointKind whatever the
  // copy brought along. Only kind 1 keeps its owner.
  m_pnt.flag = tw::mapview::PointKind(point);
  if (m_pnt.flag != 1) m_pnt.owner = nullptr;
}

// An object that is not a CgPointLQ is taken as no point, and the bar then opens with an empty
// name.
void CPointTool::Activate(CgPoint* point) {
  m_bShown = 0;
  auto* p = dynamic_cast<CgPointLQ*>(point);
  TakePoint(p);
  m_strName = p ? p->getName() : CString();
  // The controls are attached once, and only when the window and its name field exist. If Activate
  // runs earlier, m_bControlsReady stays 0 and a later call does the work.
  if (!m_bControlsReady && GetSafeHwnd() && GetDlgItem(kName)) {
    m_editName.SubclassDlgItem(kName, this);
    m_editName.Init(256, this);
    for (int i = 0; i < kButtons; ++i) {
      CBtn& b = m_buttons[i];
      b.Initialize(this, static_cast<int>(kDefs[i].id), kDefs[i].icon, ShellText(kDefs[i].text), 0, 0, 12, 0, 32, 0);
      if (kDefs[i].icon) {
        b.SetIcon(kDefs[i].icon, CSize(30, 30), 0, CSize(32, 32));
        b.SetAlign(1, FALSE);
        b.SetWindowText(CString());
      } else {
        b.SetWindowText(ShellText(kDefs[i].text));
      }
    }
    SetEscapeCmd(kClose);
    m_bControlsReady = 1;
  }
  m_bLayoutPending = 1;
  // Until this is set, OnCommand ignores changes of the name field and Layout returns without
  // moving anything.
  SetInitialized(1);
  Refresh();
  UpdateControls();
}

void CPointTool::InputCallback(int code, void* data, long, unsigned) {
  if (code == kCloseCode) {
    Close();
    return;
  }
  if (code != kPickCode) return;
  // The pointer goes back through Object first because CPointTool's callback carries an Object in
  // its void pointer; the second cast then adjusts the address for the derived class.
  TakePoint(static_cast<CgPointLQ*>(static_cast<Object*>(data)));
  if (m_pSelection) m_strName = m_pSelection->getName();
  Refresh();
  UpdateControls();
}

// The kind chooses the path: 2 is always shown, 3 needs a selection, and 1, or 0 with a name, must
// be found in the job by name. The message and the shown flag are cleared first, so a path that
// finds nothing leaves the bar without a point.
int CPointTool::Refresh() {
  m_strMessage.Empty();
  m_bShown = 0;
  const int kind = GetKind();
  if (kind == 2) {
    m_bShown = 1;
    m_strMessage = ShellText(23853);
  } else if (kind == 3 && m_pSelection) {
    m_bShown = 1;
    CString code = m_pSelection->getCode();
    if (code.IsEmpty()) code = m_pSelection->getDesc();
    m_strMessage.Format(ShellText(23868), m_pSelection->getName().GetString(), code.GetString());
  } else if (kind == 1 || (kind == 0 && !m_strName.IsEmpty())) {
    // An empty name and the name "0" are not looked up, so neither shows a point.
    if (!m_strName.IsEmpty() && m_strName != L"0") {
      if (CgPointLQ* found = tw::mapview::FindJobPoint(m_strName)) {
        m_bShown = 1;
        // The selection and the record are taken anew from the job on each lookup, so callers only
        // need to set the name and the kind. A record of kind 0 becomes kind 1 here.
        m_pSelection = found;
        found->getPnt(&m_pnt);
        m_pnt.flag = 1;
        m_strMessage.Format(ShellText(23867), found->getName().GetString(), found->getCode().GetString());
      } else {
        // An unknown name shows no point: nothing is left for the actions to work on.
        m_pSelection = nullptr;
        crds_initPnt(&m_pnt);
        m_pnt.flag = 1;
      }
    }
  }
  tw::mapview::ToolsSetMapMessage(m_strMessage, 0);
  DrawSelectionMarker(m_bShown ? 0 : 1);
  return m_bShown;
}

void CPointTool::ClearSketch() {
  if (NDCModel* model = tw::mapview::ToolsModel()) model->ClearSketch(kSketch);
  tw::mapview::ToolsUpdateMap(0);
}

// The sketch is cleared before anything is drawn, so at most one marker stands. The map is updated
// even when none is drawn, or the old one would stay on the screen.
void CPointTool::DrawSelectionMarker(int hide) {
  NDCModel* model = tw::mapview::ToolsModel();
  if (!model) return;
  model->ClearSketch(kSketch);
  CMainFrame* frame = tw::mapview::ToolsFrame();
  if (!hide && m_bShown && frame && frame->GetUIMode() == 5)
    model->InsertSketchMarker(model->BeginSketch(kSketch), &m_pnt, 1, "(*)", 4, 1, 2);
  tw::mapview::ToolsUpdateMap(0);
}

// Looks the name up in the job again instead of using m_pSelection, and does nothing when no point
// or no view is found.
void CPointTool::ZoomToPoint() {
  CgPointLQ* found = tw::mapview::FindJobPoint(m_strName);
  NDCView* view = tw::mapview::ToolsView();
  if (!found || !view) return;
  view->CenterOnObject(found, 0);
  view->ZoomStep(1);
  view->UpdateMap(1);
}

void CPointTool::SetName(const CString& name) {
  m_strName = name;
  // Marks the record as a job point so that Refresh looks the typed name up; kinds 2 and 3 keep
  // their own path.
  if (GetKind() != 2 && GetKind() != 3) m_pnt.flag = 1;
  if (Refresh()) ZoomToPoint();
  UpdateControls();
}

bool CPointTool::IsEnabled(UINT id) const {
  const int kind = GetKind();
  // Kind 0, a bar without a point, counts as job here. With an unknown name typed, only close,
  // list and new point are therefore enabled.
  const bool job = kind != 2 && kind != 3;
  const bool shown = m_bShown != 0;
  switch (id) {
    case kClose: return true;
    case kInverse:
    case kStake:
    case kZoom:
    case kNext:
    case kPrevious: return shown;
    case kDraw:
    case kOffset:
    case kEdit:
    case kDelete:
    case kHidden: return shown && job;
    case kList:
    case kNewPoint: return job;
    case kStore: return !job;
    default: return true;
  }
}

void CPointTool::UpdateControls() {
  if (!GetSafeHwnd() || !m_bControlsReady) return;
  // Setting the field's text below raises EN_CHANGE, which would come back through OnCommand to
  // SetName. The flag makes OnCommand ignore it.
  m_bUpdating = true;
  const int kind = GetKind();
  const bool other = kind == 2 || kind == 3;
  for (int i = 0; i < kButtons; ++i) m_buttons[i].EnableWindow(IsEnabled(kDefs[i].id) ? TRUE : FALSE);
  // The store button takes the place of previous, name and next for points that are no job's.
  Button(kPrevious)->ShowWindow(other ? SW_HIDE : SW_SHOW);
  Button(kNext)->ShowWindow(other ? SW_HIDE : SW_SHOW);
  m_editName.ShowWindow(other ? SW_HIDE : SW_SHOW);
  Button(kStore)->ShowWindow(other ? SW_SHOW : SW_HIDE);
  if (other) Button(kStore)->SetWindowText(kind == 2 ? ShellText(23865) : ShellText(23866));
  Button(kHidden)->ShowWindow(SW_HIDE);
  CString shown;
  m_editName.GetWindowTextW(shown);
  // SetName runs on each keystroke. Writing the same text again would move the caret, so the field
  // is set only when it differs.
  if (shown != m_strName) m_editName.SetWindowText(m_strName);
  m_bUpdating = false;
}

void CPointTool::Close() {
  ClearSketch();
  if (CMainFrame* frame = tw::mapview::ToolsFrame()) frame->ActivatePointTool(0, nullptr);
}

void CPointTool::Step(int forward) {
  CSvPnts* access = tw::jobdata::CurrentPointAccess();
  if (!access) return;
  // The step is made on a copy, so the current point stays when there is no neighbour in that
  // direction.
  PNT p = m_pnt;
  if ((forward ? access->NextPoint(&p) : access->PrevPoint(&p)) != 1) return;
  m_pnt = p;
  m_strName = p.name;
  Refresh();
  UpdateControls();
}

void CPointTool::ChooseFromList() {
  CgPoint* chosen = tw::mapview::GetToolDialogs().BrowseSelect();
  if (!chosen) return;
  // Only the name is taken from the chosen point; Refresh finds the selection and the record from
  // it.
  m_strName = chosen->getName();
  m_pnt.flag = 1;
  Refresh();
  UpdateControls();
}

void CPointTool::NewPoint() {
  PNT record;
  crds_initPnt(&record);
  crds_copyText(record.name, tw::mapview::NextPointName(), 33);
  if (tw::mapview::GetToolDialogs().StorePoint(&record, 4) != 1) return;
  tw::mapview::WriteStorePoint(record);
  m_pnt = record;
  m_pnt.flag = 1;
  m_strName = record.name;
  Refresh();
  UpdateControls();
}

void CPointTool::Edit() {
  const int kind = GetKind();
  const unsigned flags = kind == 2 || kind == 3 ? 0xb0 : 0;
  PNT before = m_pnt;
  PNT record = m_pnt;
  if (tw::mapview::GetToolDialogs().StorePoint(&record, flags) != 1) return;
  // A record confirmed without a change is not written again.
  if (!SameRecord(record, before)) tw::mapview::WriteStorePoint(record);
  if (kind == 1) {
    // The dialog may have changed the name, so the bar follows the edited record and looks it up
    // again.
    m_strName = record.name;
    Refresh();
    UpdateControls();
  }
}

void CPointTool::Delete() {
  CSvPnts* access = tw::jobdata::CurrentPointAccess();
  if (!m_pSelection || !access) return;
  // These are copies, because the name is still compared after the point has been deleted.
  const CString name = m_pSelection->getName(), code = m_pSelection->getCode();
  CString question;
  if (code.IsEmpty()) question.Format(ShellText(23859), name.GetString());
  else question.Format(ShellText(23869), name.GetString(), code.GetString());
  if (tw::mapview::GetToolDialogs().AskYesNo(ShellText(23839), question) != 1) return;
  // Both neighbours are found while the point still exists to step from. A failed search falls
  // back to the point itself, so an equal name below means no neighbour on that side. The next
  // point is preferred, then the previous one; if neither exists the bar is emptied.
  PNT next = m_pnt, previous = m_pnt;
  if (access->NextPoint(&next) != 1) next = m_pnt;
  if (access->PrevPoint(&previous) != 1) previous = m_pnt;
  ClearSketch();
  tw::jobdata::GetSeams().raw->WriteDeletePoint(m_pnt);
  access->DeletePoint(m_pSelection);
  // The pointer must not be used after the deletion. Refresh sets it again from the neighbour's
  // name.
  m_pSelection = nullptr;
  if (name != next.name) {
    m_pnt = next;
  } else if (name != previous.name) {
    m_pnt = previous;
  } else {
    crds_initPnt(&m_pnt);
    m_pnt.flag = 0;
    m_strName.Empty();
    Refresh();
    UpdateControls();
    return;
  }
  m_pnt.flag = 1;
  m_strName = m_pnt.name;
  Refresh();
  UpdateControls();
}

void CPointTool::StoreAsJobPoint() {
  const int kind = GetKind();
  if ((kind != 2 && kind != 3) || !m_pSelection) return;
  PNT record;
  crds_initPnt(&record);
  m_pSelection->getPnt(&record);
  // The copy is cut loose from its source collection before it is offered for storing as a job
  // point.
  record.owner = nullptr;
  record.flag = 0;
  if (tw::mapview::GetToolDialogs().StorePoint(&record, 0x40) != 1) return;
  tw::mapview::WriteStorePoint(record);
  m_pnt = record;
  // From here the bar holds a job point, so UpdateControls brings back previous, name and next in
  // place of the store button.
  m_pnt.flag = 1;
  m_strName = record.name;
  m_bLayoutPending = 1;
  Refresh();
  UpdateControls();
}

BOOL CPointTool::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  if (id == kName) {
    if ((code == EN_CHANGE || code == EN_KILLFOCUS) && !m_bUpdating && m_editName.GetSafeHwnd() && GetInitialized()) {
      CString text;
      m_editName.GetWindowTextW(text);
      // Leaving the field applies the name even when it is unchanged, which zooms to the point
      // again; a change event counts only when the text differs.
      if (code == EN_KILLFOCUS || text != m_strName) SetName(text);
    }
    return TRUE;
  }
  if (code != BN_CLICKED || !Button(id)) return CXGToolbar::OnCommand(wParam, lParam);
  // The rule is checked again here because a command can arrive without a click on an enabled
  // button.
  if (!IsEnabled(id)) return TRUE;
  CMainFrame* frame = tw::mapview::ToolsFrame();
  switch (id) {
    case kClose: Close(); break;
    case kInverse:
      ClearSketch();
      if (frame) frame->ActivateInverseTool(1, m_pSelection, nullptr, 0);
      break;
    case kStake: {
      ClearSketch();
      CLindquayApp* app = GetLindquayApp();
      if (!app || app->GetStakeoutServices().StakePoint(&m_pnt) < 0)
        tw::mapview::GetToolDialogs().ShowMessage(ShellText(23851), ShellText(23870));
      break;
    }
    case kOffset:
      // The offset tool asks for its line first and then opens on it from this point.
      ClearSketch();
      if (frame) frame->ActivateOffsetTool(1, nullptr, m_pSelection, 0);
      break;
    case kDraw:
      // The drawing tool bar starts its figure at this point.
      ClearSketch();
      if (frame) frame->ActivateDrawTool(1, m_pSelection, nullptr);
      break;
    case kZoom: ZoomToPoint(); break;
    case kNext: Step(1); break;
    case kPrevious: Step(0); break;
    case kList: ChooseFromList(); break;
    case kNewPoint: NewPoint(); break;
    case kEdit: Edit(); break;
    case kDelete: Delete(); break;
    case kStore: StoreAsJobPoint(); break;
    default: break;
  }
  return TRUE;
}

void CPointTool::Layout() {
  if (!m_bLayoutPending || !GetInitialized() || !GetSafeHwnd() || !m_bControlsReady) return;
  CRect rc;
  GetClientRect(&rc);
  // The bar uses at most 400 pixels, divided into seven columns and two rows.
  if (rc.Width() > 400) rc.right = rc.left + 400;
  const int w = rc.Width() / 7;
  const int h = rc.Height() / 2 - 1;
  const UINT top[7] = {kList, kInverse, kNewPoint, kEdit, kDelete, kOffset, kDraw};
  for (int k = 0; k < 7; ++k) {
    const int x = rc.left + 1 + k * w;
    // The last column takes what the division leaves over. With a width of 320, w is 45 and the
    // first six buttons are 44 wide, while the seventh starts at 271 and is 48 wide.
    const int width = k == 6 ? rc.right - x - 1 : w - 1;
    Button(top[k])->MoveWindow(x, rc.top + 1, std::max(0, width), std::max(0, h));
  }
  const int y = rc.bottom - h - 1;
  auto col = [&](int k) { return rc.left + 1 + k * w; };
  Button(kClose)->MoveWindow(col(0), y, w - 1, h);
  Button(kZoom)->MoveWindow(col(1), y, w - 1, h);
  // Store covers the four columns of previous, name and next. They can share the space because
  // UpdateControls shows either the one or the others.
  Button(kStore)->MoveWindow(col(2), y, 4 * w - 1, h);
  Button(kPrevious)->MoveWindow(col(2), y, w - 1, h);
  CRect edit;
  m_editName.GetWindowRect(&edit);
  // The field keeps its own height unless the row is lower, and it stands on the row's bottom
  // edge.
  const int eh = std::min(edit.Height(), h);
  m_editName.MoveWindow(col(3), rc.bottom - 1 - eh, 2 * w - 1, eh);
  Button(kNext)->MoveWindow(col(5), y, w - 1, h);
  Button(kStake)->MoveWindow(col(6), y, rc.right - col(6) - 1, h);
  Button(kHidden)->ShowWindow(SW_HIDE);
  m_bLayoutPending = 0;
}

void CPointTool::OnSize(UINT type, int cx, int cy) {
  CXGToolbar::OnSize(type, cx, cy);
  // Without this mark Layout would return at once after the first placement.
  m_bLayoutPending = 1;
  Layout();
}
