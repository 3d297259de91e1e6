/*
 * Drives the offset bar: it turns typed or tapped input into a station, an offset or whole offset
 * figures, shows them on the map and stores them on request. Activate takes the source figure, and
 * BuildAlignment turns its nodes into the working alignment that kinds 0 and 1 measure on. Input
 * handlers change the fields and end in UpdatePreview, which recomputes the results, redraws the
 * sketch and sets m_bResult. Store relies on that flag and on the results of the last preview, so
 * a change of state has to be previewed before it can be stored. m_bUpdating marks the bar's own
 * writes to its controls, so that OnCommand does not take them for user input.
 */
#include "app/mapview/OffsetToolbar.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/SvPnts.h"
#include "app/mapview/FigureTools.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/OffsetFigures.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/SurveyUtility.h"
#include "app/shell/XGDialog.h"

namespace {

// Names the map sketch that UpdatePreview clears and begins again, so both calls must use the same
// key.
constexpr const char* kSketch = "offset";
constexpr int kPickCode = 2382;
constexpr int kRoleEntered = 6;
// The frame must be in this UI mode for UpdatePreview to compute anything; in another mode
// m_bResult stays 0 and nothing can be stored.
constexpr int kMode = 12;

// Null when there is no application object, so the two helpers below each have a fallback.
CSurveyUtility* Units() {
  CLindquayApp* app = GetLindquayApp();
  return app ? &app->GetSurveyUtility() : nullptr;
}

// Without the application's units the value gets three decimals, so 12.3456 shows as 12.346.
CString FormatDistance(double value) {
  CSurveyUtility* u = Units();
  if (!u) {
    CString s;
    s.Format(L"%.3f", value);
    return s;
  }
  return u->FormatDistance(value);
}

double ParseDistance(const CString& text) {
  CSurveyUtility* u = Units();
  return u ? u->ParseDistance(text) : CSurveyUtility::ParseNumber(text);
}

// The map message for an offset figure that is not whole.
UINT FaultText(int fault) {
  // A fault of 0 falls to the default, and UpdatePreview turns that 0 into an empty map message,
  // which removes an earlier fault text.
  switch (fault) {
    case tw::mapview::kOffsetNoLength: return 32107;
    case tw::mapview::kOffsetPastCentre: return 32108;
    case tw::mapview::kOffsetCorner: return 32109;
    case tw::mapview::kOffsetTooShort: return 32110;
    default: return 0;
  }
}

}  // namespace

// The alignment exists from construction on, so BuildAlignment and UpdatePreview use it without a
// null check.
COffsetToolbar::COffsetToolbar() : m_pAlignment(std::make_unique<AlignmentLQ>(nullptr)) {
  crds_initPnt(&m_resA);
  crds_initPnt(&m_resB);
}

COffsetToolbar::~COffsetToolbar() { DeleteOffsetFigures(); }

// The bar owns both offset figures and gives them back through the figure tools that made them.
// The pointers are cleared afterwards, so a second call deletes nothing twice.
void COffsetToolbar::DeleteOffsetFigures() {
  tw::mapview::FigureTools& tools = tw::mapview::GetFigureTools();
  if (m_pLeft) tools.DeleteFigure(m_pLeft, 0);
  if (m_pRight) tools.DeleteFigure(m_pRight, 0);
  m_pLeft = m_pRight = nullptr;
}

void COffsetToolbar::Activate(figure_rec* figure, CgPointLQ* point) {
  // Runs once, on the first activation that finds the window and its fields in place;
  // m_bControlsReady keeps later activations from subclassing the controls again.
  if (!m_bControlsReady && GetSafeHwnd() && GetDlgItem(kOffset)) {
    SetDlgItemText(kStationLabel, ShellText(32101));
    SetDlgItemText(kOffsetLabel, ShellText(32102));
    m_btnPick.Initialize(this, kPickLine, 0, ShellText(32111), 0, 0, 16, 0, 32, 0);
    m_btnReverse.Initialize(this, kReverse, 0, ShellText(32112), 0, 0, 16, 0, 32, 0);
    // Without icons these two show their captions.
    m_btnPick.SetWindowText(ShellText(32111));
    m_btnReverse.SetWindowText(ShellText(32112));
    m_btnStore.Initialize(this, kStore, 559, ShellText(32113), 0, 0, 16, 0, 32, 0);
    m_btnStore.SetIcon(559, CSize(18, 18), 0, CSize(32, 32));
    m_btnClose.Initialize(this, kClose, 593, ShellText(32114), 0, 0, 16, 0, 32, 0);
    m_btnClose.SetIcon(593, CSize(18, 18), 0, CSize(32, 32));
    m_comboKind.SubclassDlgItem(kKind, this);
    m_editStart.SubclassDlgItem(kStart, this);
    m_editPoint.SubclassDlgItem(kPoint, this);
    m_editStation.SubclassDlgItem(kStation, this);
    m_editOffset.SubclassDlgItem(kOffset, this);
    m_bUpdating = true;
    m_comboKind.ResetContent();
    // Each entry carries its kind as item data, with texts 32103 to 32105 for kinds 0 to 2.
    // OnCommand reads the kind from that data, so it does not depend on the position in the list.
    for (int k = 0; k < 3; ++k) m_comboKind.SetItemData(m_comboKind.AddString(ShellText(32103 + k)), k);
    m_bUpdating = false;
    m_editPoint.Init(0x130, this);
    m_editStart.Init(0x104, this);
    m_editStation.Init(0x104, this);
    m_editOffset.Init(0x104, this);
    SetEscapeCmd(kClose);
    m_bControlsReady = 1;
  }
  SetInitialized(1);
  // Both pointers must be set before SetKind, which previews the source figure. The chosen point
  // is looked up again by m_strPoint in FormatAll, so the name has to be set along with the
  // pointer.
  m_pChosen = point;
  m_pSource = figure;
  if (!figure) {
    m_dOffset = m_dStation = m_dStart = 0.0;
    m_strPoint.Empty();
  }
  if (point) {
    m_strPoint = point->getName();
    SetKind(1);
  } else {
    // A figure opened without a point drops the point name left from the previous use; the kind
    // stays as it was.
    if (figure) m_strPoint.Empty();
    SetKind(m_nKind);
  }
  // SetKind has already previewed once, on the alignment as it stood before. The FormatAll below
  // has to come after this rebuild so that the results are measured on the new figure.
  BuildAlignment();
  m_bSizeChanged = 1;
  FormatAll();
  Layout();
}

void COffsetToolbar::BuildAlignment() {
  // Without a source the old alignment stays, which does no harm because UpdatePreview computes
  // nothing without a source either.
  if (!m_pSource) return;
  CoordGeomCollectionLQ& groups = m_pAlignment->coordGeoms();
  groups.DeleteAll();
  auto* group = new CoordGeomLQ(&groups);
  groups.AddTail(group);
  m_pAlignment->setStaStart(m_dStart);
  std::vector<FigureNode> nodes;
  // The node type goes along with the point so that arcs can be built as arcs and not as chords.
  for (const segment_pnt* n = m_pSource->first; n; n = n->next) nodes.push_back({n->pnt, n->type});
  group->AddFigureElements(nodes);
  // The length comes from the geometry, so it is set after the elements have been added.
  m_pAlignment->setLength(m_pAlignment->GeometryLength());
}

void COffsetToolbar::SetKind(int kind) {
  // Kind 1 leaves a signed offset, while kind 0 works with a distance and a side. An offset of
  // -2.5 becomes 2.5 on the left, which UpdatePreview turns back into -2.5, so the same point
  // results; 2.5 stays and selects the right. The test needs the old kind, so m_nKind changes
  // after it.
  if (kind == 0 && m_nKind == 1) {
    if (m_dOffset < 0.0) {
      m_dOffset = std::fabs(m_dOffset);
      m_nSide = 0;
    } else {
      m_nSide = 1;
    }
  }
  m_nKind = kind;
  UpdateSideButtons();
  if (m_bControlsReady) {
    m_bUpdating = true;
    m_comboKind.SetCurSel(-1);
    m_comboKind.SelectByData(static_cast<unsigned long>(kind), 1);
    m_bUpdating = false;
  }
  ShowByKind();
  m_bSizeChanged = 1;
  Layout();
  FormatAll();
  // Focus on the point field also makes OnCommand show the prompt and register the bar for map
  // picks.
  if (kind == 1 && m_bControlsReady && IsWindowVisible()) m_editPoint.SetFocus();
}

void COffsetToolbar::SetSide(int side) {
  m_nSide = side;
  UpdateSideButtons();
  UpdatePreview(0);
}

void COffsetToolbar::UpdateSideButtons() {
  // Both sides exist in kind 2 alone, so another kind falls back to the left. This comes before
  // the control check so that the state is right even without a window.
  if (m_nKind != 2 && m_nSide == 2) m_nSide = 0;
  if (!m_bControlsReady) return;
  CheckDlgButton(kLeft, m_nSide == 0 ? 1 : 0);
  CheckDlgButton(kRight, m_nSide == 1 ? 1 : 0);
  CheckDlgButton(kBoth, m_nSide == 2 ? 1 : 0);
}

void COffsetToolbar::ShowByKind() {
  if (!m_bControlsReady) return;
  auto show = [this](UINT id, bool on) {
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(on ? SW_SHOW : SW_HIDE);
  };
  const int k = m_nKind;
  // The start fields stay hidden in every kind; m_dStart still goes into the alignment.
  show(kStartLabel, false);
  show(kStart, false);
  show(kStationLabel, k == 0 || k == 1);
  show(kStation, k == 0 || k == 1);
  show(kOffsetLabel, k >= 0 && k <= 2);
  show(kOffset, k >= 0 && k <= 2);
  show(kPointLabel, k == 1);
  show(kPoint, k == 1);
  show(kLeft, k == 0 || k == 2);
  show(kRight, k == 0 || k == 2);
  show(kBoth, k == 2);
  // In kind 1 station and offset are results, so they cannot be typed; OnCommand ignores changes
  // to them in that kind as well.
  m_editStation.SetReadOnly(k == 1 ? 1 : 0);
  m_editOffset.SetReadOnly(k == 1 ? 1 : 0);
}

// Rewrites the texts from the stored numbers, so a typed text takes the standard format. A point
// name that finds no job point is emptied here, unlike in ApplyPointName, which keeps it for
// correction.
void COffsetToolbar::FormatAll() {
  m_strStart = FormatDistance(m_dStart);
  m_strStation = FormatDistance(m_dStation);
  m_strOffset = FormatDistance(m_dOffset);
  m_pChosen = tw::mapview::FindJobPoint(m_strPoint, 0);
  if (!m_pChosen) m_strPoint.Empty();
  UpdateControls();
  UpdateSideButtons();
  UpdatePreview(0);
}

void COffsetToolbar::UpdateControls() {
  if (!GetSafeHwnd() || !m_bControlsReady) return;
  m_bUpdating = true;
  // Text is written just where it differs, because setting it again would move the caret while the
  // user is typing.
  auto put = [](CEditEx& edit, const CString& text) {
    CString shown;
    edit.GetWindowTextW(shown);
    if (shown != text) edit.SetWindowText(text);
  };
  put(m_editStart, m_strStart);
  put(m_editStation, m_strStation);
  put(m_editOffset, m_strOffset);
  put(m_editPoint, m_strPoint);
  m_btnStore.EnableWindow(m_bResult ? TRUE : FALSE);
  m_btnReverse.EnableWindow(m_bResult ? TRUE : FALSE);
  m_bUpdating = false;
}

// Fetches the texts alone; m_dStation and m_dOffset keep their values until a text is parsed.
void COffsetToolbar::ReadControls() {
  if (!m_bControlsReady) return;
  m_editStation.GetWindowTextW(m_strStation);
  m_editOffset.GetWindowTextW(m_strOffset);
  m_editPoint.GetWindowTextW(m_strPoint);
  m_editStart.GetWindowTextW(m_strStart);
}

// While typing, the text is parsed and previewed but left as typed. On leaving, FormatAll rewrites
// it, so with the fallback format 12.5 becomes 12.500.
void COffsetToolbar::SetStationText(const CString& text, int leave) {
  m_strStation = text;
  m_dStation = ParseDistance(text);
  if (leave) FormatAll();
  else UpdatePreview(0);
}

void COffsetToolbar::SetOffsetText(const CString& text, int leave) {
  m_strOffset = text;
  m_dOffset = ParseDistance(text);
  if (leave) FormatAll();
  else UpdatePreview(0);
}

// With warn 0 the name is just set and the preview still shows the old point; the caller must then
// call ApplyPointName, as InputCallback does.
void COffsetToolbar::SetPointName(const CString& name, int warn) {
  m_strPoint = name;
  if (m_bControlsReady) {
    m_bUpdating = true;
    m_editPoint.SetWindowText(name);
    m_bUpdating = false;
  }
  if (warn) ApplyPointName(0);
}

void COffsetToolbar::ApplyPointName(int focus) {
  m_pChosen = tw::mapview::FindJobPoint(m_strPoint, 1);
  if (m_pChosen) {
    UpdatePreview(0);
  } else {
    UpdatePreview(0);
    // A name that finds no point stays in the field, fully selected, so that the next keystroke
    // replaces it.
    if (!m_strPoint.IsEmpty() && m_bControlsReady && IsWindowVisible()) {
      m_editPoint.SetFocus();
      m_editPoint.SetSel(0, -1);
    }
  }
  if (focus && m_bControlsReady && IsWindowVisible()) m_editPoint.SetFocus();
}

void COffsetToolbar::UpdatePreview(int clearOnly) {
  // The result is withdrawn first, so every path below that fails or is skipped leaves the bar
  // with nothing to store.
  m_bResult = 0;
  m_nFault = 0;
  NDCModel* model = tw::mapview::ToolsModel();
  if (model) model->ClearSketch(kSketch);
  CMainFrame* frame = tw::mapview::ToolsFrame();
  if (!clearOnly && frame && frame->GetUIMode() == kMode && m_pSource) {
    tw::mapview::FigureTools& tools = tw::mapview::GetFigureTools();
    // Without a map model the sketch is 0 and drawing is skipped, but the results are still
    // computed.
    const HC_KEY sketch = model ? model->BeginSketch(kSketch) : 0;
    if (model) tools.DrawFigure(m_pSource, static_cast<long>(model->OpenStyledSubsegment(sketch, 1, "----", 2)), 1);
    if (m_nKind == 0) {
      // Left is negative: 3 on the left gives -3, and a typed -3 on the left gives 3, a point on
      // the right.
      const double o = m_nSide == 0 ? -m_dOffset : m_dOffset;
      crds_initPnt(&m_resA);
      crds_initPnt(&m_resB);
      // m_resA is the offset point and m_resB its foot on the line; both must be found for a
      // result.
      if (m_pAlignment->getPntAtStationOffset(&m_resA, m_dStation, o, 0) &&
          m_pAlignment->getPntAtStationOffset(&m_resB, m_dStation, 0.0, 0)) {
        if (model) {
          model->InsertLineSegment(sketch, &m_resB, &m_resA, 1, "----", 1, 0);
          model->InsertSketchMarker(sketch, &m_resA, 5, "(*)", 4, 1, 3);
        }
        m_bResult = 1;
      }
    } else if (m_nKind == 1) {
      crds_initPnt(&m_resA);
      crds_initPnt(&m_resB);
      if (m_pChosen) {
        m_pChosen->getPnt(&m_resA);
        if (model) model->InsertSketchMarker(sketch, &m_resA, 5, "(*)", 4, 1, 1);
        double s = 0.0, o = 0.0;
        if (m_pAlignment->getStationOffset(&s, &o, &m_resA, 0) &&
            m_pAlignment->getPntAtStationOffset(&m_resB, s, 0.0, 0)) {
          // The computed values replace the bar's own station and offset, the offset with its
          // sign, which SetKind later splits into distance and side.
          m_dStation = s;
          m_dOffset = o;
          if (model) {
            model->InsertLineSegment(sketch, &m_resB, &m_resA, 1, "----", 1, 0);
            model->InsertSketchMarker(sketch, &m_resB, 5, "(*)", 4, 1, 3);
          }
          m_strStation = FormatDistance(s);
          m_strOffset = FormatDistance(o);
          m_bResult = 1;
        }
      }
    } else if (m_nKind == 2) {
      m_bResult = BuildOffsetFigures(static_cast<long>(sketch));
    }
  }
  if (m_nKind == 2 && !clearOnly) {
    const UINT text = FaultText(m_nFault);
    tw::mapview::ToolsSetMapMessage(text ? ShellText(text).GetString() : L"", 0);
  }
  tw::mapview::ToolsUpdateMap(0);
  // Comes last because the buttons follow m_bResult and kind 1 has just changed the texts.
  UpdateControls();
}

int COffsetToolbar::BuildOffsetFigures(long sketch) {
  // The old figures go first, since the loop overwrites their pointers.
  DeleteOffsetFigures();
  m_nFault = 0;
  int result = 1;
  const double sides[2] = {-m_dOffset, m_dOffset};
  figure_rec** out[2] = {&m_pLeft, &m_pRight};
  for (int i = 0; i < 2; ++i) {
    // The first entry is built for side 0 or 2 and the second for side 1 or 2; an offset of 5 on
    // both sides gives figures at -5 and 5.
    if (!((i == 0 && (m_nSide == 0 || m_nSide == 2)) || (i == 1 && (m_nSide == 1 || m_nSide == 2)))) continue;
    int fault = 0;
    *out[i] = tw::mapview::BuildOffsetFigure(m_pSource, sides[i], &fault);
    // One faulty side makes the whole result 0, and the first fault is the one reported. A figure
    // returned with a fault is still drawn below.
    if (fault) {
      result = 0;
      if (!m_nFault) m_nFault = fault;
    }
  }
  NDCModel* model = tw::mapview::ToolsModel();
  if (model && sketch && (m_pLeft || m_pRight)) {
    const long seg = static_cast<long>(model->OpenStyledSubsegment(sketch, 3, "----", 1));
    for (figure_rec* f : {m_pLeft, m_pRight})
      if (f) tw::mapview::GetFigureTools().DrawFigure(f, seg, 0);
  }
  return result && (m_pLeft || m_pRight) ? 1 : 0;
}

int COffsetToolbar::StoreOffsetFigures() {
  CSvPnts* access = tw::jobdata::CurrentPointAccess();
  if (!access || !m_bResult || !m_pSource) return 0;
  tw::mapview::FigureTools& tools = tw::mapview::GetFigureTools();
  // Closure is read from the source, because the vertices of an offset figure have lost their
  // names and could not show it.
  const bool closed = tw::mapview::FigureIsClosed(m_pSource) != 0;
  int stored = 0;
  for (figure_rec* offset : {m_pLeft, m_pRight}) {
    if (!offset) continue;
    figure_rec* fig = nullptr;
    PNT firstNew;
    crds_initPnt(&firstNew);
    for (segment_pnt* n = offset->first; n; n = n->next) {
      PNT p = n->pnt;
      // These types are vertices or through points and get new job points. Arc centres, types 1
      // and 2, go into the figure with the source centre's point.
      const bool vertex = n->type == 0 || n->type == 3 || n->type == 6;
      if (vertex) {
        // A closed square has five nodes: the first four store new points and the fifth reuses the
        // first, so four points are stored.
        if (!n->next && fig && closed) {
          p = firstNew;  // the figure closes on its first new point
        } else {
          crds_copyText(p.name, tw::mapview::NextPointName(), 33);
          p.owner = nullptr;
          if (access->StorePoint(&p, 0, 1, kRoleEntered, 0, 0, 0, 0, 1) != 1) {
            // The point store refused: the partial new figure goes, the points stored stay.
            if (fig) tools.DeleteFigure(fig, 1);
            CString text;
            // The count covers both sides: with four points stored for a finished left figure and
            // two for the right, it says 6, and the left figure stays.
            text.Format(ShellText(32116), p.name, stored);
            tw::mapview::GetToolDialogs().ShowMessage(ShellText(32115), text);
            tools.DrawAll();
            tw::mapview::ToolsUpdateMap(0);
            return stored;
          }
          ++stored;
          tw::jobdata::GetSeams().survey->SetNextPointId(CString(p.name));
          tw::mapview::WriteStorePoint(p);
          // Copied after StorePoint, which gets p by pointer, so the closing node repeats the
          // first point as it was stored.
          if (!fig) firstNew = p;
        }
      }
      // The source figure's feature: the measuring bar's current code is not the line's.
      fig = tools.AddPoint(&p, tw::mapview::LineCommandFor(n->type), m_pSource->feature, fig, n->type == 2 ? 1 : 0);
    }
  }
  tools.DrawAll();
  tw::mapview::ToolsUpdateMap(0);
  return stored;
}

int COffsetToolbar::Store() {
  if (!m_bResult) return 0;
  if (m_nKind == 2) return StoreOffsetFigures() > 0 ? 1 : 0;
  // Kind 0 stores the offset point, kind 1 the foot on the line. Name and owner are cleared so
  // that the dialog starts with a new point and not an existing one.
  PNT p = m_nKind == 0 ? m_resA : m_resB;
  p.owner = nullptr;
  p.name[0] = 0;
  if (!tw::mapview::GetToolDialogs().StorePoint(&p, 0)) return 0;
  // The raw file record is written after the dialog has stored the point; a cancelled or failed
  // store leaves no record.
  tw::mapview::WriteStorePoint(p);
  return 1;
}

void COffsetToolbar::Reverse() {
  EndPick();
  if (!m_pSource) return;
  // This turns the source figure itself, not a copy. The alignment was built in the old node
  // order, so it must be rebuilt before the preview measures stations and sides on it.
  tw::mapview::GetFigureTools().ReverseFigure(m_pSource, m_pSource->first);
  BuildAlignment();
  UpdatePreview(0);
}

void COffsetToolbar::EndPick() {
  if (GetInitialized()) tw::mapview::EndMapTool();
}

void COffsetToolbar::InputCallback(int code, void* data, long, unsigned) {
  if (code != kPickCode || !data) return;
  // The cast from void is valid just for a pointer passed as an Object; the dynamic cast then
  // turns away picks that are not points.
  auto* point = dynamic_cast<CgPointLQ*>(static_cast<Object*>(data));
  if (!point) return;
  SetPointName(point->getName(), 0);
  // Focus returns to the point field, so another point can be tapped at once.
  ApplyPointName(1);
}

BOOL COffsetToolbar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  CMainFrame* frame = tw::mapview::ToolsFrame();
  switch (id) {
    case kKind:
      if (code == CBN_SELCHANGE && !m_bUpdating) {
        const int sel = m_comboKind.GetCurSel();
        // No selection gives kind -1, for which ShowByKind hides the input fields and
        // UpdatePreview computes nothing.
        SetKind(sel >= 0 ? static_cast<int>(m_comboKind.GetItemData(sel)) : -1);
      } else if (code == CBN_SETFOCUS) {
        EndPick();
      }
      return TRUE;
    case kStation:
    case kOffset:
      // A change previews the text as it is typed; losing the focus also formats it.
      if ((code == EN_CHANGE || code == EN_KILLFOCUS) && !m_bUpdating && GetInitialized() && m_nKind != 1) {
        CString text;
        (id == kStation ? m_editStation : m_editOffset).GetWindowTextW(text);
        if (id == kStation) SetStationText(text, code == EN_KILLFOCUS);
        else SetOffsetText(text, code == EN_KILLFOCUS);
      }
      return TRUE;
    case kStart:
      if (code == EN_SETFOCUS) EndPick();
      return TRUE;
    case kPoint:
      if (!GetInitialized() || m_bUpdating) return TRUE;
      if (code == EN_SETFOCUS) {
        tw::mapview::ToolsSetMapMessage(ShellText(32106), 0);
        if (frame) frame->SetPickListener(2, this);
      } else if (code == EN_KILLFOCUS) {
        // The typed name must be read from the field before it is looked up.
        ReadControls();
        ApplyPointName(0);
      }
      return TRUE;
    case kLeft:
    case kRight:
    case kBoth:
      if (code == BN_CLICKED) SetSide(id == kLeft ? 0 : id == kRight ? 1 : 2);
      return TRUE;
    case kStore: Store(); return TRUE;
    case kReverse: Reverse(); return TRUE;
    case kPickLine:
      EndPick();
      if (frame) {
        frame->ActivateOffsetTool(0, nullptr, nullptr, 0);
        frame->ActivateSelectLineTool(1, this);
      }
      return TRUE;
    case kClose:
      EndPick();
      if (frame) frame->ActivateOffsetTool(0, nullptr, nullptr, 1);
      return TRUE;
    default: break;
  }
  // Ids handled above return TRUE even for notifications they ignore, so the base class sees just
  // the remaining commands.
  return CXGToolbar::OnCommand(wParam, lParam);
}

void COffsetToolbar::Layout() {
  // Works only after m_bSizeChanged has been set, and clears it at the end, so a caller that
  // changes what is shown must set it first.
  if (!m_bSizeChanged || !GetInitialized() || !GetSafeHwnd() || !m_bControlsReady) return;
  CRect rc;
  GetClientRect(&rc);
  const int left = rc.left, top = rc.top, bottom = rc.bottom;
  // The fields spread over at most 400 pixels, however wide the bar is.
  const int right = rc.Width() > 400 ? left + 400 : rc.right;
  auto move = [this](UINT id, int x, int y, int w, int h) {
    if (CWnd* c = GetDlgItem(id)) c->MoveWindow(x, y, std::max(0, w), std::max(0, h));
  };
  move(kKindLabel, left + 1, top + 4, 30, 18);
  m_comboKind.SetWindowPos(nullptr, left + 32, top + 1, 79, 21, SWP_NOZORDER);
  move(kPickLine, left + 1, top + 23, 110, 21);
  move(kReverse, left + 1, top + 45, 110, 21);
  // Rows are 22 pixels apart, and this last one reaches down to one pixel above the bottom edge.
  move(kStore, left + 1, top + 67, 55, bottom - top - 68);
  move(kClose, left + 57, top + 67, 54, bottom - top - 68);
  CRect screen;
  if (CWnd* parent = GetParent()) parent->GetClientRect(&screen);
  const bool landscape = screen.Width() > screen.Height();
  // Labels start at h and fields at m. With left 0 and right 400, landscape gives 142, 198 and a
  // width of 201; portrait gives 112, 168 and 231.
  const int h = left + (landscape ? 142 : 112), m = h + 56, w = right - m - 1;
  if (m_nKind == 0) {
    move(kStationLabel, h, top + 4, 55, 18);
    move(kOffsetLabel, h, top + 26, 55, 18);
    move(kStation, m, top + 1, w, 21);
    move(kOffset, m, top + 23, w, 21);
    move(kLeft, m, top + 45, w, 21);
    move(kRight, m, top + 67, w, bottom - top - 68);
  } else if (m_nKind == 1) {
    move(kPointLabel, h, top + 4, 55, 18);
    move(kStationLabel, h, top + 26, 55, 18);
    move(kOffsetLabel, h, top + 48, 55, bottom - top - 49);
    move(kPoint, m, top + 1, w, 21);
    move(kStation, m, top + 23, w, 21);
    move(kOffset, m, top + 45, w, 21);
  } else if (m_nKind == 2) {
    move(kOffsetLabel, h, top + 4, 55, 18);
    move(kOffset, m, top + 1, w, 21);
    move(kLeft, m, top + 23, w, 21);
    move(kRight, m, top + 45, w, 21);
    move(kBoth, m, top + 67, w, 21);
  }
  m_bSizeChanged = 0;
}
