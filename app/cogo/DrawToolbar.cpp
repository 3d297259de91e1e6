/*
 * Runs the drawing bar over the map, which builds line work step by step from a start point: a
 * line, an arc, or a join of existing job points. Field changes become numbers, UpdatePreview
 * passes them to ComputeStep and sketches the result, and a valid preview leaves the end and
 * centre in members that the store handlers commit. A commit stores the points, extends the
 * figure, records an undo entry and writes raw records, after which the step's end becomes the
 * next start. Each point field has a typed text and a resolved name, which RefreshFields keeps in
 * agreement. Activate has to run first, because the point checks, the picks and the layout wait
 * for the initialized flag.
 */
#include "app/cogo/DrawToolbar.h"

#include <algorithm>
#include <cmath>

#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/SvPnts.h"
#include "app/mapview/FigureTools.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/NDCModel.h"
#include "app/rawdata/Figures.h"
#include "app/rawdata/TDSRaw.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/SurveyUtility.h"
#include "app/shell/XGDialog.h"
#include "tools/calc/Crds.h"
#include "tools/calc/SurveyState.h"
#include "tools/model/Curve.h"

namespace {

// The preview is drawn and cleared under this one name, so clearing it leaves other sketches on
// the map alone.
constexpr const char* kSketch = "drawtoolbar";
constexpr int kPickCode = 2382;
// Stands for "no value" in directions and laser readings. It is compared exactly, so it must be
// tested before any arithmetic or normalizing changes it.
constexpr double kNull = -99999999.0;
// The number comes from Windows at run time, so it cannot be a case label; WindowProc compares it
// with an if.
const UINT WM_T2_MESSAGE = RegisterWindowMessage(L"T2_Message");

CogoMapRecords g_defaultRecords;
CogoMapRecords* g_records = nullptr;

using tw::cogo::FormatDistance;
using tw::cogo::JobUnits;
using tw::cogo::ParseDistance;

// A missing direction shows as an empty field, and ReadField turns an empty direction field back
// into kNull, so the state survives the round trip.
CString FormatAngle(double v) {
  if (v == kNull) return CString();
  if (CSurveyUtility* u = JobUnits()) return u->FormatAngle(v);
  CString s;
  s.Format(L"%.4f", v);
  return s;
}

double ParseAngle(const CString& text) {
  CSurveyUtility* u = JobUnits();
  return u ? u->ParseAngle(text) : CSurveyUtility::ParseNumber(text);
}

// Without the job's units the angle is brought into 0 up to 360 by hand. fmod keeps the sign, so
// -30 stays -30 and becomes 330 by the added turn, while 395 becomes 35.
double Normalize(double a) {
  if (CSurveyUtility* u = JobUnits()) return u->NormalizeAngle(a, 0);
  a = std::fmod(a, 360.0);
  return a < 0.0 ? a + 360.0 : a;
}

CSvPnts* Points() { return tw::jobdata::CurrentPointAccess(); }

CgPointLQ* FindPoint(const CString& name) {
  CSvPnts* p = Points();
  return p && !name.IsEmpty() ? p->FindPoint(name) : nullptr;
}

// The job point of the name; a non-empty name that is no job point is reported when asked.
CgPointLQ* ResolveName(const CString& name, int warn) {
  CgPointLQ* p = FindPoint(name);
  if (!p && warn && !name.IsEmpty()) tw::mapview::GetToolDialogs().ShowMessage(ShellText(25072), ShellText(25073));
  return p;
}

int IsLandscape() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->IsLandscape() : 0;
}

// A map pick request with the bar's Object part as the listener.
void RequestPick(Object* listener) {
  if (CMainFrame* frame = tw::mapview::ToolsFrame()) frame->SetPickListener(2, listener);
}

// Whether the figure has fewer nodes than count, without walking a long figure to its end.
bool FewerNodesThan(const figure_rec* figure, int count) {
  int n = 0;
  for (const segment_pnt* p = figure ? figure->first : nullptr; p && n < count; p = p->next) ++n;
  return n < count;
}

}  // namespace

namespace tw::cogo {

CSurveyUtility* JobUnits() {
  CLindquayApp* app = GetLindquayApp();
  return app ? &app->GetSurveyUtility() : nullptr;
}

CString FormatDistance(double v) {
  if (CSurveyUtility* u = JobUnits()) return u->FormatDistance(v);
  CString s;
  s.Format(L"%.3f", v);
  return s;
}

double ParseDistance(const CString& text) {
  CSurveyUtility* u = JobUnits();
  return u ? u->ParseDistance(text) : CSurveyUtility::ParseNumber(text);
}

}  // namespace tw::cogo

// --- raw records and the laser meter --------------------------------------------------------------

void CogoMapRecords::WriteBearingObservation(const PNT& start, const PNT& end, double direction, double distance) {
  // Without a raw file the record is dropped silently; the job's points and figures do not depend
  // on it.
  CLindquayApp* app = GetLindquayApp();
  CTDSRaw* raw = app ? app->GetRawFile() : nullptr;
  if (!raw) return;
  const TSObservation obs{direction, 90.0, distance, 0.0};
  raw->WriteBearingObservation(&start, &end, obs);
}

void CogoMapRecords::WriteStorePoint(const PNT& point) { tw::mapview::WriteStorePoint(point); }

void CogoMapRecords::WriteDeletePoint(const CString& name) {
  CLindquayApp* app = GetLindquayApp();
  if (CTDSRaw* raw = app ? app->GetRawFile() : nullptr) raw->WriteDeletePoint(name);
}

void CogoMapRecords::WriteNote(const CString& text) {
  CLindquayApp* app = GetLindquayApp();
  if (CTDSRaw* raw = app ? app->GetRawFile() : nullptr) raw->WriteNote(text);
}

// The caller of SetCogoMapRecords keeps ownership, and the object must outlive its use here.
// Passing null brings the default records back.
CogoMapRecords& GetCogoMapRecords() { return g_records ? *g_records : g_defaultRecords; }
void SetCogoMapRecords(CogoMapRecords* records) { g_records = records; }

// --- figure helpers ----------------------------------------------------------------------------------

segment_pnt* DrawFigureLastNode(figure_rec* figure) {
  // Answers null for a null figure and for one without nodes, so callers have to test the result.
  segment_pnt* n = figure ? figure->first : nullptr;
  while (n && n->next) n = n->next;
  return n;
}

int DrawFigureCountNodes(const figure_rec* figure) { return CFigures::CountNodes(figure); }

// A direction needs at least two nodes. The null mark is tested before normalizing, because it
// would otherwise turn into an ordinary angle: -99999999 leaves -279 after whole turns, which
// would come out as 81 degrees.
double DrawFigureEndDirection(figure_rec* figure) {
  segment_pnt* last = DrawFigureLastNode(figure);
  if (!last || !last->prev) return kNull;
  const double d = CFigures::DirectionAtNode(last);
  return std::isfinite(d) && d != kNull ? Normalize(d) : kNull;
}

// --- the bar -----------------------------------------------------------------------------------------

CDrawToolbar::CDrawToolbar() = default;

CDrawToolbar::~CDrawToolbar() { ClearUndo(); }

// Does its work once, and only when the window and its controls exist. Until then m_bControlsReady
// stays 0, and the methods that touch controls check that flag, so the bar's state can be set
// without a window.
void CDrawToolbar::SetUpControls() {
  if (m_bControlsReady || !GetSafeHwnd() || !GetDlgItem(kStart)) return;
  m_btnLeft.Initialize(this, kTurnLeft, 2903, ShellText(62100), 0, 0, 13, 0, 32, 0);
  m_btnLeft.SetIcon(2903, CSize(25, 15));
  m_btnRight.Initialize(this, kTurnRight, 2904, ShellText(62101), 0, 0, 13, 0, 32, 0);
  m_btnRight.SetIcon(2904, CSize(25, 15));
  m_btnCcw.Initialize(this, kCcw, 2903, ShellText(62102), 1, 0, 13, 0, 32, 0);
  m_btnCcw.SetIcon(2903, CSize(25, 15));
  m_btnCw.Initialize(this, kCw, 2904, ShellText(62103), 1, 0, 13, 0, 32, 0);
  m_btnCw.SetIcon(2904, CSize(25, 15));
  m_btnStore.Initialize(this, kStore, 0, ShellText(62104), 0, 0, 13, 0, 32, 0);
  m_btnStore.SetWindowText(ShellText(62104));
  m_btnStoreDialog.Initialize(this, kStoreDialog, 0, ShellText(62105), 0, 0, 13, 0, 32, 0);
  m_btnStoreDialog.SetWindowText(ShellText(62105));
  m_btnUndo.Initialize(this, kUndo, 0, ShellText(62106), 0, 0, 13, 0, 32, 0);
  m_btnUndo.SetWindowText(ShellText(62106));
  m_btnClose.Initialize(this, kClose, 593, ShellText(62107), 0, 0, 13, 0, 32, 0);
  m_btnClose.SetIcon(593, CSize(18, 18));
  m_comboMode.SubclassDlgItem(kMode, this);
  m_comboStep.SubclassDlgItem(kAngleStep, this);
  m_comboArcKind.SubclassDlgItem(kArcKind, this);
  m_comboConnect.SubclassDlgItem(kConnect, this);
  m_editStart.SubclassDlgItem(kStart, this);
  m_editDistance.SubclassDlgItem(kDistance, this);
  m_editDirection.SubclassDlgItem(kDirection, this);
  m_editArcDirection.SubclassDlgItem(kArcDirection, this);
  m_editArcValue.SubclassDlgItem(kArcValue, this);
  m_editRadius.SubclassDlgItem(kRadius, this);
  m_editSecond.SubclassDlgItem(kSecond, this);
  m_editThird.SubclassDlgItem(kThird, this);
  // Filling and selecting in the combos can send notifications. OnCommand passes them to the base
  // class while this flag is set, so the set-up does not run the handlers on half-filled lists.
  m_bUpdating = 1;
  m_comboMode.ResetContent();
  // The mode is kept as item data, and the handlers read that and not the list position. Strings
  // 32001 to 32005 go with modes 0 to 4.
  for (int m = 0; m < 5; ++m) m_comboMode.SetItemData(m_comboMode.AddString(ShellText(32001 + m)), m);
  m_comboStep.ResetContent();
  for (int s : {90, 45, 30}) {
    CString t;
    t.Format(L"%d\x00B0", s);
    m_comboStep.SetItemData(m_comboStep.AddString(t), s);
  }
  m_comboArcKind.ResetContent();
  // Each pair is a string number and an arc kind. The list shows kind 2 before kind 1, so a list
  // position must not be taken for a kind.
  const int kinds[3][2] = {{32006, 0}, {32007, 2}, {32008, 1}};
  for (const auto& k : kinds) m_comboArcKind.SetItemData(m_comboArcKind.AddString(ShellText(k[0])), k[1]);
  m_comboConnect.ResetContent();
  for (int k = 0; k < 5; ++k) m_comboConnect.SetItemData(m_comboConnect.AddString(ShellText(32009 + k)), k);
  m_comboMode.SelectByData(m_nMode, 1);
  // The item data are whole degrees, so the step is cut to a whole number for the search: 45.0
  // finds the 45 entry.
  m_comboStep.SelectByData(static_cast<unsigned long>(m_dAngleStep), 1);
  m_comboArcKind.SelectByData(m_nArcKind, 1);
  m_comboConnect.SelectByData(m_nConnectKind, 1);
  m_bUpdating = 0;
  m_editStart.Init(0x130, this);
  m_editDistance.Init(0x104, this);
  m_editDirection.Init(0x102, this);
  m_editArcDirection.Init(0x102, this);
  // The arc value is an angle for kind 0 and a length for the others, so the field's mode follows
  // the kind. SetArcKind makes the same choice when the kind changes.
  m_editArcValue.Init(m_nArcKind == 0 ? 0x100 : 0x104, this);
  m_editRadius.Init(0x104, this);
  m_editSecond.Init(0x130, this);
  m_editThird.Init(0x130, this);
  SetDlgItemText(kStartLabel, ShellText(62110));
  SetDlgItemText(kModeLabel, ShellText(62111));
  SetDlgItemText(kDistLabel, ShellText(62112));
  SetDlgItemText(kDirLabel, ShellText(62113));
  SetDlgItemText(kArcDirLabel, ShellText(62113));
  SetDlgItemText(kRadiusLabel, ShellText(62114));
  SetDlgItemText(kConnectLabel, ShellText(62115));
  SetDlgItemText(kSecondLabel, ShellText(62116));
  SetFocusCmd(&m_btnStore, kStore);
  SetEscapeCmd(kClose);
  m_bControlsReady = 1;
}

// A start point takes precedence over a figure, and with neither the bar goes on from the start
// name it last had. Passing a figure makes the next step extend it from its last node.
int CDrawToolbar::Activate(CgPoint* start, figure_rec* figure) {
  tw::mapview::ToolsSetMapMessage(L"", 0);
  m_bLaser = GetCogoMapRecords().SetLaserReceiver(1);
  // Only the serial number is wanted, so both values go into one throwaway variable. Remembering
  // it keeps a reading taken before the bar opened from being used as a new one by OnT2Message.
  double d = 0.0;
  GetCogoMapRecords().LaserReading(&d, &d, &m_nLaserSerial);
  if (!GetInitialized()) {
    SetUpControls();
    // The flag is set before the setters run, since EndPick and Layout do nothing without it.
    SetInitialized(1);
    SetMode(m_nMode);
    SetArcKind(m_nArcKind);
    SetConnectKind(m_nConnectKind);
  }
  // With no figure set, the next stored step starts a new one.
  m_pFigure = nullptr;
  CgPointLQ* point = FindPoint(m_strStartName);
  if (start) {
    if (CgPointLQ* p = FindPoint(start->getName())) {
      point = p;
      m_strStart = p->getName();
    }
  } else if (figure) {
    m_pFigure = figure;
    if (segment_pnt* last = DrawFigureLastNode(figure))
      if (CgPointLQ* p = FindPoint(last->pnt.name)) {
        point = p;
        m_strStart = p->getName();
      }
    // An end without a direction gives no step until a direction is typed.
    m_dDirection = DrawFigureEndDirection(figure);
  }
  tw::mapview::GetFigureTools().HighlightFigure(nullptr);
  // The text and the name have to agree before RefreshFields runs, or it clears both. An undo list
  // from an earlier opening is dropped, so only steps made since this activation can be undone.
  if (point) m_strStartName = point->getName();
  ClearUndo();
  RefreshFields();
  m_bSizeChanged = 1;
  Layout();
  if (!m_bControlsReady || !IsWindowVisible()) return 1;
  if (!point) FocusField(kStart);
  else if (m_nMode == 4 && (start || figure)) FocusAfterJoin();
  return 1;
}

void CDrawToolbar::FocusField(UINT id) {
  if (!m_bControlsReady) return;
  if (CWnd* w = GetDlgItem(id)) {
    w->SetFocus();
    if (auto* e = dynamic_cast<CEdit*>(w)) e->SetSel(0, -1);
  }
}

// Kinds 0 and 4 need the second point only. Kinds 1 to 3 start at the third field, because
// CheckThirdPoint then moves on to the second, and checking the second completes the join.
void CDrawToolbar::FocusAfterJoin() { FocusField(m_nConnectKind == 0 || m_nConnectKind == 4 ? kSecond : kThird); }

// --- the step ------------------------------------------------------------------------------------------

int CDrawToolbar::ComputeStep(CgPoint* start, CgPointLQ* end, double* endDirection, CgPointLQ* centre) {
  // Answers 1 when a step could be computed and 0 when a value is missing or out of range. The
  // negated comparisons such as !(x > 0.0) also turn away NaN, which x <= 0.0 would let through.
  if (!start || !end || m_dDirection == kNull || !std::isfinite(m_dDirection)) return 0;
  // Modes 0 and 2 compute the same line, and 1 and 3 the same arc; the difference appears in
  // AddFigureStep, where 2 and 3 add nothing to a figure. Mode 4 has no step to compute.
  if (m_nMode == 0 || m_nMode == 2) {
    auto* s = dynamic_cast<CgPointLQ*>(start);
    if (!s || !(m_dDistance > 0.0)) return 0;
    s->PointAtBearingDistance(m_dDistance, m_dDirection, end);
    if (endDirection) *endDirection = m_dDirection;
    return 1;
  }
  if (m_nMode != 1 && m_nMode != 3) return 0;
  if (!(m_dRadius > 0.0) || !(m_dArcValue > 0.0)) return 0;
  CurveLQ curve(nullptr);
  curve.Init();
  // The radius and the start direction are fixed for every kind; the third element is the delta
  // angle, the arc length or the chord. The method number must match the element that was set, so
  // change the two together.
  if (m_nArcKind == 0) {
    curve.setDelta(m_dArcValue);
    curve.SetCalcMethod(3097);
  } else if (m_nArcKind == 1) {
    curve.setLength(m_dArcValue);
    curve.SetCalcMethod(2105);
  } else {
    curve.setChord(m_dArcValue);
    curve.SetCalcMethod(2137);
  }
  curve.getStart()->setNorthing(start->getNorthing());
  curve.getStart()->setEasting(start->getEasting());
  curve.getStart()->setElevation(start->getElevation());
  curve.setDirStart(m_dDirection);
  curve.setRadius(m_dRadius);
  // The bar counts 0 as clockwise, as the checked button in RefreshFields shows, while the curve
  // takes 1 and 2.
  curve.setRot(m_nRotation == 0 ? 1 : 2);
  if (curve.CalcCurv() != 1) return 0;
  // The end point carries the start point's attributes, as a line step's does.
  if (auto* s = dynamic_cast<CgPointLQ*>(start)) end->CopyFrom(s);
  if (endDirection) *endDirection = Normalize(curve.getDirEnd());
  // These follow the copy, so that the curve's end replaces any position brought over from the
  // start. The elevation is the start's, so an arc step is level.
  end->setNorthing(curve.getEnd()->getNorthing());
  end->setEasting(curve.getEnd()->getEasting());
  end->setElevation(start->getElevation());
  if (centre) {
    centre->setNorthing(curve.getCenter()->getNorthing());
    centre->setEasting(curve.getCenter()->getEasting());
    centre->setElevation(start->getElevation());
  }
  return 1;
}

// The old sketch is removed first in every case, and a new one is drawn only while the frame is in
// this bar's mode and a start point is known. The valid flag is dropped at the top and set again
// only by a computed step, and StepRecords refuses to store without it.
void CDrawToolbar::UpdatePreview(int clearOnly) {
  m_bPreviewValid = 0;
  NDCModel* model = tw::mapview::ToolsModel();
  if (model) model->ClearSketch(kSketch);
  CMainFrame* frame = tw::mapview::ToolsFrame();
  if (!clearOnly && frame && frame->GetUIMode() == kUIMode && !m_strStartName.IsEmpty()) {
    const HC_KEY key = model ? model->BeginSketch(kSketch) : 0;
    CgPointLQ* start = FindPoint(m_strStartName);
    CgPointLQ* second = FindPoint(m_strSecondName);
    if (start && model) model->InsertSketchMarkerCgPoint(key, start, 1, "(*)", 4, 0, 2);
    if (start && (m_nMode == 0 || m_nMode == 2)) {
      // The result goes into members, which the store handlers use as they stand. The flag is set
      // even without a model to draw in, as storing depends on the computation and not on the
      // sketch.
      if (ComputeStep(start, &m_end, &m_dEndDirection, nullptr) == 1) {
        if (model) model->InsertLineSegmentCgPoints(key, start, &m_end, 1, "----", 1, 1);
        m_bPreviewValid = 1;
      }
    } else if (start && (m_nMode == 1 || m_nMode == 3)) {
      if (ComputeStep(start, &m_end, &m_dEndDirection, &m_centre) == 1) {
        if (model) {
          model->InsertArcArrowCgPoints(key, start, &m_end, &m_centre, m_nRotation, 1, "----", 1, 1);
          model->InsertLineSegmentCgPoints(key, &m_centre, start, 5, "----", 1, 0);
          model->InsertLineSegmentCgPoints(key, &m_centre, &m_end, 5, "----", 1, 0);
        }
        m_bPreviewValid = 1;
      }
    } else if (start && second && m_nMode == 4 && model) {
      // A join is shown as a straight line for all its kinds and does not set the valid flag, so
      // the store handlers do nothing in mode 4.
      model->InsertLineSegmentCgPoints(key, start, second, 1, "----", 1, 0);
    }
  }
  tw::mapview::ToolsUpdateMap(0);
  UpdateButtons();
}

// Setting an edit's text sends EN_CHANGE, as typing does. The flag keeps OnCommand from reading
// the fields back one by one while the others still hold old text.
void CDrawToolbar::WriteFields() {
  if (!m_bControlsReady) return;
  m_bUpdating = 1;
  SetDlgItemText(kDirection, m_strDirection);
  SetDlgItemText(kDistance, m_strDistance);
  m_comboStep.SetWindowText(m_strAngleStep);
  SetDlgItemText(kStart, m_strStart);
  SetDlgItemText(kRadius, m_strRadius);
  SetDlgItemText(kArcValue, m_strArcValue);
  SetDlgItemText(kArcDirection, m_strArcDirection);
  SetDlgItemText(kThird, m_strThird);
  SetDlgItemText(kSecond, m_strSecond);
  m_bUpdating = 0;
}

// Rebuilds every text from the numbers, so whatever was typed appears in the job's format. The arc
// value is an angle for kind 0 and a distance otherwise.
void CDrawToolbar::RefreshFields() {
  m_strDistance = FormatDistance(m_dDistance);
  m_strDirection = m_strArcDirection = FormatAngle(m_dDirection);
  m_strAngleStep = FormatAngle(m_dAngleStep);
  m_strRadius = FormatDistance(m_dRadius);
  m_strArcValue = m_nArcKind == 0 ? FormatAngle(m_dArcValue) : FormatDistance(m_dArcValue);
  if (m_bControlsReady) {
    m_btnCw.SetCheck(m_nRotation == 0 ? 1 : 0);
    m_btnCcw.SetCheck(m_nRotation == 1 ? 1 : 0);
  }
  struct Field {
    CString* text;
    CString* name;
  } fields[3] = {{&m_strStart, &m_strStartName}, {&m_strSecond, &m_strSecondName}, {&m_strThird, &m_strThirdName}};
  // A pair stays only when the text equals the name of the point found; otherwise both are
  // emptied. With the name 12 and the text already changed to 15, point 12 is found, does not
  // match, and the field is cleared. An empty name is filled in when the text itself names a job
  // point.
  for (Field& f : fields) {
    CgPointLQ* p = FindPoint(*f.name);
    if (!p) p = FindPoint(*f.text);
    if (p && !f.text->IsEmpty() && p->getName() == *f.text) {
      *f.name = p->getName();
    } else {
      f.text->Empty();
      f.name->Empty();
    }
  }
  WriteFields();
  UpdatePreview(0);
}

void CDrawToolbar::UpdateButtons() {
  if (!m_bControlsReady) return;
  CWnd* focus = GetFocus();
  m_btnStore.EnableWindow(m_nMode != 4);
  m_btnStoreDialog.EnableWindow(m_nMode != 4);
  m_btnUndo.EnableWindow(!m_undo.empty());
  // When enabling or disabling a button moved the focus, it goes back to where it was, so that the
  // user can go on typing.
  if (focus && focus != GetFocus() && focus->GetSafeHwnd()) focus->SetFocus();
}

// --- the state the handlers set -------------------------------------------------------------------------

void CDrawToolbar::SetMode(int mode) {
  // A pick still waiting belongs to the old mode's field and is ended first. The mode is then held
  // to 0 to 4, so 7 becomes 4.
  EndPick();
  m_nMode = std::clamp(mode, 0, 4);
  if (m_bControlsReady) {
    m_bUpdating = 1;
    m_comboMode.SelectByData(m_nMode, 1);
    m_bUpdating = 0;
  }
  ShowByMode();
  // Outside landscape this replaces the label text that SetUpControls wrote.
  if (m_bControlsReady && !IsLandscape()) SetDlgItemText(kConnectLabel, ShellText(32025));
  UpdatePreview(0);
  m_bSizeChanged = 1;
  Layout();
  if (m_nMode == 4 && !m_strStartName.IsEmpty() && m_bControlsReady && IsWindowVisible()) FocusAfterJoin();
}

// The three groups share the same places on the bar, as Layout shows, so exactly one may be
// visible at a time.
void CDrawToolbar::ShowByMode() {
  if (!m_bControlsReady) return;
  static const UINT line[] = {kDistLabel, kDistance, kDirLabel, kDirection, kTurnLeft, kTurnRight, kAngleStep};
  static const UINT arc[] = {kArcDirLabel, kArcDirection, kArcKind, kArcValue, kRadiusLabel, kRadius, kCcw, kCw};
  static const UINT join[] = {kConnectLabel, kConnect, kSecondLabel, kSecond, kThirdLabel, kThird};
  auto show = [this](const UINT* ids, size_t n, bool on) {
    for (size_t i = 0; i < n; ++i)
      if (CWnd* w = GetDlgItem(ids[i])) w->ShowWindow(on ? SW_SHOW : SW_HIDE);
  };
  show(line, std::size(line), m_nMode == 0 || m_nMode == 2);
  show(arc, std::size(arc), m_nMode == 1 || m_nMode == 3);
  show(join, std::size(join), m_nMode == 4);
}

void CDrawToolbar::SetArcKind(int kind) {
  EndPick();
  m_nArcKind = kind == 1 || kind == 2 ? kind : 0;
  // The old number would mean something else under the new kind. An angle starts at 90; a length
  // or a chord starts at 0, which ComputeStep refuses, so there is no preview until a value is
  // typed.
  m_dArcValue = m_nArcKind == 0 ? 90.0 : 0.0;
  if (m_bControlsReady) {
    m_editArcValue.SetMode(m_nArcKind == 0 ? 0x100 : 0x104);
    m_bUpdating = 1;
    m_comboArcKind.SelectByData(m_nArcKind, 1);
    m_bUpdating = 0;
  }
  RefreshFields();
}

// Kinds 1 to 3 take a third point, and its field is disabled for 0 and 4. Both point names are
// cleared along with their texts, so that no join is made with points chosen for another kind.
void CDrawToolbar::SetConnectKind(int kind) {
  EndPick();
  m_nConnectKind = std::clamp(kind, 0, 4);
  if (m_bControlsReady) {
    const bool third = m_nConnectKind >= 1 && m_nConnectKind <= 3;
    const UINT label = m_nConnectKind == 3 ? 32017 : third ? (IsLandscape() ? 32016 : 32024) : static_cast<UINT>(32015);
    SetDlgItemText(kThirdLabel, ShellText(label));
    if (CWnd* w = GetDlgItem(kThird)) w->EnableWindow(third);
    m_bUpdating = 1;
    m_comboConnect.SelectByData(m_nConnectKind, 1);
    m_bUpdating = 0;
  }
  m_strSecondName.Empty();
  m_strThirdName.Empty();
  m_strSecond.Empty();
  m_strThird.Empty();
  RefreshFields();
  if (m_bControlsReady && IsWindowVisible() && m_nMode == 4) FocusAfterJoin();
}

void CDrawToolbar::SetRotation(int rotation) {
  EndPick();
  m_nRotation = rotation == 1 ? 1 : 0;
  RefreshFields();
}

// Turning needs a direction to start from, so nothing happens without one. Turning right adds the
// step: 350 with a step of 45 gives 395, which is normalized to 35.
void CDrawToolbar::TurnByStep(int right) {
  EndPick();
  if (m_dDirection == kNull) return;
  m_dDirection = Normalize(right ? m_dDirection + m_dAngleStep : m_dDirection - m_dAngleStep);
  RefreshFields();
}

void CDrawToolbar::SetStartName(const CString& name) {
  m_strStart = name;
  // The text goes into the control first, because CheckStartPoint reads the control again and
  // would otherwise check the old entry. The second and third names work the same way.
  WriteFields();
  CheckStartPoint();
}

void CDrawToolbar::SetSecondName(const CString& name) {
  m_strSecond = name;
  WriteFields();
  CheckSecondPoint();
}

void CDrawToolbar::SetThirdName(const CString& name) {
  m_strThird = name;
  WriteFields();
  CheckThirdPoint();
}

// --- fields and point checks -------------------------------------------------------------------------

void CDrawToolbar::ReadField(UINT id, int leaving) {
  // Runs on each keystroke with leaving 0 and on loss of focus with leaving 1. While typing only
  // the preview follows; the texts are rewritten on leaving, since reformatting in between would
  // disturb the entry.
  if (!m_bControlsReady) return;
  CString text;
  if (auto* e = dynamic_cast<CEditEx*>(GetDlgItem(id))) e->GetWindowTextW(text);
  switch (id) {
    case kDistance:
      m_strDistance = text;
      // On leaving, a value held by the field itself is preferred to parsing its text again.
      m_dDistance = leaving && m_editDistance.HasValue() ? m_editDistance.GetValue() : ParseDistance(text);
      break;
    case kDirection:
    case kArcDirection: {
      CEditEx& e = id == kDirection ? m_editDirection : m_editArcDirection;
      (id == kDirection ? m_strDirection : m_strArcDirection) = text;
      // An empty field means no direction and not zero, so the step disappears from the preview.
      // Line and arc share the one direction number, whichever field it was typed in.
      m_dDirection = leaving && e.HasValue() ? e.GetValue() : text.IsEmpty() ? kNull : ParseAngle(text);
      break;
    }
    case kRadius:
      m_strRadius = text;
      m_dRadius = ParseDistance(text);
      break;
    case kArcValue:
      m_strArcValue = text;
      m_dArcValue = m_nArcKind == 0 ? ParseAngle(text) : ParseDistance(text);
      break;
    default: break;
  }
  if (leaving) RefreshFields();
  else UpdatePreview(0);
}

// An unknown name leaves the resolved start in place and sends the user back to the field.
void CDrawToolbar::CheckStartPoint() {
  if (!GetInitialized()) return;
  CgPointLQ* old = FindPoint(m_strStartName);
  const CString before = m_strStartName;
  if (m_bControlsReady) m_editStart.GetWindowTextW(m_strStart);
  CgPointLQ* now = FindPoint(m_strStart);
  if (now) {
    m_strStartName = now->getName();
    UpdatePreview(0);
    // The focus moves on only when the name really changed, so leaving an unchanged start field in
    // join mode does not pull the user to the join fields.
    if (m_nMode == 4 && m_strStart != before && m_bControlsReady && IsWindowVisible()) FocusAfterJoin();
  } else if (!m_strStart.IsEmpty()) {
    FocusField(kStart);
  }
  // Another start point breaks the link to the current figure, and the next step begins a new one.
  // An unresolved entry counts as a change too.
  if (old != now) m_pFigure = nullptr;
}

void CDrawToolbar::CheckSecondPoint() {
  if (!GetInitialized()) return;
  if (m_bControlsReady) m_editSecond.GetWindowTextW(m_strSecond);
  // A good second point tries the join at once. ConnectPoints answers 0 when the third point is
  // still missing, and the focus then goes to that field.
  if (CgPointLQ* p = ResolveName(m_strSecond, 1)) {
    m_strSecondName = p->getName();
    if (ConnectPoints() == 0 && m_nConnectKind >= 1 && m_nConnectKind <= 3) FocusField(kThird);
  } else {
    m_strSecondName.Empty();
    if (!m_strSecond.IsEmpty()) FocusField(kSecond);
  }
}

void CDrawToolbar::CheckThirdPoint() {
  if (!GetInitialized()) return;
  if (m_bControlsReady) m_editThird.GetWindowTextW(m_strThird);
  // A good third point does not join by itself; it moves the focus to the second field, whose
  // check does.
  if (CgPointLQ* p = ResolveName(m_strThird, 1)) {
    m_strThirdName = p->getName();
    FocusField(kSecond);
  } else {
    m_strThirdName.Empty();
    if (!m_strThird.IsEmpty()) FocusField(kThird);
  }
}

// --- picks -----------------------------------------------------------------------------------------------

void CDrawToolbar::StartPick(int target, UINT message) {
  // The target tells InputCallback which field the picked point is for: 1 start, 2 second, 3
  // third. Message 0 puts up an empty prompt.
  if (!GetInitialized()) return;
  m_nPickTarget = target;
  tw::mapview::ToolsSetMapMessage(message ? ShellText(message).GetString() : L"", 0);
  RequestPick(this);
}

void CDrawToolbar::EndPick() {
  if (GetInitialized()) tw::mapview::EndMapTool();
}

void CDrawToolbar::InputCallback(int code, void* data, long, unsigned) {
  if (code != kPickCode || !data) return;
  // The listener's data must have been passed as an Object pointer, since the void pointer is cast
  // back to exactly that before the type check.
  auto* point = dynamic_cast<CgPointLQ*>(static_cast<Object*>(data));
  if (!point) return;
  const CString name = point->getName();
  // The name and target are copied before EndPick, and the name is set after it, because setting
  // it may move the focus and so begin the next pick.
  const int target = m_nPickTarget;
  EndPick();
  if (target == 1) SetStartName(name);
  else if (target == 2) SetSecondName(name);
  else if (target == 3) SetThirdName(name);
}

// --- storing ---------------------------------------------------------------------------------------------

int CDrawToolbar::OfferExistingPoint(PNT* record, UINT question) {
  // Looks for a job point within the tolerance of the new position and asks whether to take it. On
  // yes the record is overwritten with that point's data and the answer is 1; with no such point
  // or a no it is 0, and the record is untouched.
  CgPointsLQ* points = tw::jobdata::theJobPoints();
  if (!points || !record) return 0;
  CSurveyUtility* u = JobUnits();
  const double tolerance = u ? u->ConvertLength(0.001, 1, 0) : 0.001;
  CgPointLQ* found = points->FindByCoordinates(tolerance, record->N, record->E, record->Z, 0);
  if (!found) return 0;
  if (!tw::mapview::GetToolDialogs().AskYesNo(ShellText(32026), ShellText(question))) return 0;
  found->getPnt(record);
  return 1;
}

int CDrawToolbar::StoreStepPoint(PNT* record, UINT question, int* stored) {
  *stored = 0;
  // Taking an existing point counts as success but leaves stored at 0, so that undo will not
  // delete a point this step did not make.
  if (OfferExistingPoint(record, question)) return 1;
  CSvPnts* access = Points();
  if (!access) return 0;
  // The copy is limited to 33 characters for the record's name.
  crds_copyText(record->name, tw::mapview::NextPointName(), 33);
  record->owner = nullptr;
  if (access->StorePoint(record, 0, 1, crds_roleEntered(), crds_dtmNull(), 0, 0, 0, 1) != 1) return 0;
  // The survey side hears of the name only after the store succeeded, so a failed attempt does not
  // change the next point name.
  tw::jobdata::GetSeams().survey->SetNextPointId(CString(record->name));
  *stored = 1;
  return 1;
}

void CDrawToolbar::DeleteStepPoint(const CString& name) {
  CSvPnts* access = Points();
  CgPointLQ* p = FindPoint(name);
  if (!access || !p) return;
  // The raw record is written while the point is still in the job, and only when there is a point
  // to delete.
  GetCogoMapRecords().WriteDeletePoint(name);
  access->DeletePoint(p);
}

segment_pnt* CDrawToolbar::AddFigureStep(const PNT* start, const PNT* end, const PNT* middle, int rotation,
                                         int spline) {
  // Modes 2 and 3 store points without line work. They also end the current figure, so a later
  // line or arc does not connect across them.
  if (m_nMode == 2 || m_nMode == 3) {
    m_pFigure = nullptr;
    return nullptr;
  }
  tw::mapview::FigureTools& tools = tw::mapview::GetFigureTools();
  CLindquayApp* app = GetLindquayApp();
  FEATURE_CONTROL* feature = app ? app->GetCurrentFeature() : nullptr;
  // AddPoint gets writable records, so it works on copies and the caller's stay as they are.
  PNT s = *start, e = *end;
  if (!m_pFigure) m_pFigure = tools.AddPoint(&s, 2332, feature, nullptr, 0);
  if (!m_pFigure) return nullptr;
  // Taken after a new figure got its start node and before the middle and end are added, so it is
  // the node the step leaves from. The undo record keeps this one.
  segment_pnt* node = tools.GetLastNode(m_pFigure);
  if (middle) {
    PNT m = *middle;
    // A rotation of -1 marks a middle point without a turning direction, which needs no sweep. For
    // 0 and 1 the sweep is worked out from the three points, and its result goes in with the
    // middle node.
    if (rotation == -1) {
      tools.AddPoint(&m, 2334, feature, m_pFigure, 0);
    } else {
      const int longArc = tools.ArcSweep(start, middle, end, rotation);
      tools.AddPoint(&m, 2336, feature, m_pFigure, longArc);
    }
  }
  // The figure model draws each node's segment as it is added; the rest of the job's line work
  // keeps its drawing.
  tools.AddPoint(&e, spline == 1 ? 2333 : 2332, feature, m_pFigure, 0);
  return node;
}

void CDrawToolbar::PushUndo(const DrawUndo& record) {
  m_undo.push_back(record);
  UpdateButtons();
}

void CDrawToolbar::ClearUndo() {
  m_undo.clear();
  UpdateButtons();
}

void CDrawToolbar::MoveStart(const PNT& end) {
  // The text and the name are set together so that RefreshFields keeps them. After an arc the
  // direction becomes that at its end, so the next step leaves along the tangent.
  if (CgPointLQ* p = ResolveName(CString(end.name), 0)) m_strStart = m_strStartName = p->getName();
  if (m_dEndDirection != kNull) m_dDirection = m_dEndDirection;
  RefreshFields();
}

void CDrawToolbar::AfterCommit(const PNT& start, const PNT& end, const PNT* centre, int endStored, int centreStored) {
  const bool arc = m_nMode == 1 || m_nMode == 3;
  DrawUndo u;
  // The direction is saved as it was before the step, because MoveStart replaces it afterwards.
  // The two stored flags tell OnUndo which points it may delete.
  u.mode = m_nMode;
  u.direction = m_dDirection;
  u.start = start.name;
  u.end = end.name;
  u.centre = arc && centre ? CString(centre->name) : CString();
  u.endStored = endStored;
  u.centreStored = centreStored;
  u.node = AddFigureStep(&start, &end, arc ? centre : nullptr, m_nRotation, 0);
  PushUndo(u);
  CogoMapRecords& records = GetCogoMapRecords();
  // A centre the step stored gets its own record, so that the raw file rebuilds it.
  if (arc && centreStored && centre) records.WriteStorePoint(*centre);
  // The observation is worked out from the two positions and not from the typed values. For an arc
  // it is therefore the chord: its direction and length, not the start direction and the arc
  // length.
  CgPointLQ a, b;
  a.setNorthing(start.N), a.setEasting(start.E);
  b.setNorthing(end.N), b.setEasting(end.E);
  records.WriteBearingObservation(start, end, a.Direction(&b), a.Distance(&b, 0));
}

// Fills the three records from the last preview and answers 0 when there is none, so what is
// stored is what the sketch showed. The centre record has meaning only in the arc modes.
int CDrawToolbar::StepRecords(PNT* start, PNT* end, PNT* centre) {
  EndPick();
  CgPointLQ* startPoint = m_bPreviewValid ? FindPoint(m_strStartName) : nullptr;
  if (!startPoint) return 0;
  for (PNT* p : {start, end, centre}) crds_initPnt(p);
  startPoint->getPnt(start);
  m_end.getPnt(end);
  m_centre.getPnt(centre);
  end->owner = centre->owner = nullptr;
  return 1;
}

void CDrawToolbar::OnStore() {
  PNT start, end, centre;
  if (!StepRecords(&start, &end, &centre)) return;
  const bool arc = m_nMode == 1 || m_nMode == 3;
  int centreStored = 0, endStored = 0, ok = 1;
  // The centre is stored before the end, so that it exists when the figure and the raw records
  // refer to it. If it fails, the end is not tried at all.
  if (arc) ok = StoreStepPoint(&centre, 32027, &centreStored);
  if (ok) ok = StoreStepPoint(&end, 32028, &endStored);
  if (ok) {
    AfterCommit(start, end, &centre, endStored, centreStored);
  } else if (centreStored) {
    // All or nothing: the centre of a step whose end point failed goes again.
    if (CSvPnts* access = Points())
      if (CgPointLQ* c = FindPoint(centre.name)) access->DeletePoint(c);
  }
  MoveStart(end);
}

void CDrawToolbar::OnStoreWithDialog() {
  PNT start, end, centre;
  if (!StepRecords(&start, &end, &centre)) return;
  const bool arc = m_nMode == 1 || m_nMode == 3;
  // The names are emptied so that the dialog starts without one.
  end.name[0] = centre.name[0] = 0;
  end.owner = centre.owner = nullptr;
  tw::mapview::ToolDialogs& dialogs = tw::mapview::GetToolDialogs();
  CSvPnts* access = Points();
  if (!access) return;
  // The dialog may offer the job point found at the new position instead: a point counts as
  // stored by this step only when the job has one point more afterwards.
  int centreStored = 0;
  if (arc) {
    const int before = access->PointCount();
    if (dialogs.StorePoint(&centre, 0x1064) != 1) return;
    centreStored = access->PointCount() > before ? 1 : 0;
  }
  // The dialog works on the record directly, so each new attempt starts from a fresh copy of the
  // computed end.
  const PNT endBefore = end;
  int endStored = 0;
  for (;;) {
    end = endBefore;
    const int before = access->PointCount();
    if (dialogs.StorePoint(&end, 0x1064) == 1) {
      endStored = access->PointCount() > before ? 1 : 0;
      break;
    }
    // A line gives up when the dialog is refused, since nothing has been stored yet. An arc
    // already has its centre, so the end is asked for again until it is stored.
    if (!arc) return;
  }
  AfterCommit(start, end, &centre, endStored, centreStored);
  MoveStart(end);
}

int CDrawToolbar::ConnectPoints() {
  // Answers 1 when the join was made and 0 when a point is still missing. It can therefore be
  // called after any field is filled, and an incomplete join changes nothing but the preview.
  const bool third = m_nConnectKind >= 1 && m_nConnectKind <= 3;
  if (m_strStartName.IsEmpty() || m_strSecondName.IsEmpty() || (third && m_strThirdName.IsEmpty())) {
    UpdatePreview(0);
    return 0;
  }
  CgPointLQ* s = FindPoint(m_strStartName);
  CgPointLQ* e = FindPoint(m_strSecondName);
  CgPointLQ* m = third ? FindPoint(m_strThirdName) : nullptr;
  if (!s || !e || (third && !m)) {
    UpdatePreview(0);
    return 0;
  }
  PNT start, end, middle;
  s->getPnt(&start);
  e->getPnt(&end);
  if (m) m->getPnt(&middle);
  // Indexed by the kind: 1 gives rotation 0, 2 gives 1, and 3 gives -1, a middle point without a
  // turning direction. Kinds 0 and 4 pass no middle point, so their entries are not used.
  static const int rotation[5] = {0, 0, 1, -1, 0};
  DrawUndo u;
  // A join stores no points, and OnUndo leaves the points alone for mode 4.
  u.mode = 4;
  u.direction = m_dDirection;
  u.start = m_strStartName;
  u.node = AddFigureStep(&start, &end, m ? &middle : nullptr, rotation[m_nConnectKind], m_nConnectKind == 4 ? 1 : 0);
  PushUndo(u);
  // The joined point becomes the next start and the other fields are emptied, so a chain is drawn
  // by naming one further point at a time.
  m_strStartName = m_strStart = m_strSecondName;
  m_strSecondName.Empty();
  m_strThirdName.Empty();
  m_strSecond.Empty();
  m_strThird.Empty();
  RefreshFields();
  if (m_bControlsReady && IsWindowVisible()) {
    FocusAfterJoin();
    StartPick(2, 32018);
  }
  UpdatePreview(0);
  return 1;
}

void CDrawToolbar::OnUndo() {
  EndPick();
  if (m_undo.empty()) return;
  DrawUndo u = m_undo.back();
  m_undo.pop_back();
  if (u.node) {
    // The owner is read before the node is deleted. With fewer than four nodes the link to the
    // figure is dropped, so the next step starts a new figure; a figure of three nodes falls under
    // this, one of four does not.
    if (FewerNodesThan(u.node->owner, 4)) m_pFigure = nullptr;
    // Deleting the node redraws its own figure and refreshes the map; the other figures keep
    // their drawing.
    tw::mapview::GetFigureTools().DeleteNode(u.node);
  }
  if (u.mode != 4) {
    // Only the points this step stored go; a job point the step took stays.
    if (u.endStored) DeleteStepPoint(u.end);
    if ((u.mode == 1 || u.mode == 3) && u.centreStored) DeleteStepPoint(u.centre);
  }
  // The start and direction return to their values before the step, so the preview shows the
  // undone step's starting position again.
  m_strStart = m_strStartName = u.start;
  m_dDirection = u.direction;
  RefreshFields();
}

void CDrawToolbar::OnClose() {
  EndPick();
  ClearUndo();
  // The receiver is switched off only if Activate got it switched on. Without a frame to leave the
  // mode through, the sketch is cleared directly.
  if (m_bLaser) GetCogoMapRecords().SetLaserReceiver(0);
  m_bLaser = 0;
  if (CMainFrame* frame = tw::mapview::ToolsFrame()) frame->ActivateDrawTool(0, nullptr, nullptr);
  else UpdatePreview(1);
}

LRESULT CDrawToolbar::OnT2Message(WPARAM wParam, LPARAM) {
  double distance = kNull, direction = kNull;
  unsigned long serial = 0;
  if (!GetCogoMapRecords().LaserReading(&distance, &direction, &serial)) return 0;
  // A reading left in the queue after the tool closed, or one already used, stores nothing.
  CMainFrame* frame = tw::mapview::ToolsFrame();
  // Both tests come before the serial is kept, so a reading that arrives while another tool is
  // active is neither used nor marked as used.
  const bool active = frame && frame->GetUIMode() == kUIMode;
  if (!active || serial == m_nLaserSerial) return 0;
  m_nLaserSerial = serial;
  if (wParam == 0 && distance != kNull) {
    // The refresh must come before the store: it recomputes the preview with the new distance, and
    // OnStore commits that preview. A measured distance thus stores a step at once, while a
    // direction only updates the fields.
    m_dDistance = distance;
    RefreshFields();
    OnStore();
  } else if (wParam == 1 && direction != kNull) {
    m_dDirection = direction;
    RefreshFields();
  } else {
    RefreshFields();
  }
  return 0;
}

// --- messages --------------------------------------------------------------------------------------------

LRESULT CDrawToolbar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_T2_MESSAGE) return OnT2Message(wParam, lParam);
  return CXGToolbar::WindowProc(message, wParam, lParam);
}

BOOL CDrawToolbar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  // Changes the bar makes to its own controls skip the handlers below.
  if (m_bUpdating) return CXGToolbar::OnCommand(wParam, lParam);
  auto comboData = [](CComboEx& c) {
    const int sel = c.GetCurSel();
    // A combo without a selection counts as value 0.
    return sel >= 0 ? static_cast<int>(c.GetItemData(sel)) : 0;
  };
  switch (id) {
    case kDistance:
    case kDirection:
    case kArcDirection:
    case kRadius:
    case kArcValue:
      if (code == EN_CHANGE) ReadField(id, 0);
      else if (code == EN_KILLFOCUS && GetInitialized()) ReadField(id, 1);
      else if (code == EN_SETFOCUS) EndPick();
      return TRUE;
    case kAngleStep:
      if (code == CBN_SELCHANGE) {
        EndPick();
        m_dAngleStep = comboData(m_comboStep);
      } else if (code == CBN_KILLFOCUS) {
        CString text;
        m_comboStep.GetWindowText(text);
        // A step may be typed as well as chosen. Zero, negative or unreadable entries that parse
        // to no more than 0 are ignored, and the refresh puts the old step back into the field.
        const double v = ParseAngle(text);
        if (v > 0.0) m_dAngleStep = v;
        RefreshFields();
      } else if (code == CBN_SETFOCUS) {
        EndPick();
      }
      return TRUE;
    case kTurnLeft:
    case kTurnRight:
      if (code == BN_CLICKED) TurnByStep(id == kTurnRight);
      return TRUE;
    case kCcw:
    case kCw:
      if (code == BN_CLICKED) SetRotation(id == kCcw ? 1 : 0);
      return TRUE;
    case kMode:
      if (code == CBN_SELCHANGE) SetMode(comboData(m_comboMode));
      else if (code == CBN_SETFOCUS) EndPick();
      return TRUE;
    case kArcKind:
      if (code == CBN_SELCHANGE) SetArcKind(comboData(m_comboArcKind));
      else if (code == CBN_SETFOCUS) EndPick();
      return TRUE;
    case kConnect:
      if (code == CBN_SELCHANGE) SetConnectKind(comboData(m_comboConnect));
      else if (code == CBN_SETFOCUS) EndPick();
      return TRUE;
    case kStart:
      if (code == EN_SETFOCUS) StartPick(1, 32014);
      else if (code == EN_KILLFOCUS) CheckStartPoint();
      return TRUE;
    case kSecond:
      if (code == EN_SETFOCUS) StartPick(2, 32018);
      else if (code == EN_KILLFOCUS) CheckSecondPoint();
      return TRUE;
    case kThird:
      if (code == EN_SETFOCUS)
        StartPick(3, m_nConnectKind == 1 || m_nConnectKind == 2 ? 32019 : m_nConnectKind == 3 ? 32020 : 0);
      else if (code == EN_KILLFOCUS) CheckThirdPoint();
      return TRUE;
    case kStore: OnStore(); return TRUE;
    case kStoreDialog: OnStoreWithDialog(); return TRUE;
    case kUndo: OnUndo(); return TRUE;
    case kClose: OnClose(); return TRUE;
    default: break;
  }
  return CXGToolbar::OnCommand(wParam, lParam);
}

void CDrawToolbar::Layout() {
  // Runs only after a change was flagged and once the controls exist. The setters raise the flag
  // before calling, and it is lowered at the end.
  if (!m_bSizeChanged || !GetInitialized() || !m_bControlsReady || !GetSafeHwnd()) return;
  CRect rc;
  GetClientRect(&rc);
  const int left = rc.left, T = rc.top, B = rc.bottom;
  const int R = rc.Width() > 400 ? left + 400 : rc.right;
  // Labels get 0.8 and fields 1.2 of a quarter of the width, capped at 400. At that width, from
  // left 0, q is 98, L 78 and F 117, so the columns start at 1, 80, 198 and 277. The last field
  // takes what rounding leaves, here 122.
  const int q = (R - left - 5) / 4;
  const int L = static_cast<int>(0.8 * q), F = static_cast<int>(1.2 * q);
  const int x1 = left + 1, x2 = left + L + 2, x3 = x2 + F + 1, x4 = x3 + L + 1;
  auto move = [this](UINT id, int x, int y, int w, int h) {
    CWnd* c = GetDlgItem(id);
    if (!c) return;
    // Sizes are held at 0 or more, because the subtractions can go negative on a very small bar.
    if (auto* combo = dynamic_cast<CComboEx*>(c)) combo->MoveWindow(x, y, std::max(0, w), std::max(0, h));
    else c->MoveWindow(x, y, std::max(0, w), std::max(0, h));
  };
  move(kStartLabel, x1, T + 4, L, 18);
  move(kStart, x2, T + 1, F, 21);
  move(kModeLabel, x1, T + 26, L, 18);
  move(kMode, x2, T + 23, F, 21);
  // The controls in one list lie on top of each other, and ShowByMode decides which is seen. A
  // control added for one mode can therefore share a place with another mode's.
  for (UINT id : {kDistLabel, kArcDirLabel, kConnectLabel}) move(id, x3, T + 4, L, 18);
  for (UINT id : {kDistance, kArcDirection, kConnect}) move(id, x4, T + 1, R - x4 - 1, 21);
  for (UINT id : {kDirLabel, kThirdLabel}) move(id, x3, T + 26, L, 18);
  move(kArcKind, x3, T + 23, L, 21);
  for (UINT id : {kDirection, kArcValue, kThird}) move(id, x4, T + 23, R - x4 - 1, 21);
  for (UINT id : {kRadiusLabel, kSecondLabel}) move(id, x3, T + 48, L, 18);
  for (UINT id : {kRadius, kSecond}) move(id, x4, T + 45, R - x4 - 1, 21);
  // The last column is split in two with a gap of one. With x4 at 277 and R at 400, J is 60; the
  // right button takes the odd unit and is 61 wide.
  const int J = (R - x4 - 3) / 2;
  move(kCcw, x4, T + 67, J, B - T - 68);
  move(kCw, x4 + J + 1, T + 67, R - x4 - J - 2, B - T - 68);
  move(kTurnLeft, x4, T + 45, J, B - T - 68);
  move(kTurnRight, x4 + J + 1, T + 45, R - x4 - J - 2, B - T - 68);
  move(kAngleStep, x4, B - 22, R - x4 - 1, 21);
  // Four buttons share the space under the first two rows in a two by two grid. With a height of
  // 89, S is 21, and the lower row runs from 67 to 88.
  const int U = (x3 - left - 2) / 2, S = (B - T - 47) / 2;
  move(kStore, x1, T + 45, U, S);
  move(kStoreDialog, left + U + 2, T + 45, x3 - left - U - 3, S);
  move(kUndo, x1, T + 46 + S, U, S);
  move(kClose, left + U + 2, T + 46 + S, x3 - left - U - 3, S);
  m_bSizeChanged = 0;
}
