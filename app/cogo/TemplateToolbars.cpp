/*
 * Runs two map tool bars around a CTemplateFile: one gathers job points and figures and writes
 * them out, the other reads a file, lays it on a reference point and creates it in the job. Each
 * bar registers itself with the main frame as pick listener, takes map picks in InputCallback,
 * changes its template and redraws a sketch from it. Activate prepares the controls and the
 * template before picks arrive. The open bar also keeps a step number (0 idle, 1 reference point,
 * 2 base point) that decides what a pick and the Next button mean.
 */
#include "app/cogo/TemplateToolbars.h"

#include <algorithm>
#include <cmath>

#include "app/jobdata/CgPointLQ.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/NDCModel.h"
#include "app/shell/FileBrowseDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/Prompt.h"
#include "app/shell/SurveyUtility.h"
#include "tools/base/LoadStr.h"

namespace {
constexpr int kPickCode = 2382;
// SetAngleText compares the parsed angle with this exact value to recognise text that is no angle.
constexpr double kNull = -99999999.0;

// An empty path means the dialog was dismissed; both callers take it as a cancel. Without an app
// object the dialog gets an empty initial path.
CString BrowseTemplate(UINT title, int mode) {
  CFileBrowse browse;
  browse.SetTitle(CLoadStr(title));
  browse.SetMode(mode);
  browse.SetFilter(L"*.tpl");
  CLindquayApp* app = GetLindquayApp();
  browse.SetInitialPath(app ? app->GetJobFolder() : CString());
  if (browse.DoModal() != IDOK) return CString();
  return browse.GetFilePath();
}

// The prompt is set even when there is no frame; only the listener registration depends on one.
void SetPick(int mode, Object* listener, UINT message) {
  tw::mapview::ToolsSetMapMessage(CLoadStr(message), 0);
  if (CMainFrame* frame = tw::mapview::ToolsFrame()) frame->SetPickListener(mode, listener);
}
}  // namespace

// --- the save bar -----------------------------------------------------------------------------

CTemplateSaveToolbar::CTemplateSaveToolbar() = default;
CTemplateSaveToolbar::~CTemplateSaveToolbar() = default;

CString CTemplateSaveToolbar::BrowseFile() { return BrowseTemplate(21046, FB_SAVE); }

void CTemplateSaveToolbar::ShowMessage(const CString& text) { ShellShowMessage(CLoadStr(21046), text); }

// The controls are set up once, and only when the window and its pick list exist; the rest runs at
// every activation. The pick mode carries over from the last use, while the selection starts
// empty, so the preview is redrawn after Clear to wipe an earlier sketch.
void CTemplateSaveToolbar::Activate() {
  if (!m_bSetUp && GetSafeHwnd() && GetDlgItem(kPickList)) {
    m_btnClear.Initialize(this, kClear, 0, CLoadStr(63110).GetString(), 0, 0, 13, 0, 0);
    m_btnClear.SetWindowText(CLoadStr(63110));
    m_btnSave.Initialize(this, kSave, 559, CLoadStr(63111).GetString(), 0, 0, 13, 0, 32, 0);
    m_btnSave.SetIcon(559, CSize(18, 18), 0, CSize(32, 32));
    m_btnClose.Initialize(this, kClose, 593, CLoadStr(63112).GetString(), 0, 0, 13, 0, 32, 0);
    m_btnClose.SetIcon(593, CSize(18, 18), 0, CSize(32, 32));
    SetDlgItemText(kLabel, CLoadStr(63113));
    if (auto* list = static_cast<CComboBox*>(GetDlgItem(kPickList))) {
      list->ResetContent();
      // Text 21047 goes with mode 8, 21048 with 6, 21049 with 4 and 21050 with 2. The mode travels
      // as item data, so the other methods do not depend on the position in the list.
      const int modes[4] = {8, 6, 4, 2};
      for (int i = 0; i < 4; ++i)
        list->SetItemData(list->AddString(CLoadStr(21047 + i)), static_cast<DWORD_PTR>(modes[i]));
      list->SetCurSel(0);
    }
    SetEscapeCmd(kClose);
    m_bSetUp = 1;
  }
  SetInitialized(1);
  // The 0 says that the template does not own its items: they are the job's own points and figures
  // and must not be deleted with it.
  if (!m_pTemplate) m_pTemplate = std::make_unique<CTemplateFile>(0);
  SetPickMode(m_nPickMode);
  m_pTemplate->Clear();
  UpdatePreview(0);
  m_bSizeChanged = 1;
  Layout();
}

// A mode other than 6, 4 or 2 becomes 8, so 5 also gives 8. The list entry is found by its item
// data and the listener is registered again with the new mode.
void CTemplateSaveToolbar::SetPickMode(int mode) {
  m_nPickMode = mode == 6 || mode == 4 || mode == 2 ? mode : 8;
  if (auto* list = static_cast<CComboBox*>(GetSafeHwnd() ? GetDlgItem(kPickList) : nullptr))
    for (int i = 0; i < list->GetCount(); ++i)
      if (static_cast<int>(list->GetItemData(i)) == m_nPickMode) list->SetCurSel(i);
  SetPick(m_nPickMode, this, 21045);
}

// The point serves as template point and placed point alike, since saving moves nothing and Draw
// works from the placed points. Null is ignored, which lets callers pass a failed cast or lookup
// straight in.
void CTemplateSaveToolbar::AddJobPoint(CgPointLQ* point) {
  if (point && m_pTemplate) m_pTemplate->AddPoint(point, point, 0);
}

// The flags say what data points to: an Object with 2, a segment_pnt with 3; the caller must keep
// to this, as a void pointer carries no type. Modes 2 and 4 redraw after a single pick, whereas in
// modes 8 and 6 the redraw waits for flags 9, so a window of many items costs one redraw.
void CTemplateSaveToolbar::InputCallback(int code, void* data, long, unsigned flags) {
  if (code != kPickCode || !m_pTemplate) return;
  if (flags == 2) {
    AddJobPoint(dynamic_cast<CgPointLQ*>(static_cast<Object*>(data)));
    if (m_nPickMode == 2 || m_nPickMode == 4) UpdatePreview(0);
  } else if (flags == 3 && data) {
    figure_rec* figure = static_cast<segment_pnt*>(data)->owner;
    if (!figure) return;
    // The figure's points come along; names that are no job point are left out.
    for (segment_pnt* node = figure->first; node; node = node->next)
      AddJobPoint(tw::mapview::FindJobPoint(node->pnt.name, 0));
    m_pTemplate->AddFigure(figure);
    if (m_nPickMode == 4) UpdatePreview(0);
  } else if (flags == 9) {
    UpdatePreview(0);
  }
  // Runs for each accepted pick, including those that do not redraw, so Save and Clear become
  // usable with the first item.
  UpdateButtons();
}

void CTemplateSaveToolbar::UpdateButtons() {
  const BOOL any = m_pTemplate && !m_pTemplate->Items().empty() ? TRUE : FALSE;
  if (m_btnClear.GetSafeHwnd()) m_btnClear.EnableWindow(any);
  if (m_btnSave.GetSafeHwnd()) m_btnSave.EnableWindow(any);
}

void CTemplateSaveToolbar::Clear() {
  if (m_pTemplate) m_pTemplate->Clear();
  UpdatePreview(0);
}

// Returns 0 for an empty selection, a cancelled dialog and a failed write alike, and the bar stays
// open in these cases.
int CTemplateSaveToolbar::Save() {
  if (!m_pTemplate || m_pTemplate->Items().empty()) return 0;
  const CString path = BrowseFile();
  if (path.IsEmpty()) return 0;
  if (!m_pTemplate->Write(path)) {
    // The selection stays; the surveyor learns why nothing was saved.
    CString text;
    // A bad name means that a point's name or code was refused; without one the file itself could
    // not be written, so the message shows the path.
    if (!m_pTemplate->BadName().IsEmpty()) text.Format(CLoadStr(63114).GetString(), m_pTemplate->BadName().GetString());
    else text.Format(CLoadStr(63115).GetString(), path.GetString());
    ShowMessage(text);
    return 0;
  }
  CString saved;
  saved.Format(CLoadStr(28544).GetString(), path.GetString());
  ShowMessage(saved);
  Close();
  return 1;
}

void CTemplateSaveToolbar::Close() {
  tw::mapview::EndMapTool();
  if (CMainFrame* frame = tw::mapview::ToolsFrame()) frame->ActivateTemplateSave(0);
}

// The buttons come first because they must follow the selection even when there is no map model. A
// nonzero clearOnly erases the sketch and draws nothing new.
void CTemplateSaveToolbar::UpdatePreview(int clearOnly) {
  UpdateButtons();
  NDCModel* model = tw::mapview::ToolsModel();
  if (!model) return;
  model->ClearSketch(kSketch);
  if (!clearOnly && m_pTemplate) m_pTemplate->Draw(static_cast<long>(model->BeginSketch(kSketch)));
  tw::mapview::ToolsUpdateMap(0);
}

// Does its work once per size change: the flag is cleared at the end, and an early return leaves
// it set for a later call. At 400 wide the split lies at 300, so the list gets 206 and the right
// buttons 98; at 100 wide the list would get 75 - 94 = -19, which move raises to 0.
void CTemplateSaveToolbar::Layout() {
  if (!m_bSizeChanged || !GetInitialized() || !GetSafeHwnd() || !m_bSetUp) return;
  CRect rc;
  GetClientRect(&rc);
  const int width = std::min(400, static_cast<int>(rc.Width()));
  const int listRight = width * 3 / 4;
  auto move = [this](int id, int x, int y, int w, int h) {
    if (CWnd* c = GetDlgItem(id)) c->MoveWindow(x, y, std::max(0, w), std::max(0, h));
  };
  move(kLabel, rc.left + 2, rc.top + 3, 87, 18);
  move(kPickList, rc.left + 92, rc.top + 1, listRight - 94, 120);
  move(kClear, rc.left + 92, rc.top + 24, listRight - 94, 22);
  move(kSave, rc.left + listRight, rc.top + 1, width - listRight - 2, 22);
  move(kClose, rc.left + listRight, rc.top + 24, width - listRight - 2, 22);
  m_bSizeChanged = 0;
}

BOOL CTemplateSaveToolbar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(static_cast<DWORD>(wParam)), code = HIWORD(static_cast<DWORD>(wParam));
  switch (id) {
    case kPickList:
      if (code == CBN_SELCHANGE)
        if (auto* list = static_cast<CComboBox*>(GetDlgItem(kPickList)); list && list->GetCurSel() >= 0)
          SetPickMode(static_cast<int>(list->GetItemData(list->GetCurSel())));
      return TRUE;
    case kClear: Clear(); return TRUE;
    case kSave: Save(); return TRUE;
    case kClose: Close(); return TRUE;
    default: break;
  }
  return CXGToolbar::OnCommand(wParam, lParam);
}

// --- the open bar -----------------------------------------------------------------------------

CTemplateOpenToolbar::CTemplateOpenToolbar() = default;
CTemplateOpenToolbar::~CTemplateOpenToolbar() = default;

CString CTemplateOpenToolbar::BrowseFile() { return BrowseTemplate(21051, FB_OPEN); }

// Does nothing until the window and its point field exist, and nothing again once it has
// succeeded.
void CTemplateOpenToolbar::SetUp() {
  if (m_bSetUp || !GetSafeHwnd() || !GetDlgItem(kPoint)) return;
  SetDlgItemText(kPointLabel, CLoadStr(63116));
  SetDlgItemText(kAngleLabel, CLoadStr(63117));
  m_btnNext.Initialize(this, kNext, 559, L"", 0, 0, 13, 0, 32, 0);
  m_btnNext.SetIcon(559, CSize(18, 18), 0, CSize(32, 32));
  m_btnClose.Initialize(this, kClose, 593, CLoadStr(63112).GetString(), 0, 0, 13, 0, 32, 0);
  m_btnClose.SetIcon(593, CSize(18, 18), 0, CSize(32, 32));
  m_btnClose.SetWindowText(CLoadStr(63112));
  m_editPoint.SubclassDlgItem(kPoint, this);
  m_editAngle.SubclassDlgItem(kAngle, this);
  m_editPoint.Init(312, this);
  m_editAngle.Init(258, this);
  SetEscapeCmd(kClose);
  m_bSetUp = 1;
}

// The bar is laid out before the file dialog opens. The template is made with 1 because the points
// and figures read from a file belong to it. A cancelled dialog and an unreadable file both close
// the bar.
int CTemplateOpenToolbar::Activate() {
  SetUp();
  SetInitialized(1);
  m_bSizeChanged = 1;
  Layout();
  if (!m_pTemplate) m_pTemplate = std::make_unique<CTemplateFile>(1);
  m_pTemplate->Clear();
  const CString path = BrowseFile();
  if (path.IsEmpty() || !Open(path)) {
    Close();
    return 0;
  }
  return 1;
}

int CTemplateOpenToolbar::Open(const CString& path) {
  if (!m_pTemplate) m_pTemplate = std::make_unique<CTemplateFile>(1);
  if (!m_pTemplate->Read(path)) return 0;
  // Must be emptied before SetMode, which refreshes the fields, the preview and the Next button
  // from this name.
  m_strPoint.Empty();
  SetMode(1);
  return 1;
}

CgPointLQ* CTemplateOpenToolbar::ReferencePoint() const {
  return m_strPoint.IsEmpty() ? nullptr : tw::mapview::FindJobPoint(m_strPoint, 0);
}

// The step is stored first because RefreshFields takes the Next caption from it. The point field
// is enabled in step 1 only, so the reference cannot be retyped while the base point is being
// chosen.
void CTemplateOpenToolbar::SetMode(int step) {
  m_nStep = step;
  if (step == 1) {
    SetPick(2, this, 21052);
  } else {
    tw::mapview::EndMapTool();
    SetPick(5, this, 21053);
  }
  RefreshFields();
  if (m_bSetUp) {
    m_editPoint.EnableWindow(step == 1 ? TRUE : FALSE);
    if (step == 1 && IsWindowVisible()) m_editPoint.SetFocus();
  }
}

// Has to run after each change of reference, angle or base point, as the placed copies do not
// follow by themselves. Without a reference point it leaves them untouched.
void CTemplateOpenToolbar::Place() {
  if (CgPointLQ* ref = ReferencePoint(); ref && m_pTemplate) m_pTemplate->Place(ref, m_dAngle);
}

// An unknown name ends as an empty one, which removes the preview and disables Next in step 1.
void CTemplateOpenToolbar::ApplyPointName(const CString& name) {
  m_strPoint = name;
  m_strPoint.Trim();
  if (!ReferencePoint()) m_strPoint.Empty();
  Place();
  UpdatePreview(0);
  UpdateNext();
}

void CTemplateOpenToolbar::SetAngleText(const CString& text) {
  CLindquayApp* app = GetLindquayApp();
  CString typed = text;
  typed.Trim();
  const double a = app && !typed.IsEmpty() ? app->GetSurveyUtility().ParseAngle(typed) : 0.0;
  // Text that is no angle places the template unturned.
  m_dAngle = a == kNull || !std::isfinite(a) ? 0.0 : a;
  Place();
  RefreshFields();
}

// A name that is no longer in the job is dropped first. m_bUpdating is held while the fields are
// written so that OnCommand does not take these writes as typing.
void CTemplateOpenToolbar::RefreshFields() {
  if (!ReferencePoint()) m_strPoint.Empty();
  if (m_bSetUp) {
    m_bUpdating = 1;
    m_editPoint.SetWindowText(m_strPoint);
    CLindquayApp* app = GetLindquayApp();
    m_editAngle.SetWindowText(app ? app->GetSurveyUtility().FormatAngle(m_dAngle) : CString());
    m_bUpdating = 0;
  }
  UpdatePreview(0);
  UpdateNext();
}

void CTemplateOpenToolbar::UpdateNext() {
  if (!m_bSetUp) return;
  const UINT text = m_nStep == 1 ? 63118 : m_nStep == 2 ? 63119 : 0;
  const CString caption = text ? CString(CLoadStr(text)) : CString();
  CString shown;
  m_btnNext.GetWindowText(shown);
  if (shown != caption) m_btnNext.SetWindowText(caption);
  m_btnNext.EnableWindow(m_nStep == 2 || (m_nStep == 1 && ReferencePoint()) ? TRUE : FALSE);
}

void CTemplateOpenToolbar::Next() {
  if (m_nStep == 1 && ReferencePoint()) {
    SetMode(2);
  } else if (m_nStep == 2) {
    // Laid down once more so that the points are created from the reference point as it stands
    // now.
    Place();
    if (m_pTemplate) m_pTemplate->CreateInJob(ReferencePoint());
    Close();
  }
}

void CTemplateOpenToolbar::Close() {
  tw::mapview::EndMapTool();
  if (m_pTemplate) m_pTemplate->Clear();
  // Step 0 makes InputCallback ignore picks that still arrive.
  m_nStep = 0;
  if (CMainFrame* frame = tw::mapview::ToolsFrame()) frame->ActivateTemplateOpen(0);
}

// The reference is looked up by name, so a kept name could match a different point in the next
// job.
void CTemplateOpenToolbar::JobClosed() { m_strPoint.Empty(); }

void CTemplateOpenToolbar::UpdatePreview(int clearOnly) {
  NDCModel* model = tw::mapview::ToolsModel();
  if (!model) return;
  model->ClearSketch(kSketch);
  CgPointLQ* ref = ReferencePoint();
  if (!clearOnly && m_pTemplate && ref) {
    const HC_KEY sketch = model->BeginSketch(kSketch);
    m_pTemplate->Draw(static_cast<long>(sketch));
    model->SetSegmentSelectability(sketch, 1, 0);
    PNT p;
    crds_initPnt(&p);
    ref->getPnt(&p);
    model->InsertSketchMarker(sketch, &p, 1, "(*)", 4, 0, 0);
  }
  tw::mapview::ToolsUpdateMap(0);
}

// Step 1 reads the job point from data, step 2 the marker key from value. A new base point shifts
// the whole template, hence Place before the redraw.
void CTemplateOpenToolbar::InputCallback(int code, void* data, long value, unsigned) {
  if (code != kPickCode) return;
  if (m_nStep == 1) {
    auto* point = dynamic_cast<CgPointLQ*>(static_cast<Object*>(data));
    if (!point) return;
    m_strPoint = point->getName();
    Place();
    RefreshFields();
  } else if (m_nStep == 2 && value != 0 && m_pTemplate) {
    m_pTemplate->SetBasePoint(value);
    Place();
    UpdatePreview(0);
  }
}

// Two rows of label, field and button. With a client area of 400 by 50 a row is 25 high, the field
// spans 60 to 311 and the button 314 to 399.
void CTemplateOpenToolbar::Layout() {
  if (!m_bSizeChanged || !GetInitialized() || !GetSafeHwnd() || !m_bSetUp) return;
  CRect rc;
  GetClientRect(&rc);
  const int width = std::min(400, static_cast<int>(rc.Width()));
  const int rowH = std::max(0, static_cast<int>(rc.Height()) / 2);
  const int ids[2][3] = {{kPointLabel, kPoint, kNext}, {kAngleLabel, kAngle, kClose}};
  for (int row = 0; row < 2; ++row) {
    const int y = rc.top + row * rowH + 1;
    if (CWnd* c = GetDlgItem(ids[row][0])) c->MoveWindow(rc.left + 1, y + 2, 57, std::max(0, rowH - 4));
    if (CWnd* c = GetDlgItem(ids[row][1])) c->MoveWindow(rc.left + 60, y, std::max(0, width - 87 - 62), rowH - 2);
    if (CWnd* c = GetDlgItem(ids[row][2])) c->MoveWindow(rc.left + width - 86, y, 85, rowH - 2);
  }
  m_bSizeChanged = 0;
}

BOOL CTemplateOpenToolbar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(static_cast<DWORD>(wParam)), code = HIWORD(static_cast<DWORD>(wParam));
  switch (id) {
    case kPoint:
      // The text is taken when the field loses focus, not at each keystroke.
      if (m_bSetUp && !m_bUpdating && code == EN_KILLFOCUS) {
        CString text;
        m_editPoint.GetWindowTextW(text);
        ApplyPointName(text);
      }
      return TRUE;
    case kAngle:
      if (m_bSetUp && !m_bUpdating && code == EN_KILLFOCUS) {
        CString text;
        m_editAngle.GetWindowTextW(text);
        SetAngleText(text);
      }
      return TRUE;
    case kNext: Next(); return TRUE;
    case kActivateCommand: Activate(); return TRUE;
    case kClose: Close(); return TRUE;
    default: break;
  }
  return CXGToolbar::OnCommand(wParam, lParam);
}
