/*
 * Runs the tool bar that computes a new point from one or two known points and two values by one
 * of five methods. Picks, typed names and values and a change of method all end in Refresh, which
 * clears the old drawing, computes through m_calc, builds the report, rewrites the fields and
 * draws the preview. m_calc holds the actual input and results, while m_strText carries their text
 * to the edit fields. Where two solutions exist, Store has one chosen before the point is saved
 * and logged. The report and the preview are free functions that work from the calculation alone,
 * without the bar.
 */
#include "app/cogo/TravIntersect.h"

#include <algorithm>
#include <cmath>

#include "app/jobdata/CgPointLQ.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/TextDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/Prompt.h"
#include "app/shell/SurveyUtility.h"
#include "tools/base/LoadStr.h"
#include "tools/calc/DCalc.h"

namespace {

// Marks a value as not given. It is compared exactly, so it must not go through a unit or azimuth
// conversion first.
constexpr double kNull = -99999999.0;
constexpr int kPickCode = 2382;
// ModelSketch puts the candidates into this marker set and Refresh clears it; both must use the
// same number.
constexpr int kCandidateSet = 8;
// The order is shared with m_edit and m_strText: indexes 0 and 1 are the points, 2 and 3 the
// values. Value field 1 is therefore index 2, and value field 2 index 3.
constexpr UINT kFields[4] = {CTravIntersect::kPoint1, CTravIntersect::kPoint2, CTravIntersect::kValue1,
                             CTravIntersect::kValue2};
// Caption i belongs to field i and takes its text from m_strText[4 + i].
constexpr UINT kCaptions[4] = {CTravIntersect::kPoint1Caption, CTravIntersect::kPoint2Caption,
                               CTravIntersect::kValue1Caption, CTravIntersect::kValue2Caption};

// The method list: text, method, captions of point 1, point 2 (0 hides the field), value 1
// and value 2.
struct MethodRow {
  UINT text;
  int method;
  UINT point1, point2, value1, value2;
};
// The rows appear in the method list in this order but are found by their method number, so they
// can be moved; only the first one has a further role, as the fallback of RowOf.
constexpr MethodRow kMethods[5] = {
    {26055, CTravIntersectCalc::kTraverse, 26063, 0, 26061, 26062},
    {26056, CTravIntersectCalc::kAzimuthDistance, 26059, 26060, 26061, 26062},
    {26057, CTravIntersectCalc::kAzimuthAzimuth, 26059, 26060, 26061, 26061},
    {26058, CTravIntersectCalc::kDistanceDistance, 26059, 26060, 26062, 26062},
    {26162, CTravIntersectCalc::kAngleDistance, 26063, 26164, 62200, 26062},
};

// An unknown method gets the first row, so callers can use the result without a check.
const MethodRow& RowOf(int method) {
  for (const MethodRow& r : kMethods)
    if (r.method == method) return r;
  return kMethods[0];
}

// The static fallback keeps the returned reference valid when there is no app object.
CSurveyUtility& Units() {
  static CSurveyUtility fallback;
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetSurveyUtility() : fallback;
}

// NaN and infinity count as not given too, so a failed calculation is not drawn or shown as a
// number.
bool Defined(double v) { return v != kNull && std::isfinite(v); }

// --- the report ----------------------------------------------------------------------------------

class Report {
 public:
  explicit Report(CSurveyUtility& u) : m_u(u) {}
  void Text(UINT id) { m_text += CLoadStr(id); }
  void Text(UINT id, const CString& a) {
    CString s;
    s.Format(CLoadStr(id).GetString(), a.GetString());
    m_text += s;
  }
  CString Name(const PNT& p) const { return CString(p.name); }
  // A typed azimuth is already in the user's own reference and is only formatted.
  CString Typed(double azimuth) const { return m_u.FormatAngle(azimuth, 1); }
  // An azimuth taken from coordinates is converted before it is shown. ToNorth uses the same call
  // for the opposite direction, so the code relies on the conversion undoing itself, as a half
  // turn does: 30 becomes 210 and 210 becomes 30.
  CString Azimuth(const PNT& a, const PNT& b) const { return m_u.FormatAngle(m_u.ToDisplayAzimuth(azm(&a, &b)), 1); }
  CString Distance(double d) const { return m_u.FormatDistance(d); }
  CString Distance(const PNT& a, const PNT& b) const { return m_u.FormatDistance(dist(&a, &b)); }
  // The point is loaded into the survey utility, which then supplies label and value for each of
  // the three axes; coordinates it held before are replaced. The text needs two string places,
  // label first.
  void Coordinates(const PNT& p, UINT textId) {
    m_u.SetCoordinatesFromPnt(&p);
    for (int axis = 0; axis < 3; ++axis) {
      CString s;
      s.Format(CLoadStr(textId).GetString(), m_u.GetCoordinateLabel(axis, 1, 1, 10).GetString(),
               m_u.FormatCoordinate(axis, 0, 0, -1).GetString());
      m_text += s;
    }
  }
  const CString& Get() const { return m_text; }

 private:
  CSurveyUtility& m_u;
  CString m_text;
};

// One candidate of methods 5 and 6.
void Candidate(Report& r, const CTravIntersectCalc& c, const PNT& s) {
  // What was typed is printed as typed and the rest is measured to the candidate. Here the
  // direction from point 1 and the distance from point 2 are given; in the other branch both
  // distances are given and both directions are measured.
  if (c.method == CTravIntersectCalc::kAzimuthDistance) {
    r.Text(26106, r.Name(c.point1));
    r.Text(26107, r.Typed(c.firstDirection));
    r.Text(26108, r.Distance(c.point1, s));
    r.Text(26109, r.Name(c.point2));
    r.Text(26107, r.Azimuth(c.point2, s));
    r.Text(26108, r.Distance(c.secondDistance));
  } else {
    r.Text(26135, r.Name(c.point1));
    r.Text(26107, r.Azimuth(c.point1, s));
    r.Text(26108, r.Distance(c.firstDistance));
    r.Text(26135, r.Name(c.point2));
    r.Text(26107, r.Azimuth(c.point2, s));
    r.Text(26108, r.Distance(c.secondDistance));
  }
  r.Text(26112);
  r.Coordinates(s, 62201);
}

}  // namespace

// With forLog set the text gets a heading and names the result point; without it the text is meant
// for the report window. An unknown method gives an empty string, which the bar takes as no
// report.
CString trav_buildReport(const CTravIntersectCalc& c, int forLog, CSurveyUtility& units) {
  Report r(units);
  const PNT& res = c.result;
  switch (c.method) {
    case CTravIntersectCalc::kTraverse:
      if (forLog) r.Text(26079);
      r.Text(26080, r.Name(c.point1));
      r.Text(26081, r.Typed(c.firstDirection));
      r.Text(26082, r.Distance(c.secondDistance));
      break;
    case CTravIntersectCalc::kAzimuthAzimuth:
      if (forLog) r.Text(26087);
      r.Text(26080, r.Name(c.point1));
      r.Text(26081, r.Typed(c.firstDirection));
      r.Text(26082, r.Distance(c.point1, res));
      r.Text(26080, r.Name(c.point2));
      r.Text(26081, r.Typed(c.secondDirection));
      r.Text(26082, r.Distance(c.point2, res));
      break;
    case CTravIntersectCalc::kAngleDistance:
      if (forLog) r.Text(26166);
      r.Text(26080, r.Name(c.point1));
      r.Text(26168, r.Name(c.point2));
      // Formatted with 0 where azimuths use 1, since this is an angle turned from point 2 and not
      // an azimuth; ValuesToTexts makes the same distinction.
      r.Text(26169, units.FormatAngle(c.firstDirection, 0));
      r.Text(26082, r.Distance(c.secondDistance));
      break;
    case CTravIntersectCalc::kAzimuthDistance:
    case CTravIntersectCalc::kDistanceDistance:
      // On screen both candidates are listed, each with its own coordinates, so the function
      // returns before the common closing part. The log is written after the choice and goes on
      // with c.result alone.
      if (!forLog) {
        r.Text(26105);
        Candidate(r, c, c.solution1);
        r.Text(26116);
        Candidate(r, c, c.solution2);
        return r.Get();
      }
      if (c.method == CTravIntersectCalc::kAzimuthDistance) {
        r.Text(26098);
        r.Text(26099, r.Name(c.point1));
        r.Text(26081, r.Typed(c.firstDirection));
        r.Text(26082, r.Distance(c.point1, res));
        r.Text(26102, r.Name(c.point2));
        r.Text(26081, r.Azimuth(c.point2, res));
        r.Text(26082, r.Distance(c.secondDistance));
      } else {
        r.Text(26127);
        r.Text(26080, r.Name(c.point1));
        r.Text(26081, r.Azimuth(c.point1, res));
        r.Text(26082, r.Distance(c.firstDistance));
        r.Text(26080, r.Name(c.point2));
        r.Text(26081, r.Azimuth(c.point2, res));
        r.Text(26082, r.Distance(c.secondDistance));
      }
      break;
    default: return CString();
  }
  if (forLog) {
    r.Text(26156, r.Name(res));
    r.Coordinates(res, 15106);
  } else {
    r.Text(26083);
    r.Coordinates(res, 15106);
  }
  return r.Get();
}

// --- the preview ---------------------------------------------------------------------------------

namespace {

bool XY(const PNT& p) { return crds_xyDefined(&p) != 0; }

// One construction line from the point: a ray along the azimuth (north azimuth), or without one
// a circle of the length about the point.
void DrawLeg(const CTravIntersectCalc& c, const PNT& from, double azimuth, double length, CTravSketch& sketch) {
  // Without coordinates, or with neither azimuth nor length, nothing is drawn, so half-filled
  // input gives a partial preview.
  if (!XY(from)) return;
  if (!Defined(azimuth)) {
    if (!Defined(length)) return;
    // The circle is made of two half arcs between its west and east ends, one in each direction. A
    // length of 50 about E 1000 gives the ends E 950 and E 1050.
    PNT west = from, east = from;
    west.E -= length;
    east.E += length;
    sketch.HalfArc(west, east, from, 0);
    sketch.HalfArc(west, east, from, 1);
    return;
  }
  int arrow = 1;
  // A ray without a length runs to the farther candidate. With candidates 120 and 300 away it is
  // 300 long and has no arrow head, as both lie on the way; before anything is computed it is 1000
  // long with an arrow. A candidate without coordinates counts as 0.
  if (!Defined(length)) {
    if (c.computed) {
      auto reach = [&from](const PNT& s) { return XY(s) ? std::hypot(s.E - from.E, s.N - from.N) : 0.0; };
      const double d1 = reach(c.solution1), d2 = reach(c.solution2);
      length = std::max(d1, d2);
      if (d1 != 0.0 && d2 != 0.0) arrow = 0;
    } else {
      length = 1000.0;
    }
  }
  // Azimuths run clockwise from north, so east takes the sine and north the cosine: azimuth 90 and
  // length 100 add 100 to E and nothing to N.
  const double a = azimuth * M_PI / 180.0;
  PNT to = from;
  to.E = from.E + length * std::sin(a);
  to.N = from.N + length * std::cos(a);
  sketch.Line(from, to, 1, arrow);
}

}  // namespace

void trav_drawPreview(const CTravIntersectCalc& c, const std::function<double(double)>& toNorth, CTravSketch& sketch) {
  // An undefined azimuth skips the conversion, because kNull with an offset added would no longer
  // equal kNull and would be drawn as a real direction. An empty toNorth leaves azimuths as they
  // are.
  auto north = [&toNorth](double az) { return Defined(az) ? (toNorth ? toNorth(az) : az) : kNull; };
  // The computed point, or the two candidates.
  if (c.computed) {
    // While two solutions are open c.result is not drawn; the numbered candidates stand in its
    // place.
    if (c.twoSolutions) {
      sketch.Candidate(c.solution1, 1);
      sketch.Candidate(c.solution2, 2);
    } else if (XY(c.result)) {
      sketch.Marker(c.result, 3);
    }
  }
  switch (c.method) {
    // With a distance but no azimuth yet, this shows a circle on which the new point must lie.
    case CTravIntersectCalc::kTraverse: DrawLeg(c, c.point1, north(c.firstDirection), c.secondDistance, sketch); break;
    case CTravIntersectCalc::kAzimuthDistance:
      // The argument left as kNull selects the shape: no length gives a ray, no azimuth a circle.
      DrawLeg(c, c.point1, north(c.firstDirection), kNull, sketch);
      DrawLeg(c, c.point2, kNull, c.secondDistance, sketch);
      break;
    case CTravIntersectCalc::kDistanceDistance:
      DrawLeg(c, c.point1, kNull, c.firstDistance, sketch);
      DrawLeg(c, c.point2, kNull, c.secondDistance, sketch);
      break;
    case CTravIntersectCalc::kAzimuthAzimuth:
      DrawLeg(c, c.point1, north(c.firstDirection), kNull, sketch);
      DrawLeg(c, c.point2, north(c.secondDirection), kNull, sketch);
      break;
    case CTravIntersectCalc::kAngleDistance: {
      // The angle turns from the backsight as typed; with nothing to turn from there is no leg.
      const bool turned = Defined(c.firstDirection) && XY(c.point1) && XY(c.point2);
      // A backsight at azimuth 90 and a typed angle of 45 give 135. This azimuth comes from
      // coordinates, so it does not pass through north().
      const double az = turned ? normang(azm(&c.point1, &c.point2) + c.firstDirection) : kNull;
      if (turned) DrawLeg(c, c.point1, az, c.secondDistance, sketch);
      break;
    }
    default: break;
  }
  // The given flag is checked along with the coordinates, so a point whose name was not found gets
  // no marker.
  if (c.point1Given && XY(c.point1)) sketch.Marker(c.point1, 1);
  if (c.point2Given && XY(c.point2)) sketch.Marker(c.point2, 1);
  if (c.method == CTravIntersectCalc::kAngleDistance && c.point1Given && c.point2Given && XY(c.point1) && XY(c.point2))
    sketch.Line(c.point1, c.point2, 5, 1);
}

namespace {

// The preview in the map model's sketch and its candidates' marker set.
class ModelSketch : public CTravSketch {
 public:
  // The key must come from BeginSketch of the same model, and the model must outlive this object,
  // which holds only a reference to it.
  ModelSketch(NDCModel& model, HC_KEY key) : m_model(model), m_key(key) {}
  void Marker(const PNT& at, int colour) override { m_model.InsertSketchMarker(m_key, &at, colour, "(*)", 4, 0, 2); }
  void Candidate(const PNT& at, int solution) override {
    const UINT label = solution == 1 ? 26075u : 26076u;
    // Candidates go into a marker set and not into the sketch, so clearing the sketch does not
    // remove them.
    m_model.DrawWorkareaPoint(&at, 2560, kCandidateSet, 1, CLoadStr(label), 1);
  }
  void Line(const PNT& from, const PNT& to, int colour, int arrow) override {
    m_model.InsertLineSegment(m_key, &from, &to, colour, "----", 1, arrow);
  }
  void HalfArc(const PNT& start, const PNT& end, const PNT& centre, int direction) override {
    m_model.InsertArcArrow(m_key, &start, &end, &centre, direction, 1, "----", 1, 0);
  }

 private:
  NDCModel& m_model;
  HC_KEY m_key;
};

}  // namespace

// --- the tool bar --------------------------------------------------------------------------------

CTravIntersect::CTravIntersect() {
  // The calculation calls back into this bar for the user's azimuth reference. It is a member, so
  // the callback cannot outlive the bar it captures.
  m_calc.SetToNorth([this](double az) { return ToNorth(az); });
}

CTravIntersect::~CTravIntersect() = default;

double CTravIntersect::ToNorth(double azimuth) const { return Units().ToDisplayAzimuth(azimuth); }

// Runs once, as soon as the window and its first field exist. Until m_bControlsReady is set the
// other methods skip the controls, so points, values and results can be handled without them.
void CTravIntersect::SetUpControls() {
  if (m_bControlsReady || !GetSafeHwnd() || !GetDlgItem(kPoint1)) return;
  CLindquayApp* app = GetLindquayApp();
  const bool landscape = app && app->IsLandscape();
  m_btnReport.Initialize(this, kReport, 2888, CLoadStr(26171), 0, 0, 12, 0, 32, 0);
  m_btnReport.SetIcon(2888, CSize(15, 15));
  m_btnStore.Initialize(this, kStore, 0, CLoadStr(landscape ? 26053 : 26051), 0, 0, 12, 0, 32, 0);
  m_btnStore.SetWindowText(CLoadStr(landscape ? 26053 : 26051));
  m_btnClose.Initialize(this, kClose, 595, CLoadStr(landscape ? 26054 : 26052), 0, 0, 12, 0, 32, 0);
  m_btnClose.SetIcon(595, CSize(30, 30));
  m_btnClose.SetWindowText(CLoadStr(landscape ? 26054 : 26052));
  SetFocusCmd(&m_btnStore, kStore);
  SetEscapeCmd(kClose);
  m_comboMethod.SubclassDlgItem(kMethod, this);
  for (int i = 0; i < 4; ++i) m_edit[i].SubclassDlgItem(kFields[i], this);
  m_bControlsReady = 1;
}

void CTravIntersect::Activate() {
  SetUpControls();
  // The points stay when their names are still job points; their coordinates as read.
  PNT* points[2] = {&m_calc.point1, &m_calc.point2};
  int* given[2] = {&m_calc.point1Given, &m_calc.point2Given};
  for (int i = 0; i < 2; ++i) {
    const CString name(points[i]->name);
    // A point that is gone from the job is wiped together with its flag and text, so that no
    // result is computed from it.
    if (name.IsEmpty() || !tw::mapview::FindJobPoint(name)) {
      crds_initPnt(points[i]);
      *given[i] = 0;
      m_strText[i].Empty();
    } else {
      *given[i] = 1;
      m_strText[i] = name;
    }
  }
  // Held while the list is refilled, so that a selection change raised by it does not reach
  // SetMethod, which would reset the input.
  m_bUpdating = 1;
  if (m_bControlsReady) {
    m_comboMethod.ResetContent();
    for (const MethodRow& r : kMethods) m_comboMethod.SetItemData(m_comboMethod.AddString(CLoadStr(r.text)), r.method);
    m_comboMethod.SelectByData(static_cast<unsigned long>(m_calc.method), 1);
    m_edit[0].Init(0x130, this);
    m_edit[1].Init(0x130, this);
    m_edit[2].Init(0x100, this);
    m_edit[3].Init(0x100, this);
  }
  m_bUpdating = 0;
  Refresh(0);
  if (m_bControlsReady) m_edit[0].SetFocus();
  // Called directly because OnCommand ignores focus messages until the bar is initialised;
  // FieldFocused lets the first point field through for this reason.
  FieldFocused(kPoint1);
  m_bSizeChanged = 1;
  SetInitialized(1);
  Layout();
}

// Fills the eight texts from the calculation: 0 and 1 point names, 2 and 3 values, 4 to 7
// captions. An undefined value becomes empty text, and a caption number of 0 an empty caption, as
// for point 2 in the traverse method.
void CTravIntersect::ValuesToTexts() {
  CSurveyUtility& u = Units();
  auto text = [&u, this](int field) -> CString {
    const double v = m_calc.Value(field);
    if (!Defined(v)) return CString();
    if (!CTravIntersectCalc::IsDirectionField(m_calc.method, field)) return u.FormatDistance(v);
    return u.FormatAngle(v, m_calc.method == CTravIntersectCalc::kAngleDistance ? 0 : 1);
  };
  m_strText[2] = text(1);
  m_strText[3] = text(2);
  const MethodRow& row = RowOf(m_calc.method);
  const UINT captions[4] = {row.point1, row.point2, row.value1, row.value2};
  for (int i = 0; i < 4; ++i) m_strText[4 + i] = captions[i] ? CLoadStr(captions[i]) : CString();
  m_strText[0] = CString(m_calc.point1.name);
  m_strText[1] = CString(m_calc.point2.name);
}

// A field is rewritten only when its text differs, so unchanged fields are left undisturbed.
// m_bUpdating stops OnCommand from reading these writes back as input.
void CTravIntersect::WriteTexts() {
  if (!m_bControlsReady) return;
  m_bUpdating = 1;
  for (int i = 0; i < 4; ++i) {
    CString shown;
    m_edit[i].GetWindowTextW(shown);
    if (shown != m_strText[i]) m_edit[i].SetWindowText(m_strText[i]);
    SetDlgItemText(kCaptions[i], m_strText[4 + i]);
  }
  const bool second = RowOf(m_calc.method).point2 != 0;
  m_edit[1].ShowWindow(second ? SW_SHOW : SW_HIDE);
  if (CWnd* c = GetDlgItem(kPoint2Caption)) c->ShowWindow(second ? SW_SHOW : SW_HIDE);
  // Field f sits at m_edit[1 + f]. Its edit mode follows the method, as the same field can hold a
  // direction in one method and a distance in another.
  for (int f = 1; f <= 2; ++f)
    m_edit[1 + f].SetMode(CTravIntersectCalc::IsDirectionField(m_calc.method, f) ? 0x102 : 0x184);
  m_btnStore.EnableWindow(m_calc.computed ? TRUE : FALSE);
  m_btnReport.EnableWindow(m_strReport.IsEmpty() ? FALSE : TRUE);
  m_bUpdating = 0;
}

void CTravIntersect::ReadTexts() {
  if (!m_bControlsReady) return;
  for (int i = 0; i < 4; ++i) m_edit[i].GetWindowTextW(m_strText[i]);
}

// The report is emptied on any outcome but kComputed, so an old one cannot be opened for new
// input. Only kNoSolution raises a message; other outcomes pass silently.
void CTravIntersect::Calculate() {
  const int outcome = m_calc.Calculate();
  m_strReport = outcome == CTravIntersectCalc::kComputed ? BuildReport(0) : CString();
  if (outcome == CTravIntersectCalc::kNoSolution)
    tw::mapview::GetToolDialogs().ShowMessage(CLoadStr(26077), CLoadStr(26078));
}

// Candidates and sketch are both cleared first, whatever follows. The calculation runs only while
// the frame is in this bar's mode and closing is 0. It must come before the rest of the branch,
// which reads its flags, values and solutions; WriteTexts then sets the buttons from the new
// state.
void CTravIntersect::Refresh(int closing) {
  NDCModel* model = tw::mapview::ToolsModel();
  if (model) {
    model->ClearWorkareaMarkers(kCandidateSet);
    model->ClearSketch(kSketch);
  }
  CMainFrame* frame = tw::mapview::ToolsFrame();
  if (!closing && frame && frame->GetUIMode() == kMode) {
    Calculate();
    frame->HideMapText(m_calc.twoSolutions ? 0 : 1);
    ValuesToTexts();
    DrawPreview();
  }
  WriteTexts();
  tw::mapview::ToolsUpdateMap(0);
}

void CTravIntersect::DrawPreview() {
  NDCModel* model = tw::mapview::ToolsModel();
  if (!model) return;
  ModelSketch sketch(*model, model->BeginSketch(kSketch));
  trav_drawPreview(
      m_calc, [this](double az) { return ToNorth(az); }, sketch);
}

CString CTravIntersect::BuildReport(int forLog) const { return trav_buildReport(m_calc, forLog, Units()); }

// An invalid number changes nothing. Otherwise the input is reset and both point names are
// emptied, because the same field can mean something else in the new method.
void CTravIntersect::SetMethod(int method) {
  if (!CTravIntersectCalc::IsValidMethod(method)) return;
  tw::mapview::EndMapTool();
  m_calc.method = method;
  m_calc.Reset(0);
  m_strText[0].Empty();
  m_strText[1].Empty();
  if (m_bControlsReady) m_comboMethod.SelectByData(static_cast<unsigned long>(method), 1);
  Refresh(0);
  if (m_bControlsReady) m_edit[0].SetFocus();
  // Needed besides SetFocus so that picking for point 1 also starts when the controls are not
  // ready.
  FieldFocused(kPoint1);
}

// The point is wiped before the lookup, so an empty or unknown name leaves it undefined and does
// not keep the coordinates of the previous one.
void CTravIntersect::ResolvePoint(int which, int warn) {
  PNT& p = which == 0 ? m_calc.point1 : m_calc.point2;
  int& given = which == 0 ? m_calc.point1Given : m_calc.point2Given;
  crds_initPnt(&p);
  given = 0;
  // Trim works in place, so the stored text loses its outer blanks as well.
  const CString name = m_strText[which].Trim();
  if (name.IsEmpty()) return;
  if (CgPointLQ* point = tw::mapview::FindJobPoint(name, warn)) {
    point->getPnt(&p);
    given = 1;
  }
}

void CTravIntersect::SetPointName(int which, const CString& name) {
  if (which < 0 || which > 1) return;
  m_strText[which] = name;
  ResolvePoint(which, 1);
  Refresh(0);
}

void CTravIntersect::SetValueText(int field, const CString& text) {
  if (field < 1 || field > 2) return;
  CString typed = text;
  typed.Trim();
  double value = kNull;
  CEditEx& edit = m_edit[1 + field];
  if (!typed.IsEmpty()) {
    CSurveyUtility& u = Units();
    // A value held by the edit field itself takes precedence; the text then only tells whether the
    // field is empty. Otherwise the method decides between parsing as angle or as distance.
    if (m_bControlsReady && edit.HasValue() && edit.GetSafeHwnd()) value = edit.GetValue();
    else if (CTravIntersectCalc::IsDirectionField(m_calc.method, field)) value = u.ParseAngle(typed, 0, 0);
    else value = u.ParseDistance(typed, 0, 0);
  }
  // Every undefined form, including NaN and infinity, is stored as kNull, so the calculation meets
  // a single marker for a missing value.
  m_calc.SetValue(field, Defined(value) ? value : kNull);
  Refresh(0);
}

// A point field starts picking on the map and a value field ends it. m_nPickTarget is 1 or 2 and
// tells InputCallback which point the next pick fills.
void CTravIntersect::FieldFocused(UINT id) {
  if (!GetInitialized() && id != kPoint1) return;
  CMainFrame* frame = tw::mapview::ToolsFrame();
  if (id == kPoint1 || id == kPoint2) {
    const bool leg =
        m_calc.method == CTravIntersectCalc::kTraverse || m_calc.method == CTravIntersectCalc::kAngleDistance;
    m_nPickTarget = id == kPoint1 ? 1 : 2;
    UINT prompt =
        id == kPoint1 ? (leg ? 22508 : 22509) : (m_calc.method == CTravIntersectCalc::kAngleDistance ? 26165 : 22510);
    tw::mapview::ToolsSetMapMessage(CLoadStr(prompt), 0);
    if (frame) frame->SetPickListener(2, this);
  } else {
    tw::mapview::EndMapTool();
  }
}

void CTravIntersect::InputCallback(int code, void* data, long, unsigned) {
  auto* item = dynamic_cast<CgPointLQ*>(static_cast<Object*>(data));
  if (code != kPickCode || !item || m_nPickTarget < 1) return;
  // Turns pick target 1 or 2 into index 0 or 1, as ResolvePoint expects.
  const int which = m_nPickTarget - 1;
  m_strText[which] = item->getName();
  ResolvePoint(which, 1);
  tw::mapview::EndMapTool();
  Refresh(0);
  // On to the next field: the value after point 1 (method 9: point 2), after point 2 its value.
  if (!m_bControlsReady) return;
  CEditEx* next = &m_edit[3];
  if (which == 0) next = m_calc.method == CTravIntersectCalc::kAngleDistance ? &m_edit[1] : &m_edit[2];
  else if (m_calc.method == CTravIntersectCalc::kAngleDistance) next = &m_edit[2];
  // Held during the focus change so that the field being left is not read in again on top of the
  // picked point.
  m_bUpdating = 1;
  next->SetFocus();
  m_bUpdating = 0;
}

int CTravIntersect::ChooseSolution() {
  // When set, m_chooser answers in place of the prompt, and its result is returned as it is: it
  // must also give 1, 2 or 0 for cancel.
  if (m_chooser) return m_chooser();
  // Left key solution 1, middle key solution 2, right key (and Escape) cancel.
  CPrompt ask(CLoadStr(26070), tw::mapview::ToolsFrame());
  ask.SetKeyLayout(3);
  ask.SetLeftKey(CLoadStr(26071), 0);
  ask.SetMiddleKey(CLoadStr(26072), 0);
  ask.SetRightKey(ask.GetAltRightKeyText2(), 595);
  const int answer = ask.DoPrompt(CLoadStr(26073), 1, CString());
  if (answer == 1) return 1;
  return answer == static_cast<int>(CXGDialog::kMiddleKey) ? 2 : 0;
}

void CTravIntersect::Store() {
  // m_bStoring blocks a second Store while the dialogs opened below are still up; it is lowered
  // last, after the refresh and the focus change.
  if (m_bStoring || !m_calc.computed) return;
  m_bStoring = 1;
  tw::mapview::EndMapTool();
  // Dismissing the question keeps both candidates and stores nothing.
  const bool chosen = !m_calc.twoSolutions || m_calc.ChooseSolution(ChooseSolution());
  // Only a return of 1 counts as stored. In other cases nothing is logged or reset, so the input
  // is still there for another try.
  if (chosen && tw::mapview::GetToolDialogs().StorePoint(&m_calc.result, 2) == 1) {
    tw::mapview::WriteStorePoint(m_calc.result);
    // Has to be built before Reset, while the calculation still holds the stored point and its
    // input.
    m_strLastLog = BuildReport(1);
    if (CLindquayApp* app = GetLindquayApp()) app->LogCogoResults(m_strLastLog);
    m_calc.Reset(1);
  }
  Refresh(0);
  if (m_bControlsReady) m_edit[2].SetFocus();
  m_bStoring = 0;
}

void CTravIntersect::ShowReport() {
  tw::mapview::EndMapTool();
  if (m_strReport.IsEmpty()) return;
  CTextDlg dlg(tw::mapview::ToolsFrame());
  dlg.ShowText(CLoadStr(26171), m_strReport, 0);
}

void CTravIntersect::Close() {
  // Erases the preview without calculating. That path leaves the map text alone, so it is hidden
  // separately below.
  Refresh(1);
  tw::mapview::EndMapTool();
  CMainFrame* frame = tw::mapview::ToolsFrame();
  if (!frame) return;
  frame->HideMapText(1);
  frame->ActivateTravIntersect(0);
}

BOOL CTravIntersect::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  for (int i = 0; i < 4; ++i) {
    if (id != kFields[i]) continue;
    // Messages caused by the bar's own writes, or arriving before it is initialised, are swallowed
    // here.
    if (m_bUpdating || !GetInitialized()) return TRUE;
    if (code == EN_SETFOCUS) {
      FieldFocused(id);
    } else if (code == EN_KILLFOCUS) {
      CString text;
      m_edit[i].GetWindowTextW(text);
      if (i < 2) {
        // Leaving a point field looks the name up only when the text changed or the point is not
        // resolved yet, so passing through a valid field keeps its coordinates.
        if (text != CString(i == 0 ? m_calc.point1.name : m_calc.point2.name) ||
            !(i == 0 ? m_calc.point1Given : m_calc.point2Given))
          SetPointName(i, text);
      } else {
        // Index 2 is value field 1 and index 3 value field 2.
        SetValueText(i - 1, text);
      }
    }
    return TRUE;
  }
  if (id == kMethod && code == CBN_SELCHANGE && !m_bUpdating) {
    const int sel = m_comboMethod.GetCurSel();
    if (sel >= 0) SetMethod(static_cast<int>(m_comboMethod.GetItemData(sel)));
    return TRUE;
  }
  if (id == kStore) {
    Store();
    return TRUE;
  }
  if (id == kReport) {
    ShowReport();
    return TRUE;
  }
  if (id == kClose) {
    Close();
    return TRUE;
  }
  return CXGToolbar::OnCommand(wParam, lParam);
}

// Three rows on the left and two stacked buttons of width b on the right. With 400 by 80 in
// landscape h is 25 and b is 95: the rows start at 1, 28 and 54, the method list is 276 wide and
// the value fields 171.
void CTravIntersect::Layout() {
  if (!m_bSizeChanged || !GetSafeHwnd() || !m_bControlsReady || !GetInitialized()) return;
  CRect rc;
  GetClientRect(&rc);
  const int H = rc.Height(), W = std::min<int>(rc.Width(), 400);
  const int h = std::max(10, (H - 5) / 3);
  CLindquayApp* app = GetLindquayApp();
  const int b = app && app->IsLandscape() ? 95 : std::max(30, (H - 3) / 2);
  const int l = rc.left, t = rc.top;
  m_comboMethod.MoveWindow(l + 1, t + 1, W - b - h - 4,
                           m_comboMethod.GetFullHeight() > 0 ? m_comboMethod.GetFullHeight() : 120);
  m_btnReport.MoveWindow(l + 1 + W - b - h - 4 + 1, t + 1, h, h);
  const int rows[2] = {t + h + 3, t + 2 * h + 4};
  for (int r = 0; r < 2; ++r) {
    if (CWnd* c = GetDlgItem(kCaptions[r])) c->MoveWindow(l + 1, rows[r] + 2, 30, h - 2);
    m_edit[r].MoveWindow(l + 32, rows[r], 48, h);
    if (CWnd* c = GetDlgItem(kCaptions[2 + r])) c->MoveWindow(l + 81, rows[r] + 2, 50, h - 2);
    m_edit[2 + r].MoveWindow(l + 132, rows[r], std::max(20, W - b - 134), h);
  }
  m_btnStore.MoveWindow(l + W - b - 1, t + 1, b, (H - 3) / 2);
  // Takes the rest of the height, so an odd pixel is not lost: of 77 the Store button gets 38 and
  // this one 39.
  m_btnClose.MoveWindow(l + W - b - 1, t + 2 + (H - 3) / 2, b, H - 3 - (H - 3) / 2);
  m_bSizeChanged = 0;
}
