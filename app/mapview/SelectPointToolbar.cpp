/*
 * Turns a point name, however it arrives, into one picked point and hands that point to whoever
 * asked for it. Typing, tapping, browsing and entering a new point all end in UpdateCoordinates,
 * which looks the name up, sets m_pPicked, redraws the marker, fills the coordinate texts and
 * enables accept. Activate has to run first, because it stores the callback and the display mode
 * that Accept and Cancel later use. Both of those restore the map, then call the callback, or go
 * through Close when none was given.
 */
#include "app/mapview/SelectPointToolbar.h"

#include <algorithm>

#include "app/jobdata/CgPointLQ.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/ViewControlDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/SurveyUtility.h"
#include "app/shell/XGDialog.h"
#include "tools/calc/Crds.h"

namespace {
constexpr const char* kSketch = "selectpointtoolbar";
}

CSelectPointToolbar::CSelectPointToolbar() = default;
CSelectPointToolbar::~CSelectPointToolbar() = default;

void CSelectPointToolbar::Activate(const wchar_t* prompt, const wchar_t* startName, Callback callback, int storeFirst) {
  tw::mapview::ToolsSetMapMessage(prompt ? prompt : L"", 0);
  m_bStoreFirst = storeFirst;
  m_strPrompt = prompt ? prompt : L"";
  m_pCallback = callback;
  // Both names start equal, but only m_strName follows the typing; m_strInitialName stays as the
  // fallback that GetPointName returns.
  m_strName = m_strInitialName = startName ? startName : L"";
  m_pPicked = nullptr;
  // The controls are wired once for the life of the bar, and only when its window exists. Layout
  // refuses to move buttons until m_bControlsReady is set here.
  if (!m_bControlsReady && GetSafeHwnd() && GetDlgItem(kName)) {
    CLindquayApp* app = GetLindquayApp();
    const bool landscape = app && app->IsLandscape();
    m_btnAccept.Initialize(this, kAccept, landscape ? 594 : 0, ShellText(23797), 0, 0, 12, 0, 32, 0);
    m_btnCancel.Initialize(this, kCancel, landscape ? 595 : 0, ShellText(23799), 0, 0, 12, 0, 32, 0);
    m_btnBrowse.Initialize(this, kBrowse, landscape ? 394 : 0, ShellText(23802), 0, 0, 12, 0, 32, 0);
    m_btnNewPoint.Initialize(this, kNewPoint, 0, ShellText(23804), 0, 0, 12, 0, 32, 0);
    m_btnAccept.SetWindowText(ShellText(23797));
    m_btnCancel.SetWindowText(ShellText(23799));
    m_btnBrowse.SetWindowText(ShellText(23802));
    m_btnNewPoint.SetWindowText(ShellText(23804));
    if (landscape) {
      m_btnAccept.SetIcon(594, CSize(18, 18));
      m_btnCancel.SetIcon(595, CSize(18, 18));
      m_btnBrowse.SetIcon(394, CSize(18, 18));
    }
    SetFocusCmd(&m_btnAccept, kAccept);
    SetEscapeCmd(kCancel);
    m_editName.SubclassDlgItem(kName, this);
    m_editName.Init(256, this);
    m_bControlsReady = 1;
  }
  SetInitialized(1);
  // The current mode is read before it is replaced by 1, since Accept and Cancel put back whatever
  // was saved here.
  if (CViewControlDlg* view = tw::mapview::ViewControlBar()) {
    m_nSavedDisplayMode = view->GetModelDisplayMode();
    view->SetModelDisplayMode(1);
  }
  UpdateCoordinates();
  if (m_editName.GetSafeHwnd()) m_editName.SetFocus();
}

// An unresolved typed name is not returned. If the bar started with "P1" and the field now holds a
// name that finds no point, the answer is still "P1".
CString CSelectPointToolbar::GetPointName() const { return m_pPicked ? m_pPicked->getName() : m_strInitialName; }

void CSelectPointToolbar::SetName(const CString& name) {
  m_strName = name;
  UpdateCoordinates();
}

// m_pPicked is decided again on each call, so callers set m_strName first and test m_pPicked only
// afterwards.
void CSelectPointToolbar::UpdateCoordinates() {
  CLindquayApp* app = GetLindquayApp();
  for (int axis = 0; axis < 3; ++axis)
    m_strLabel[axis] = app ? app->GetSurveyUtility().GetCoordinateLabel(axis, 0, 1, -1) : CString();
  CgPointLQ* found = tw::mapview::FindJobPoint(m_strName);
  // A tapped point that is no job's (taken without storing) stays while its name is shown.
  if (!found && m_pPicked && tw::mapview::PointKind(m_pPicked) != 1 && m_pPicked->getName() == m_strName)
    found = m_pPicked;
  // A name that names no job point shows no point: nothing is picked while it stands.
  m_pPicked = found;
  DrawMarker(found);
  if (found && app) {
    CSurveyUtility& units = app->GetSurveyUtility();
    // FormatCoordinate is given an axis but no point, so the utility has to be loaded with the
    // found point before the three calls.
    units.SetCoordinatesFromPoint(found);
    for (int axis = 0; axis < 3; ++axis) m_strCoord[axis] = units.FormatCoordinate(axis, 0, 0, -1);
    m_strCode = found->getCode();
  } else {
    for (CString& c : m_strCoord) c.Empty();
    m_strCode.Empty();
  }
  UpdateControls();
}

void CSelectPointToolbar::UpdateControls() {
  if (!GetSafeHwnd()) return;
  // Setting the edit's text sends EN_CHANGE straight back to OnCommand. The flag makes OnCommand
  // ignore it, so refreshing the bar does not start another name lookup.
  m_bUpdating = true;
  const UINT coords[3] = {kFirst, kSecond, kThird};
  const UINT labels[3] = {kFirstLabel, kSecondLabel, kThirdLabel};
  for (int axis = 0; axis < 3; ++axis) {
    SetDlgItemText(coords[axis], m_strCoord[axis]);
    SetDlgItemText(labels[axis], m_strLabel[axis]);
  }
  SetDlgItemText(kCode, m_strCode);
  if (m_editName.GetSafeHwnd()) {
    CString shown;
    m_editName.GetWindowTextW(shown);
    // The edit is rewritten only when its text differs, because setting the same text again would
    // move the caret while the surveyor types.
    if (shown != m_strName) m_editName.SetWindowText(m_strName);
  }
  CheckDlgButton(kAutoAccept, m_bAutoAccept ? BST_CHECKED : BST_UNCHECKED);
  if (CWnd* accept = GetDlgItem(kAccept)) accept->EnableWindow(m_pPicked ? TRUE : FALSE);
  m_bUpdating = false;
}

// The old sketch is cleared before anything is drawn, so at most one marker stands; a null point
// just removes it.
void CSelectPointToolbar::DrawMarker(CgPointLQ* point) {
  NDCModel* model = tw::mapview::ToolsModel();
  if (!model) return;
  model->ClearSketch(kSketch);
  if (point) model->InsertSketchMarkerCgPoint(model->BeginSketch(kSketch), point, 1, "(*)", 4, 1, 2);
  tw::mapview::ToolsUpdateMap(0);
}

// Kind 0 is refused and kind 1 is taken as it is, as are other kinds when store-first is off.
// Otherwise the surveyor must agree and the store dialog must answer 1; a refusal at either step
// gives null.
CgPointLQ* CSelectPointToolbar::CheckPickedPoint(CgPointLQ* item) {
  const int kind = tw::mapview::PointKind(item);
  if (kind == 0) return nullptr;
  if (kind == 1 || !m_bStoreFirst) return item;
  tw::mapview::ToolDialogs& dialogs = tw::mapview::GetToolDialogs();
  if (dialogs.AskYesNo(m_strPrompt, kind == 3 ? ShellText(23812) : ShellText(23810)) != 1) return nullptr;
  PNT record;
  crds_initPnt(&record);
  item->getPnt(&record);
  if (dialogs.StorePoint(&record, 4) != 1) return nullptr;
  tw::mapview::WriteStorePoint(record);
  // The tapped item is not returned here: the stored point is looked up by the name the record
  // holds after the dialog.
  return tw::mapview::FindJobPoint(CString(record.name));
}

void CSelectPointToolbar::InputCallback(int code, void* data, long, unsigned) {
  if (code != kPickCode) return;
  // The sender must pass the point as an Object pointer; the cast back goes through the same type
  // so that the address stays right.
  CgPointLQ* taken = CheckPickedPoint(static_cast<CgPointLQ*>(static_cast<Object*>(data)));
  // The pick is set before UpdateCoordinates runs, which keeps a point from outside the job only
  // if it is already in m_pPicked. A refused tap empties the name and the pick.
  m_pPicked = taken;
  m_strName = taken ? taken->getName() : CString();
  UpdateCoordinates();
  if (m_pPicked && m_bAutoAccept) Accept();
}

void CSelectPointToolbar::Close() {
  if (CMainFrame* frame = tw::mapview::ToolsFrame())
    frame->ActivateSelectPointTool(0, nullptr, nullptr, nullptr, 1, nullptr);
}

void CSelectPointToolbar::Accept() {
  if (!m_pPicked) return;
  if (CViewControlDlg* view = tw::mapview::ViewControlBar()) view->SetModelDisplayMode(m_nSavedDisplayMode);
  DrawMarker(nullptr);
  tw::mapview::ToolsSetMapMessage(L"", 0);
  tw::mapview::GetToolDialogs().PlaySound(6);
  if (m_pCallback) m_pCallback(kPickCode, m_pPicked);
  else Close();
}

void CSelectPointToolbar::Cancel() {
  // The pick is dropped before anyone is told, so GetPointName falls back to the initial name
  // after a cancel.
  m_pPicked = nullptr;
  if (CViewControlDlg* view = tw::mapview::ViewControlBar()) view->SetModelDisplayMode(m_nSavedDisplayMode);
  DrawMarker(nullptr);
  tw::mapview::ToolsSetMapMessage(L"", 0);
  if (m_pCallback) m_pCallback(kCancelCode, nullptr);
  else Close();
}

void CSelectPointToolbar::Browse() {
  CgPoint* chosen = tw::mapview::GetToolDialogs().BrowseSelect();
  if (!chosen) return;
  // Only the chosen point's name is used; SetName finds the point itself.
  SetName(chosen->getName());
  if (m_pPicked && m_bAutoAccept) Accept();
}

void CSelectPointToolbar::NewPoint() {
  PNT record;
  crds_initPnt(&record);
  if (tw::mapview::GetToolDialogs().StorePoint(&record, 4) != 1) return;
  // The record is written before SetName, whose lookup can pick the new point only once it exists.
  tw::mapview::WriteStorePoint(record);
  SetName(CString(record.name));
  if (m_pPicked && m_bAutoAccept) Accept();
}

BOOL CSelectPointToolbar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  if (id == kName) {
    if ((code == EN_CHANGE || code == EN_KILLFOCUS) && !m_bUpdating && m_editName.GetSafeHwnd()) {
      CString text;
      m_editName.GetWindowTextW(text);
      // While typing, only a real change is looked up. Leaving the field looks the name up even
      // when it is unchanged, which catches points that have changed since.
      if (code == EN_KILLFOCUS || text != m_strName) SetName(text);
    }
    return TRUE;
  }
  switch (id) {
    case kAccept: Accept(); return TRUE;
    case kCancel: Cancel(); return TRUE;
    case kBrowse: Browse(); return TRUE;
    case kNewPoint: NewPoint(); return TRUE;
    case kAutoAccept: m_bAutoAccept = IsDlgButtonChecked(kAutoAccept) == BST_CHECKED ? 1 : 0; return TRUE;
    default: break;
  }
  return CXGToolbar::OnCommand(wParam, lParam);
}

// Places the four buttons in equal quarters of at most 400 pixels. At width 320, w is 80: the
// first three are 79 wide at 1, 81 and 161, and cancel takes the rest from 241, so any division
// remainder falls to it.
void CSelectPointToolbar::Layout() {
  if (!m_bLayoutPending || !GetInitialized() || !GetSafeHwnd() || !m_bControlsReady) return;
  CRect rc;
  GetClientRect(&rc);
  if (rc.Width() > 400) rc.right = rc.left + 400;
  const int w = rc.Width() / 4;
  const int y = rc.bottom - 33;
  m_btnAccept.MoveWindow(rc.left + 1, y, w - 1, 32);
  m_btnBrowse.MoveWindow(rc.left + w + 1, y, w - 1, 32);
  m_btnNewPoint.MoveWindow(rc.left + 2 * w + 1, y, w - 1, 32);
  m_btnCancel.MoveWindow(rc.left + 3 * w + 1, y, rc.right - (rc.left + 3 * w + 1) - 1, 32);
  m_bLayoutPending = 0;
}
