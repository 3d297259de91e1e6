/*
 * Turns the grid settings into grid geometry in two segments under the map's scene and runs the
 * dialog that edits those settings. The members hold job coordinates; the model's origin is
 * subtracted just before drawing and added back when a drawing's box is read. Each apply method
 * stores its on flag, empties its segment, inserts a new grid if the values allow one, and redraws
 * the map. The dialog moves values between members and fields with ShowValues and ReadValues, and
 * Cancel puts back the snapshot taken when it opened.
 */
#include "app/mapview/3DSettingsDlg.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/mapview/DoublePrecision.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/NDCView.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/SurveyUtility.h"
#include "platform/graphics/db/HC.h"

namespace {

// The order matches the value arrays in ShowValues and ReadValues: index i ties a field to its
// member. A change of order here has to be made in all three.
constexpr UINT kFields[8] = {C3DSettingsDlg::kOriginE,   C3DSettingsDlg::kOriginN, C3DSettingsDlg::kOriginZ,
                             C3DSettingsDlg::kLengthX,   C3DSettingsDlg::kLengthY, C3DSettingsDlg::kIntervalX,
                             C3DSettingsDlg::kIntervalY, C3DSettingsDlg::kVertical};

CSurveyUtility* Units() {
  CLindquayApp* app = GetLindquayApp();
  return app ? &app->GetSurveyUtility() : nullptr;
}

// An empty result means there is no map view, and the callers then stop without drawing.
std::string ScenePath() {
  NDCView* view = tw::mapview::ToolsView();
  if (!view) return std::string();
  char path[1024] = "";
  HC_Show_Segment(view->GetSceneKey(), path);
  return path;
}

// Empties a grid segment under the scene (made when missing).
void FlushGrid(const char* name) {
  const std::string scene = ScenePath();
  if (scene.empty()) return;
  const std::string path = scene + "/" + name;
  HC_Open_Segment(path.c_str());
  HC_Close_Segment();
  dp_flush_contents(path.c_str(), "geometry");
}

}  // namespace

// The null origin marks settings that were not made yet: it is what makes OnInitDialog and
// ApplyHorizontalGrid fit the grid to the drawing first.
C3DSettingsDlg::C3DSettingsDlg(CWnd* parent) : CXGDialog(kTemplate, parent) {
  crds_initPnt(&m_origin);
  m_origin.E = m_origin.N = m_origin.Z = kNullValue;
  m_savedOrigin = m_origin;
}

C3DSettingsDlg::~C3DSettingsDlg() = default;

bool C3DSettingsDlg::CellCount(double length, double interval, long* cells) {
  if (!defined(length) || !defined(interval) || !(length > 0.0) || !(interval > 0.0) || !std::isfinite(length) ||
      !std::isfinite(interval))
    return false;
  // The small tolerance keeps rounding noise from adding a cell: 5.0000000000001 counts as 5,
  // while 10 over 3 gives 4. A length far below the tolerance would come out as 0 and is raised to
  // one cell below.
  const double n = std::ceil(length / interval - 1e-9);
  if (!(n < 1e12)) return false;
  *cells = std::max(1L, static_cast<long>(n));
  return true;
}

bool C3DSettingsDlg::FitToDrawing() {
  const int keep = m_bHorizontalOn;
  // The drawn grid goes before the checks, so after a false result the values are the old ones but
  // the segment is empty until the next ApplyHorizontalGrid.
  FlushGrid("xygrid");
  m_bHorizontalOn = keep;
  // The drawing: the model's geometry under the scene (not the map's own marks).
  NDCView* view = tw::mapview::ToolsView();
  HPoint lo, hi;
  if (!view || !view->GetModel() || !view->SceneHasContents() ||
      !HC_Compute_Circumcuboid_By_Key(view->GetModel()->GetModelKey(), &lo, &hi))
    return false;
  const double lx = static_cast<double>(hi.x) - lo.x, ly = static_cast<double>(hi.y) - lo.y;
  // A single point, or a line along one axis, has no area to cover. The members are set after this
  // test, so they stay as they were.
  if (!(lx > 0.0) || !(ly > 0.0)) return false;
  double e0 = 0, n0 = 0, z0 = 0;
  if (NDCModel* model = tw::mapview::ToolsModel()) model->GetOrigin(&e0, &n0, &z0);
  m_lengthX = lx;
  m_lengthY = ly;
  // A fifth of the extent gives five cells: a width of 250 gets an interval of 50.
  m_intervalX = lx * 0.2;
  m_intervalY = ly * 0.2;
  // The box is in the model's local coordinates; its lower corner plus the model's origin is the
  // job coordinate that ApplyHorizontalGrid expects.
  m_origin.E = lo.x + e0;
  m_origin.N = lo.y + n0;
  m_origin.Z = lo.z + z0;
  return true;
}

// The attributes land on the segment that is open at the call, so it has to stand between the open
// and the close. A negative edges value leaves the edges on.
void C3DSettingsDlg::StyleGrid(const char* segment, int faces, int edges) {
  HC_Set_Visibility("edges=on,markers=off");
  HC_Set_Visibility(faces ? "faces=on" : "faces=off");
  if (edges >= 0) HC_Set_Visibility(edges ? "edges=on" : "edges=off");
  HC_Set_Selectability("off");
  HC_Set_Color_By_Index("edges", 146);
  HC_Set_Color_By_Index("faces", 145);
  (void)segment;
}

bool C3DSettingsDlg::ApplyHorizontalGrid(int on) {
  // The flag is kept even when there is no scene, so the choice outlasts a failed draw.
  m_bHorizontalOn = on;
  const std::string scene = ScenePath();
  if (scene.empty()) return false;
  bool drawn = false;
  if (on == 1 && !defined(m_origin.E)) FitToDrawing();
  FlushGrid("xygrid");
  long nx = 0, ny = 0;
  if (on == 1 && defined(m_origin.E) && defined(m_origin.N) && CellCount(m_lengthX, m_intervalX, &nx) &&
      CellCount(m_lengthY, m_intervalY, &ny)) {
    // The product is taken in double so that two large counts cannot overflow. 1000 by 1000 still
    // passes; 1001 by 1000 is refused.
    if (static_cast<double>(nx) * static_cast<double>(ny) > kMaxCells) {
      tw::mapview::GetToolDialogs().ShowMessage(ShellText(20035), ShellText(20039));
    } else {
      double e0 = 0, n0 = 0, z0 = 0;
      if (NDCModel* model = tw::mapview::ToolsModel()) model->GetOrigin(&e0, &n0, &z0);
      const double z = defined(m_origin.Z) ? m_origin.Z : z0;
      // The origin is subtracted in double and the small rest is then cut to float. Casting a
      // coordinate such as 500000.25 first would cost the digits that place the grid.
      const HPoint origin{static_cast<float>(m_origin.E - e0), static_cast<float>(m_origin.N - n0),
                          static_cast<float>(z - z0)};
      // The two reference points lie one cell from the origin, and the counts repeat that step.
      // The grid therefore covers whole cells: a length of 10 at interval 3 is drawn 12 long.
      const HPoint ref1{origin.x + static_cast<float>(m_intervalX), origin.y, origin.z};
      const HPoint ref2{origin.x, origin.y + static_cast<float>(m_intervalY), origin.z};
      HC_Open_Segment((scene + "/xygrid").c_str());
      HC_KInsert_Grid("quadrilateral", &origin, &ref1, &ref2, static_cast<int>(nx), static_cast<int>(ny));
      StyleGrid("xygrid", m_bHorizontalFaces, -1);
      HC_Close_Segment();
      drawn = true;
    }
  }
  // The redraw also runs when nothing was inserted, because the old grid has been emptied by then.
  tw::mapview::ToolsUpdateMap(0);
  return drawn;
}

bool C3DSettingsDlg::ApplyVerticalGrid(int on) {
  m_bVerticalOn = on;
  const std::string scene = ScenePath();
  if (scene.empty()) return false;
  FlushGrid("vertgrid");
  bool drawn = false;
  CLindquayApp* app = GetLindquayApp();
  TSC_STAT* state = app ? app->GetState() : nullptr;
  if (on == 1 && state) {
    PNT a = state->PlanePoint1, b = state->PlanePoint2;
    const double len = defined(a.E) && defined(b.E) ? std::hypot(b.E - a.E, b.N - a.N) : 0.0;
    long along = 0, up = 0;
    if (len > 0.0 && CellCount(len, m_verticalInterval, &along)) {
      double e0 = 0, n0 = 0, z0 = 0;
      if (NDCModel* model = tw::mapview::ToolsModel()) model->GetOrigin(&e0, &n0, &z0);
      // The plane stands from the lower plane point's height up by as many cells as it is long
      // (at least one).
      const double zb = std::min(defined(a.Z) ? a.Z : z0, defined(b.Z) ? b.Z : z0);
      // This cannot fail, since the length and the interval passed the same test above. With
      // interval 5, a length of 12 gives 3 rows and a height of 15; a length of 3 is raised to 5
      // and gives 1 row.
      CellCount(std::max(len, m_verticalInterval), m_verticalInterval, &up);
      if (static_cast<double>(along) * static_cast<double>(up) > kMaxCells) {
        tw::mapview::GetToolDialogs().ShowMessage(ShellText(20035), ShellText(20039));
      } else if (NDCView* view = tw::mapview::ToolsView()) {
        PNT la = a, lb = b;
        la.E -= e0, la.N -= n0, lb.E -= e0, lb.N -= n0;
        la.Z = lb.Z = zb - z0;
        HC_Open_Segment((scene + "/vertgrid").c_str());
        view->SetSectionPlane(&la, &lb, static_cast<double>(up) * m_verticalInterval, m_verticalInterval);
        StyleGrid("vertgrid", m_bVerticalFaces, m_bVerticalEdges);
        HC_Close_Segment();
        drawn = true;
      }
    }
  }
  tw::mapview::ToolsUpdateMap(0);
  return drawn;
}

BOOL C3DSettingsDlg::OnInitDialog() {
  SetHelpPage(L"Map_Grid_Settings.htm");
  const BOOL r = CXGDialog::OnInitDialog();
  SetWindowText(ShellText(20035));
  m_btnPick.Initialize(this, kPick, 633, ShellText(20036), 0, 0, 12, 0, 32, 0);
  m_btnPick.SetIcon(633, CSize(18, 18));
  // The snapshot is taken before the fit below, so Cancel also brings back an undefined origin.
  m_savedOrigin = m_origin;
  m_saved[0] = m_lengthX, m_saved[1] = m_lengthY, m_saved[2] = m_intervalX, m_saved[3] = m_intervalY;
  SetDlgItemText(2661, ShellText(20037));
  SetDlgItemText(2662, ShellText(20038));
  if (!defined(m_origin.E)) FitToDrawing();
  for (int i = 0; i < 8; ++i) {
    m_edits[i].SubclassDlgItem(kFields[i], this);
    m_edits[i].Init(256, nullptr);
  }
  ShowValues();
  return r;
}

void C3DSettingsDlg::ShowValues() {
  CSurveyUtility* u = Units();
  const double values[8] = {m_origin.E, m_origin.N,  m_origin.Z,  m_lengthX,
                            m_lengthY,  m_intervalX, m_intervalY, m_verticalInterval};
  for (int i = 0; i < 8; ++i)
    if (m_edits[i].GetSafeHwnd()) m_edits[i].SetWindowText(u ? u->FormatDistance(values[i]) : CString());
  CheckDlgButton(kHorizontalFaces, m_bHorizontalFaces ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kVerticalFaces, m_bVerticalFaces ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kVerticalEdges, m_bVerticalEdges ? BST_CHECKED : BST_UNCHECKED);
}

void C3DSettingsDlg::ReadValues() {
  CSurveyUtility* u = Units();
  // Without the unit conversion nothing is read, check boxes included, and the members keep their
  // values.
  if (!u) return;
  double* targets[8] = {&m_origin.E, &m_origin.N,  &m_origin.Z,  &m_lengthX,
                        &m_lengthY,  &m_intervalX, &m_intervalY, &m_verticalInterval};
  for (int i = 0; i < 8; ++i) {
    if (!m_edits[i].GetSafeHwnd()) continue;
    CString text;
    m_edits[i].GetWindowTextW(text);
    *targets[i] = text.IsEmpty() ? kNullValue : u->ParseDistance(text);
  }
  m_bHorizontalFaces = IsDlgButtonChecked(kHorizontalFaces) == BST_CHECKED ? 1 : 0;
  m_bVerticalFaces = IsDlgButtonChecked(kVerticalFaces) == BST_CHECKED ? 1 : 0;
  m_bVerticalEdges = IsDlgButtonChecked(kVerticalEdges) == BST_CHECKED ? 1 : 0;
}

BOOL C3DSettingsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  for (UINT field : kFields)
    if (id == field) {
      // The grid is rebuilt when a field loses the focus, not on each keystroke, so half-typed
      // numbers are not drawn.
      if (code == EN_KILLFOCUS) {
        ReadValues();
        if (m_bHorizontalOn == 1) ApplyHorizontalGrid(1);
      }
      return TRUE;
    }
  switch (id) {
    case kPick:
      // The fields are read before the dialog closes, so edits made so far are kept while the
      // origin is picked on the map.
      ReadValues();
      EndDialog(kPickResult);
      return TRUE;
    case kFit:
      FitToDrawing();
      ShowValues();
      return TRUE;
    case kHorizontalFaces:
    case kVerticalFaces:
    case kVerticalEdges: {
      // The check boxes change just the visibility of the segment; the grid's geometry is not
      // rebuilt.
      ReadValues();
      const std::string scene = ScenePath();
      if (!scene.empty()) {
        HC_Open_Segment((scene + (id == kHorizontalFaces ? "/xygrid" : "/vertgrid")).c_str());
        if (id == kHorizontalFaces) HC_Set_Visibility(m_bHorizontalFaces ? "faces=on" : "faces=off");
        else if (id == kVerticalFaces) HC_Set_Visibility(m_bVerticalFaces ? "faces=on" : "faces=off");
        else HC_Set_Visibility(m_bVerticalEdges ? "edges=on" : "edges=off");
        HC_Close_Segment();
      }
      tw::mapview::ToolsUpdateMap(0);
      return TRUE;
    }
    default: break;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

void C3DSettingsDlg::OnOK() {
  ReadValues();
  ApplyHorizontalGrid(m_bHorizontalOn);
  EndDialog(IDOK);
}

void C3DSettingsDlg::OnCancel() {
  m_origin = m_savedOrigin;
  m_lengthX = m_saved[0], m_lengthY = m_saved[1], m_intervalX = m_saved[2], m_intervalY = m_saved[3];
  // Leaving a field may already have drawn the edited values, so the grid is drawn again from the
  // restored ones.
  ApplyHorizontalGrid(m_bHorizontalOn);
  EndDialog(IDCANCEL);
}
