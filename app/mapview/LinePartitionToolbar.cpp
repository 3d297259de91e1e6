/*
 * Works out where a segment is to be divided, previews those points on the map and, on store,
 * builds a new figure from the old one's nodes with the division points put in. Input passes from
 * OnCommand through SetMode or SetValueText to UpdatePreview, which asks CurrentStations for the
 * distances and decides whether Store may run. Store computes the stations again from the same
 * state and deletes the old figure only once the new one is complete. Activate must supply the
 * node first, since preview and store both work from it.
 */
#include "app/mapview/LinePartitionToolbar.h"

#include <algorithm>
#include <cmath>

#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/SvPnts.h"
#include "app/mapview/FigureTools.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/NDCModel.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/SurveyUtility.h"
#include "app/shell/XGDialog.h"

namespace {

// UpdatePreview clears and begins the sketch under this one name, so each preview replaces the
// last.
constexpr const char* kSketch = "linepartition";
constexpr int kRoleEntered = 6;

// Null without an application; FormatValue and ReadValue then leave the distance or angle as it
// was.
CSurveyUtility* Units() {
  CLindquayApp* app = GetLindquayApp();
  return app ? &app->GetSurveyUtility() : nullptr;
}

}  // namespace

CLinePartitionToolbar::CLinePartitionToolbar() = default;
CLinePartitionToolbar::~CLinePartitionToolbar() = default;

// Both ends of the segment are left out, since they are nodes already. The negated comparisons
// also turn away a length, value or radius that is not a number.
std::vector<double> CLinePartitionToolbar::Stations(int mode, double value, double length, double radius) {
  std::vector<double> out;
  if (!(length > 0.0) || !std::isfinite(value)) return out;
  // i times the step, up to the end less a hair: repeated sums would leave a point a rounding
  // error before the end.
  const double tol = 1e-9 * std::max(1.0, length);
  double step = 0.0;
  if (mode == 0) {
    if (value < 2.0) return out;
    // The fraction is dropped. A length of 10 in 4 parts gives 2.5, 5 and 7.5; the end at 10 is
    // not listed.
    const int n = static_cast<int>(value);
    for (int i = 1; i < n; ++i) out.push_back(static_cast<double>(i) * (length / n));
    return out;
  }
  if (mode == 1) {
    if (!(value > 0.0) || !(value < length)) return out;
    step = value;
  } else if (mode == 2) {
    if (!(radius > 0.0)) return out;
    const double circumference = radius * 6.2831853071796;
    // The angle the whole arc spans, in degrees. With radius 10 and length 15.708 it is 90, so a
    // value of 30 is accepted; the step is then 5.236 and the stations are 5.236 and 10.472.
    const double total = length / circumference * 360.0;
    if (!(value > 0.0) || !(value < total)) return out;
    step = circumference * value * 0.002777777777777778;
  } else {
    return out;
  }
  for (long i = 1;; ++i) {
    const double s = static_cast<double>(i) * step;
    // A length of 10 with step 2.5 stops at i = 4, because 10 is not below 10 less the tolerance.
    // With step 3 the stations are 3, 6 and 9, and the last piece is shorter.
    if (!(s < length - tol)) break;
    out.push_back(s);
  }
  return out;
}

void CLinePartitionToolbar::Activate(segment_pnt* node) {
  m_pNode = node;
  // The controls are attached once only, and not before the dialog's window and its value field
  // exist.
  if (!m_bControlsReady && GetSafeHwnd() && GetDlgItem(kValue)) {
    m_btnStore.Initialize(this, kStore, 559, ShellText(25833), 0, 0, 16, 0, 32, 0);
    m_btnStore.SetIcon(559, CSize(18, 18), 0, CSize(32, 32));
    m_btnBack.Initialize(this, kBack, 593, ShellText(25834), 0, 0, 16, 0, 32, 0);
    m_btnBack.SetIcon(593, CSize(18, 18), 0, CSize(32, 32));
    m_comboMode.SubclassDlgItem(kMode, this);
    m_editValue.SubclassDlgItem(kValue, this);
    SetEscapeCmd(kBack);
    m_bControlsReady = 1;
  }
  SetInitialized(1);
  m_bSizeChanged = 1;
  const int type = node && node->next ? node->next->type : -1;
  if (m_bControlsReady) {
    // While this flag is set OnCommand ignores notifications from the mode list and the value
    // field, so refilling the list cannot change the mode.
    m_bUpdating = true;
    m_comboMode.ResetContent();
    m_comboMode.SetItemData(m_comboMode.AddString(ShellText(25830)), 0);
    m_comboMode.SetItemData(m_comboMode.AddString(ShellText(25831)), 1);
    // The angle entry is added only for types that can be arcs. Each entry carries its mode number
    // as item data, which OnCommand reads back.
    if (type == 1 || type == 2 || type == 3) m_comboMode.SetItemData(m_comboMode.AddString(ShellText(25832)), 2);
    m_comboMode.SetCurSel(-1);
    m_comboMode.SelectByData(static_cast<unsigned long>(m_nMode), 1);
    m_bUpdating = false;
  }
  // The remembered mode when this segment offers it; no mode otherwise.
  const bool offered = m_nMode == 0 || m_nMode == 1 || (m_nMode == 2 && (type == 1 || type == 2 || type == 3));
  SetMode(offered ? m_nMode : -1);
  // An arc point or a spline segment is not divided here: back to the figure-line commands.
  if (type == 6 || type == 3) {
    Back();
    return;
  }
  Layout();
}

void CLinePartitionToolbar::Back() {
  CMainFrame* frame = tw::mapview::ToolsFrame();
  if (!frame) return;
  // Copied first, so that reopening the command bar does not depend on m_pNode after the frame has
  // closed this tool.
  segment_pnt* node = m_pNode;
  frame->ActivatePartitionTool(0, nullptr);
  // The figure-line command bar opens again on the segment the tool was opened for.
  if (node) frame->ActivateLineCmdBar(1, node);
}

// A change of mode restarts the value at 2, since a count, a distance and an angle cannot be
// carried over into one another. Mode -1 stands for no choice: Stations returns nothing for it, so
// storing stays disabled.
void CLinePartitionToolbar::SetMode(int mode) {
  m_nMode = mode;
  m_dValue = 2.0;
  if (m_bControlsReady && mode >= 0 && mode <= 2) m_editValue.Init(mode == 0 ? 0x100 : mode == 1 ? 0x104 : 0x102, this);
  FormatValue();
}

void CLinePartitionToolbar::FormatValue() {
  CSurveyUtility* u = Units();
  if (m_nMode == 0) m_strValue.Format(L"%.0f", m_dValue);
  else if (m_nMode == 1 && u) m_strValue = u->FormatDistance(m_dValue);
  else if (m_nMode == 2 && u) m_strValue = u->FormatAngle(m_dValue, 0);
  // Zero is shown as an empty field.
  if (m_dValue == 0.0) m_strValue.Empty();
  UpdateControls();
  UpdatePreview(0);
}

void CLinePartitionToolbar::ReadValue(const CString& text) {
  m_strValue = text;
  CSurveyUtility* u = Units();
  // A count is rounded down as it is read, so 4.7 divides into 4 parts.
  if (m_nMode == 0) m_dValue = std::floor(CSurveyUtility::ParseNumber(text));
  else if (m_nMode == 1 && u) m_dValue = u->ParseDistance(text);
  else if (m_nMode == 2 && u) m_dValue = u->ParseAngle(text);
}

void CLinePartitionToolbar::SetValueText(const CString& text, int leave) {
  if (!GetInitialized()) return;
  ReadValue(text);
  // While typing, the text is kept as entered and only the preview follows. Once the field is
  // left, the value is written back in its standard format, and FormatValue updates the preview
  // itself.
  if (leave) FormatValue();
  else UpdatePreview(0);
}

std::vector<double> CLinePartitionToolbar::CurrentStations(bool* condition) {
  *condition = false;
  tw::mapview::FigureTools& figures = tw::mapview::GetFigureTools();
  const int type = m_pNode && m_pNode->next ? m_pNode->next->type : -1;
  if (type != 0 && type != 1 && type != 2) return {};
  const double length = figures.SegmentLength(m_pNode);
  double radius = -1.0;
  // Without an arc radius the value -1 makes Stations return nothing for a division by angle.
  if (!figures.GetArcRadius(m_pNode, &radius)) radius = -1.0;
  std::vector<double> s = Stations(m_nMode, m_dValue, length, radius);
  // The mode's condition (the count needs no room, the others need their step to fit).
  *condition = (m_nMode == 0 && m_dValue >= 2.0) || !s.empty();
  return s;
}

void CLinePartitionToolbar::UpdatePreview(int clearOnly) {
  // Storing is disabled and the old sketch removed before any test, so a failed condition or a
  // clearOnly call leaves neither an old preview nor an enabled store button.
  m_bStoreEnabled = 0;
  m_preview.clear();
  NDCModel* model = tw::mapview::ToolsModel();
  if (model) model->ClearSketch(kSketch);
  CMainFrame* frame = tw::mapview::ToolsFrame();
  if (!clearOnly && frame && frame->GetUIMode() == 27 && m_pNode) {
    tw::mapview::FigureTools& figures = tw::mapview::GetFigureTools();
    const HC_KEY sketch = model ? model->BeginSketch(kSketch) : 0;
    if (model) figures.DrawSegment(m_pNode, static_cast<long>(model->OpenStyledSubsegment(sketch, 1, "----", 2)), 1);
    bool condition = false;
    for (double s : CurrentStations(&condition)) {
      PNT p;
      crds_initPnt(&p);
      if (!figures.SegmentXY(m_pNode, s, &p)) continue;
      m_preview.push_back(p);
      if (model) model->InsertSketchMarker(sketch, &p, 5, "(*)", 4, 1, 3);
    }
    if (condition) m_bStoreEnabled = 1;
  }
  tw::mapview::ToolsUpdateMap(0);
  UpdateControls();
}

// Copies the old figure node by node and inserts the division points just before the node that
// follows m_pNode. A straight segment A-B with points P and Q becomes A, P, Q, B. An arc repeats
// its centre C before each piece's end: A, C, P, C, Q, C, B.
int CLinePartitionToolbar::Store() {
  if (!m_bStoreEnabled || !m_pNode || !m_pNode->owner) return 0;
  tw::mapview::FigureTools& figures = tw::mapview::GetFigureTools();
  CSvPnts* access = tw::jobdata::CurrentPointAccess();
  if (!access) return 0;
  figure_rec* old = m_pNode->owner;
  segment_pnt* following = m_pNode->next;
  const short type = following->type;
  const bool arc = type == 1 || type == 2;
  const PNT centre = following->pnt;
  segment_pnt* arcEnd = arc ? following->next : nullptr;
  // The turning direction is taken once from the whole arc. Each piece then derives its short or
  // long way round from it, as a piece of a long arc may itself be short.
  const int dir = arc && arcEnd ? figures.ArcDirection(&m_pNode->pnt, &centre, &arcEnd->pnt, type == 2 ? 1 : 0) : 0;
  bool condition = false;
  const std::vector<double> stations = CurrentStations(&condition);
  figure_rec* fig = nullptr;
  std::vector<CString> stored;
  PNT pieceStart = m_pNode->pnt;
  for (segment_pnt* n = old->first; n; n = n->next) {
    if (n == following) {
      for (double s : stations) {
        PNT p;
        crds_initPnt(&p);
        if (!figures.SegmentXY(m_pNode, s, &p)) continue;
        // The name has to be taken inside the loop: SetNextPointId below moves the numbering on
        // after each stored point.
        crds_copyText(p.name, tw::mapview::NextPointName(), 33);
        if (access->StorePoint(&p, 0, 1, kRoleEntered, 0, 0, 0, 0, 1) != 1) {
          // The store refused the point: the old figure stays, the partial new one goes.
          if (fig) figures.DeleteFigure(fig, 1);
          CString names;
          // Points stored before the refusal are not taken back here; the message lists their
          // names.
          for (const CString& name : stored) names += (names.IsEmpty() ? L"" : L", ") + name;
          CString text;
          text.Format(ShellText(25836), p.name, names.IsEmpty() ? ShellText(25837).GetString() : names.GetString());
          tw::mapview::GetToolDialogs().ShowMessage(ShellText(25835), text);
          tw::mapview::ToolsUpdateMap(0);
          return 0;
        }
        stored.push_back(CString(p.name));
        tw::jobdata::GetSeams().survey->SetNextPointId(CString(p.name));
        tw::mapview::WriteStorePoint(p);
        if (arc) {
          PNT c = centre;
          fig = figures.AddPoint(&c, 2336, old->feature, fig, figures.ArcSweep(&pieceStart, &centre, &p, dir));
        }
        // The first AddPoint of the rebuild receives a null figure, and each result is handed to
        // the next call so that the nodes join one figure.
        fig = figures.AddPoint(&p, 2332, old->feature, fig, 0);
        // The next piece of an arc begins where this one ended, and its sweep is measured from
        // there.
        pieceStart = p;
      }
    }
    PNT own = n->pnt;
    int longArc = n->type == 2 ? 1 : 0;
    // The last piece of a divided arc turns the short or long way round as it itself does.
    if (n == following && arc && arcEnd) longArc = figures.ArcSweep(&pieceStart, &centre, &arcEnd->pnt, dir);
    fig = figures.AddPoint(&own, tw::mapview::LineCommandFor(n->type), old->feature, fig, longArc);
  }
  figures.DeleteFigure(old, 1);
  // The node went with the old figure, so the pointer is cleared before anything else can use it.
  m_pNode = nullptr;
  figures.DrawAll();
  if (CMainFrame* frame = tw::mapview::ToolsFrame()) frame->ActivatePartitionTool(0, nullptr);
  tw::mapview::ToolsUpdateMap(0);
  return 1;
}

void CLinePartitionToolbar::UpdateControls() {
  if (!GetSafeHwnd() || !m_bControlsReady) return;
  m_bUpdating = true;
  CString shown;
  m_editValue.GetWindowTextW(shown);
  // Writing the text only when it differs leaves the field alone during typing, as ReadValue has
  // already stored the same text. The flag around it keeps the field's change notice from being
  // read as input.
  if (shown != m_strValue) m_editValue.SetWindowText(m_strValue);
  m_btnStore.EnableWindow(m_bStoreEnabled ? TRUE : FALSE);
  m_bUpdating = false;
}

BOOL CLinePartitionToolbar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  if (id == kMode) {
    if (code == CBN_SELCHANGE && !m_bUpdating) {
      const int sel = m_comboMode.GetCurSel();
      SetMode(sel >= 0 ? static_cast<int>(m_comboMode.GetItemData(sel)) : -1);
    }
    return TRUE;
  }
  if (id == kValue) {
    if ((code == EN_CHANGE || code == EN_KILLFOCUS) && !m_bUpdating) {
      CString text;
      m_editValue.GetWindowTextW(text);
      SetValueText(text, code == EN_KILLFOCUS ? 1 : 0);
    }
    return TRUE;
  }
  if (id == kStore) {
    Store();
    return TRUE;
  }
  if (id == kBack) {
    Back();
    return TRUE;
  }
  return CXGToolbar::OnCommand(wParam, lParam);
}

void CLinePartitionToolbar::Layout() {
  if (!m_bSizeChanged || !GetInitialized() || !GetSafeHwnd() || !m_bControlsReady) return;
  CRect rc;
  GetClientRect(&rc);
  // At most 400 wide: labels take a quarter, the fields 45 percent and the buttons the rest. At
  // full width from 0, the fields start at 102 and the buttons at 283, 116 wide.
  const int right = rc.left + std::min<int>(rc.Width(), 400);
  const int w = right - rc.left;
  const int q = static_cast<int>(0.25 * w), c = static_cast<int>(0.45 * w);
  GetDlgItem(kLabel1)->MoveWindow(rc.left + 4, rc.top + 4, q - 3, 18);
  GetDlgItem(kLabel2)->MoveWindow(rc.left + 4, rc.top + 26, q - 3, 18);
  const int x1 = rc.left + q + 2, x2 = x1 + c + 1;
  const int h = std::max<int>(1, rc.Height() - 24);
  m_comboMode.MoveWindow(x1, rc.top + 1, c, 21);
  m_editValue.MoveWindow(x1, rc.top + 23, c, h);
  m_btnStore.MoveWindow(x2, rc.top + 1, std::max(0, right - x2 - 1), 21);
  m_btnBack.MoveWindow(x2, rc.top + 23, std::max(0, right - x2 - 1), h);
  m_bSizeChanged = 0;
}
