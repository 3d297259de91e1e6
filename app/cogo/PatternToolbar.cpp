/*
 * Turns a list of offsets about a job point, previews the result as map markers and stores it as
 * new points. Changes come in mainly through Activate, through OnCommand for the fields and
 * buttons and through InputCallback for a map pick; Refresh or DrawPreview then brings the fields,
 * the Place button and the sketch back in line. DrawPreview and Place share pattern_turn and skip
 * the same incomplete offsets, so both work out the same positions. The edit fields are touched
 * only after SetUp has subclassed them, which m_bSetUp records.
 */
#include "app/cogo/PatternToolbar.h"

#include <algorithm>
#include <cmath>

#include "app/cogo/PatternDlg.h"
#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/DlgEditPnts.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/SvPnts.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/NDCModel.h"
#include "app/shell/FileBrowseDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "tools/base/LoadStr.h"

namespace {
constexpr double kNull = -99999999.0;
constexpr double kPi = 3.14159265358979323846;

CSurveyUtility* Units() {
  CLindquayApp* app = GetLindquayApp();
  return app ? &app->GetSurveyUtility() : nullptr;
}
}  // namespace

// With x = 0, y = 10 and 90 degrees the cosine is 0 and the sine 1, so east becomes 10 and north
// 0: an offset to the north ends up to the east.
void pattern_turn(double x, double y, double angleDeg, double& east, double& north) {
  const double a = angleDeg * kPi / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  east = x * c + y * s;
  north = y * c - x * s;
}

CPatternToolbar::CPatternToolbar() = default;

CPatternToolbar::~CPatternToolbar() {
  // The window goes while its dialog object still exists; m_pDlg deletes the object only after
  // this body.
  if (m_pDlg && m_pDlg->GetSafeHwnd()) m_pDlg->DestroyWindow();
}

CString CPatternToolbar::BrowseFile() {
  CFileBrowse browse;
  browse.SetTitle(CLoadStr(15043));
  browse.SetMode(FB_OPEN);
  browse.SetFilter(L"*.pattern");
  CLindquayApp* app = GetLindquayApp();
  browse.SetInitialPath(app ? app->GetJobFolder() : CString());
  if (browse.DoModal() != IDOK) return CString();
  return browse.GetFilePath();
}

std::unique_ptr<CPatternDlg> CPatternToolbar::MakePatternDlg() { return std::make_unique<CPatternDlg>(nullptr); }

void CPatternToolbar::SetUp() {
  // Leaving early keeps m_bSetUp at 0, so the next Activate tries again once the window and its
  // controls exist.
  if (m_bSetUp || !GetSafeHwnd() || !GetDlgItem(kPoint)) return;
  SetDlgItemText(kPointLabel, CLoadStr(62310));
  SetDlgItemText(kAngleLabel, CLoadStr(62311));
  const int plain[3] = {kChoose, kEdit, kPlace};
  const UINT texts[3] = {62312, 62313, 62314};
  CBtn* buttons[3] = {&m_btnChoose, &m_btnEdit, &m_btnPlace};
  for (int i = 0; i < 3; ++i) {
    buttons[i]->Initialize(this, plain[i], 0, CLoadStr(texts[i]).GetString(), 0, 0, 13, 0, 0);
    buttons[i]->SetWindowText(CLoadStr(texts[i]));
  }
  m_btnClose.Initialize(this, kClose, 595, CLoadStr(62315).GetString(), 0, 0, 13, 0, 32, 0);
  m_btnClose.SetIcon(595, CSize(18, 18), 0, CSize(32, 32));
  m_editPoint.SubclassDlgItem(kPoint, this);
  m_editAngle.SubclassDlgItem(kAngle, this);
  m_editPoint.Init(304, this);
  m_editAngle.Init(258, this);
  SetEscapeCmd(kClose);
  m_bSetUp = 1;
}

int CPatternToolbar::Activate(const CString& patternFile) {
  SetUp();
  SetInitialized(1);
  // An empty name keeps the file and offsets already loaded.
  if (!patternFile.IsEmpty()) {
    m_strFile = patternFile;
    ReadPatternFile();
  }
  Refresh();
  if (m_bSetUp && IsWindowVisible()) m_editPoint.SetFocus();
  m_bSizeChanged = 1;
  Layout();
  return 1;
}

void CPatternToolbar::ReadPatternFile() { pattern_read(m_strFile, m_pattern); }

CgPointLQ* CPatternToolbar::ReferencePoint() const {
  return m_strPoint.IsEmpty() ? nullptr : tw::mapview::FindJobPoint(m_strPoint, 0);
}

// One complete offset is enough, since Place passes over the others.
int CPatternToolbar::CanPlace() const {
  if (!ReferencePoint()) return 0;
  for (const Pattern& p : m_pattern)
    if (p.Complete()) return 1;
  return 0;
}

void CPatternToolbar::ShowFields() {
  if (!m_bSetUp) return;
  // OnCommand drops the notices of both fields while this flag is set, so writing the texts cannot
  // start another Refresh.
  m_bUpdating = true;
  m_editPoint.SetWindowText(m_strPoint);
  CSurveyUtility* u = Units();
  m_editAngle.SetWindowText(u ? u->FormatAngle(m_dAngle) : CString());
  m_bUpdating = false;
}

void CPatternToolbar::UpdatePlaceButton() {
  if (m_bSetUp && m_btnPlace.GetSafeHwnd()) m_btnPlace.EnableWindow(CanPlace() ? TRUE : FALSE);
}

void CPatternToolbar::Refresh() {
  // The name is emptied before the fields are written, so a point that has gone also disappears
  // from the display.
  if (!ReferencePoint()) m_strPoint.Empty();
  ShowFields();
  DrawPreview(0);
}

void CPatternToolbar::JobClosed() {
  // The name must go first: ReferencePoint then returns null without searching the job, also when
  // DrawPreview updates the button.
  m_strPoint.Empty();
  ShowFields();
  DrawPreview(1);
}

void CPatternToolbar::ApplyPointName(const CString& name, int warn) {
  CString typed = name;
  typed.Trim();
  m_strPoint = typed;
  if (!typed.IsEmpty() && !tw::mapview::FindJobPoint(typed, warn)) {
    // Focus returns only to a visible bar. Refresh still runs afterwards and empties the unknown
    // name.
    if (m_bSetUp && IsWindowVisible()) {
      m_editPoint.SetFocus();
      m_editPoint.SetSel(0, -1);
    }
  }
  Refresh();
}

// On leaving the field, Refresh writes the angle back in the job's format. Otherwise only the
// preview is redrawn, so the text being typed is not replaced.
void CPatternToolbar::SetAngleText(const CString& text, int leave) {
  CString typed = text;
  typed.Trim();
  double a = 0.0;
  if (!typed.IsEmpty())
    if (CSurveyUtility* u = Units()) a = u->ParseAngle(typed);
  // Text that is no angle places the pattern unturned.
  m_dAngle = a == kNull || !std::isfinite(a) ? 0.0 : a;
  if (leave) Refresh();
  else DrawPreview(0);
}

void CPatternToolbar::DrawPreview(int clearOnly) {
  // The button is updated ahead of the model check, so it is right even when there is no map to
  // draw on.
  UpdatePlaceButton();
  NDCModel* model = tw::mapview::ToolsModel();
  if (!model) return;
  model->ClearSketch(kSketch);
  CMainFrame* frame = tw::mapview::ToolsFrame();
  // Without a frame the mode counts as active; with one, another mode gets its old sketch cleared
  // and nothing new drawn.
  const bool inMode = !frame || frame->GetUIMode() == kMode;
  CgPointLQ* ref = clearOnly ? nullptr : ReferencePoint();
  if (ref && inMode) {
    PNT base;
    crds_initPnt(&base);
    ref->getPnt(&base);
    const HC_KEY sketch = model->BeginSketch(kSketch);
    model->InsertSketchMarker(sketch, &base, 1, "(*)", 4, 0, 0);
    for (const Pattern& p : m_pattern) {
      if (!p.Complete()) continue;
      // Each offset starts from a fresh copy of the base, so the offsets do not add up from one
      // marker to the next.
      PNT q = base;
      double de = 0, dn = 0;
      pattern_turn(p.X, p.Y, m_dAngle, de, dn);
      q.E += de;
      q.N += dn;
      model->InsertSketchMarker(sketch, &q, 3, "(*)", 2, 0, 0);
    }
  }
  tw::mapview::ToolsUpdateMap(0);
}

int CPatternToolbar::Place() {
  if (GetInitialized()) tw::mapview::EndMapTool();
  CgPointLQ* ref = ReferencePoint();
  CSvPnts* access = tw::jobdata::CurrentPointAccess();
  if (!ref || !access || m_pattern.empty()) return 0;
  PNT base;
  crds_initPnt(&base);
  ref->getPnt(&base);
  CLindquayApp* app = GetLindquayApp();
  // Map updates are held back while points are stored and the former setting is put back
  // afterwards; the map is then refreshed once. An early return added between the two would leave
  // updates switched off.
  const int saved = app ? app->GetMapUpdateFlag() : 0;
  if (app) app->SetMapUpdateEnabled(0);
  BeginWaitCursor();
  const CString code = CLoadStr(15048);
  int stored = 0;
  for (const Pattern& p : m_pattern) {
    if (!p.Complete()) continue;
    PNT q = base;
    // The record was copied from the reference point, so its owner is cleared before it becomes a
    // point of its own.
    q.owner = nullptr;
    crds_copyText(q.code, code.GetString(), 66);
    double de = 0, dn = 0;
    pattern_turn(p.X, p.Y, m_dAngle, de, dn);
    q.E += de;
    q.N += dn;
    crds_copyText(q.name, tw::mapview::NextPointName().GetString(), 33);
    // A refused point is not counted and its name is not passed to SetNextPointId; the loop goes
    // on with the next offset.
    if (access->StorePoint(&q, 0, 1, CDlgEditPnts::kRoleEntered, 0, 0, 0, 0, 1) != 1) continue;
    ++stored;
    tw::jobdata::GetSeams().survey->SetNextPointId(CString(q.name));
  }
  EndWaitCursor();
  if (app) app->SetMapUpdateEnabled(saved);
  tw::mapview::ToolsUpdateMap(0);
  return stored;
}

void CPatternToolbar::ChoosePattern() {
  tw::mapview::EndMapTool();
  const CString path = BrowseFile();
  // A cancelled browser returns an empty path, which leaves the present pattern in place.
  if (!path.IsEmpty()) {
    m_strFile = path;
    ReadPatternFile();
  }
  Refresh();
}

void CPatternToolbar::EditPattern() {
  tw::mapview::EndMapTool();
  if (!m_pDlg) m_pDlg = MakePatternDlg();
  // The dialog is shown before it is loaded, and the same object serves every later call.
  m_pDlg->ShowModeless(1);
  m_pDlg->LoadPattern(m_strFile);
}

void CPatternToolbar::Close() {
  tw::mapview::EndMapTool();
  if (NDCModel* model = tw::mapview::ToolsModel()) model->ClearSketch(kSketch);
  tw::mapview::ToolsUpdateMap(0);
  if (CMainFrame* frame = tw::mapview::ToolsFrame()) frame->ActivatePatternTool(0, CString());
}

void CPatternToolbar::InputCallback(int code, void* data, long, unsigned) {
  if (code != kPickCode || !data) return;
  // The cast from void* is valid only if the sender passed an Object pointer; the dynamic_cast
  // then turns away objects that are not job points.
  auto* point = dynamic_cast<CgPointLQ*>(static_cast<Object*>(data));
  if (!point) return;
  m_strPoint = point->getName();
  // The picked name is in the field before the map tool ends, so a focus change that makes
  // OnCommand read the field finds the new name and not the old text.
  ShowFields();
  tw::mapview::EndMapTool();
  ApplyPointName(m_strPoint, 1);
}

BOOL CPatternToolbar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(static_cast<DWORD>(wParam));
  const int code = HIWORD(static_cast<DWORD>(wParam));
  switch (id) {
    case kPoint:
      if (!m_bSetUp || m_bUpdating || !GetInitialized()) return TRUE;
      if (code == EN_SETFOCUS) {
        tw::mapview::ToolsSetMapMessage(CLoadStr(15047), 0);
        // Focus in the point field makes this bar the listener for map picks; focus in the angle
        // field ends the map tool.
        if (CMainFrame* frame = tw::mapview::ToolsFrame()) frame->SetPickListener(2, this);
      } else if (code == EN_KILLFOCUS) {
        CString text;
        m_editPoint.GetWindowTextW(text);
        ApplyPointName(text, 1);
      }
      return TRUE;
    case kAngle:
      if (!m_bSetUp || m_bUpdating || !GetInitialized()) return TRUE;
      if (code == EN_SETFOCUS) {
        tw::mapview::EndMapTool();
      } else if (code == EN_KILLFOCUS) {
        CString text;
        m_editAngle.GetWindowTextW(text);
        SetAngleText(text, 1);
      }
      return TRUE;
    case kChoose: ChoosePattern(); return TRUE;
    case kEdit: EditPattern(); return TRUE;
    case kPlace: Place(); return TRUE;
    case kClose: Close(); return TRUE;
    default: break;
  }
  return CXGToolbar::OnCommand(wParam, lParam);
}

void CPatternToolbar::Layout() {
  // m_bSizeChanged is cleared only after the controls have moved, so a call that comes too early
  // leaves the work for a later one.
  if (!m_bSizeChanged || !GetInitialized() || !GetSafeHwnd() || !m_bSetUp) return;
  CRect rc;
  GetClientRect(&rc);
  // A client area 500 wide is capped at 400, giving four columns of 100 with controls 98 wide; at
  // 300 the columns are 75 and the controls 73.
  const int width = std::min(400, static_cast<int>(rc.Width()));
  const int part = width / 4;
  const int rowH = std::max(0, static_cast<int>(rc.Height()) / 2);
  const int ids[2][4] = {{kPointLabel, kPoint, kAngleLabel, kAngle}, {kChoose, kEdit, kPlace, kClose}};
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 4; ++i)
      if (CWnd* c = GetDlgItem(ids[row][i]))
        c->MoveWindow(rc.left + i * part, rc.top + row * rowH + 1, std::max(0, part - 2), std::max(0, rowH - 2));
  m_bSizeChanged = 0;
}
