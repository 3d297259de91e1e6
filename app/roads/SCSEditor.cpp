/*
 * Edits a spiral, curve and spiral as one group, working on private copies of the alignment's
 * three elements. Open makes the copies and blanks their shape; each grid edit changes them and
 * calls Recalculate, which chains the three end to end and refills the grid. Only OnOK writes the
 * copies back to the originals, and both ways out go through Close. The originals are held by
 * plain pointer and must stay alive while the editor is open.
 */
#include "app/roads/SCSEditor.h"

#include "app/jobdata/GeometryLQ.h"
#include "app/roads/AlignEditor.h"
#include "app/roads/RoadsGrid.h"
#include "app/shell/SurveyUtility.h"
#include "platform/grid/GridCtrl.h"
#include "tools/model/PointType.h"

namespace {
double North(const PointType* p) { return tw::roads::PlanOf(p).N; }
double East(const PointType* p) { return tw::roads::PlanOf(p).E; }
}  // namespace

CSCSEditor::CSCSEditor() : CElementEditor(kTemplate, 24233) { SetHelpPage(L"spiral_curve_spiral.htm"); }
CSCSEditor::~CSCSEditor() = default;

void CSCSEditor::Open(SpiralLQ* entry, CurveLQ* curve, SpiralLQ* exit, AlignmentLQ* alignment, CAlignEditor* owner) {
  (void)alignment;
  // All three elements are required; otherwise nothing is opened and any group already being
  // edited stays.
  if (!curve || !entry || !exit) return;
  EnsureWindow();
  m_pEntryElement = entry;
  m_pCurveElement = curve;
  m_pExitElement = exit;
  m_pOwner = owner;
  // Full copies, so whatever is not blanked below carries over, such as the entry's start, from
  // which the whole group is laid out.
  m_pEntry = std::make_unique<SpiralLQ>(*entry);
  m_pCurve = std::make_unique<CurveLQ>(*curve);
  m_pExit = std::make_unique<SpiralLQ>(*exit);
  // A blank group: clockwise, radius and lengths 0, spirals from their length and radius, the
  // curve from radius and length.
  m_pEntry->setRot(1);
  m_pEntry->setRadiusStart(0.0);
  // The entry spiral goes from a straight to the curve's radius, so its start is infinite and its
  // end finite; the exit spiral mirrors this.
  m_pEntry->setRadiusStartInfinite(true);
  m_pEntry->setRadiusEnd(0.0);
  m_pEntry->setRadiusEndInfinite(false);
  m_pEntry->SetCalcMethod(369);
  m_pCurve->setRot(1);
  m_pCurve->setRadius(0.0);
  m_pCurve->setLength(0.0);
  m_pCurve->SetCalcMethod(2105);
  m_pExit->setRot(1);
  m_pExit->setRadiusStart(0.0);
  m_pExit->setRadiusStartInfinite(false);
  m_pExit->setRadiusEnd(0.0);
  m_pExit->setRadiusEndInfinite(true);
  m_pExit->SetCalcMethod(369);
  Recalculate(1);
}

// Recomputes the group in travel order, each element starting where the one before ends. With
// rebuild 0 the grid's rows are kept and only the values are refilled.
void CSCSEditor::Recalculate(int rebuild) {
  if (!m_pCurve) return;
  if (rebuild) {
    std::vector<UINT> labels;
    for (UINT id = 24234; id <= 24252; ++id) labels.push_back(id);
    BuildPropertyGrid(labels, 150, false);
  }
  SpiralLQ& in = *m_pEntry;
  CurveLQ& c = *m_pCurve;
  SpiralLQ& out = *m_pExit;
  bool ok = in.CalcSpiral() != 0;
  if (ok) {
    // Starting at station 100 with an entry length of 30, the curve starts at 130; a curve length
    // of 50 then puts the exit spiral at 180.
    c.setStaStart(in.getStaStart() + in.getLength());
    c.UpdateStart(in.getEnd(), in.getDirEnd(), 1);
    ok = c.CalcCurv() != 0;
  }
  // Skipped after a failure, so the later elements keep their earlier positions, and the grid
  // below still shows them.
  if (ok) {
    out.setStaStart(c.getStaStart() + c.getLength());
    out.UpdateStart(c.getEnd(), c.getDirEnd(), 1);
    ok = out.CalcSpiral() != 0;
  }
  m_bFailed = ok ? 0 : 1;
  if (ok) DrawHighlight();
  else ShowFailure(24253);

  CSurveyUtility& unit = Unit();
  auto plainAngle = [&](double v) { return IsDefinedValue(v) ? unit.FormatAngle(v, 0) : CString(); };
  SetRotationCell(kRot, in.getRot(), 24254, 24255);
  SetValue(kEntryLength, Dist(in.getLength()));
  SetValue(kExitLength, Dist(out.getLength()));
  SetValue(kRadius, Dist(c.getRadius()));
  SetValue(kCurveLength, Dist(c.getLength()));
  SetValue(kStartStation, Dist(in.getStaStart()));
  SetValue(kStartNorth, Dist(North(in.getStart())));
  SetValue(kStartEast, Dist(East(in.getStart())));
  SetValue(kDirStart, plainAngle(in.getDirStart()));
  SetValue(kCurveStation, Dist(c.getStaStart()));
  SetValue(kCurveNorth, Dist(North(c.getStart())));
  SetValue(kCurveEast, Dist(East(c.getStart())));
  SetValue(kExitStation, Dist(out.getStaStart()));
  SetValue(kExitNorth, Dist(North(out.getStart())));
  SetValue(kExitEast, Dist(East(out.getStart())));
  const double endSta = out.getStaStart(), exitLength = out.getLength();
  // Computed here from start and length, each checked first so that an undefined value gives an
  // empty cell instead of a meaningless sum.
  SetValue(kEndStation, IsDefinedValue(endSta) && IsDefinedValue(exitLength) ? Dist(endSta + exitLength) : CString());
  SetValue(kEndNorth, Dist(North(out.getEnd())));
  SetValue(kEndEast, Dist(East(out.getEnd())));
  SetValue(kDirEnd, plainAngle(out.getDirEnd()));
  // Rows before kStartStation are the inputs OnGridEndEdit accepts; the rest are results and are
  // locked.
  for (int r = 0; r < kRows; ++r) SetGridCellReadOnly(r, 1, r >= kStartStation ? 1 : 0);
  if (m_pKeys[0] && m_pKeys[0]->GetSafeHwnd()) m_pKeys[0]->EnableWindow(m_bFailed ? FALSE : TRUE);
  Grid().Refresh();
}

void CSCSEditor::OnGridEndEdit(int row, const CString& text) {
  if (!m_pCurve) return;
  // Handled before the text is parsed as a distance. One direction goes to all three elements, so
  // that they turn the same way.
  if (row == kRot) {
    const int rot = RotationFromText(text, 24256);
    m_pEntry->setRot(rot);
    m_pCurve->setRot(rot);
    m_pExit->setRot(rot);
    Recalculate(0);
    return;
  }
  const double v = ParseDist(text);
  switch (row) {
    case kEntryLength: m_pEntry->setLength(v); break;
    case kExitLength: m_pExit->setLength(v); break;
    // The three radii must stay equal, or the spirals would not meet the curve with its own
    // curvature.
    case kRadius:
      m_pEntry->setRadiusEnd(v);
      m_pCurve->setRadius(v);
      m_pExit->setRadiusStart(v);
      break;
    case kCurveLength: m_pCurve->setLength(v); break;
    // Rows that hold results change nothing and cause no recalculation.
    default: return;
  }
  Recalculate(0);
}

void CSCSEditor::DrawHighlight() {
  // Close clears the same numbers, 7 to 10, so both lists must be changed together. The curve's
  // end marks the start of the exit spiral too, since Recalculate joins them there.
  Highlight(
      [&] {
        m_pEntry->DrawElement();
        m_pCurve->DrawElement();
        m_pExit->DrawElement();
      },
      {7, 8, 9, 10},
      {{tw::roads::PlanOf(m_pEntry->getStart()), kStartMarker, 7},
       {tw::roads::PlanOf(m_pCurve->getStart()), kMidMarker, 9},
       {tw::roads::PlanOf(m_pCurve->getEnd()), kMidMarker, 10},
       {tw::roads::PlanOf(m_pExit->getEnd()), kEndMarker, 8}});
}

void CSCSEditor::OnOK() {
  m_nClosedWith = 1;
  // With a failed calculation the editor stays open and the originals untouched.
  if (!m_pCurve || m_bFailed) return;
  // Must come before Close, which destroys the working copies.
  m_pCurveElement->Copy(m_pCurve.get());
  m_pEntryElement->Copy(m_pEntry.get());
  m_pExitElement->Copy(m_pExit.get());
  Close();
}

void CSCSEditor::OnCancel() {
  m_nClosedWith = 0;
  Close();
}

// Resetting m_pCurve also turns later Recalculate and OnGridEndEdit calls into no-ops.
void CSCSEditor::Close() {
  ClearHighlight({7, 8, 9, 10});
  m_pEntry.reset();
  m_pCurve.reset();
  m_pExit.reset();
  // Saved because the fields are cleared before the owner gets control; the owner receives the
  // original entry spiral after OK and Cancel alike.
  SpiralLQ* entry = m_pEntryElement;
  m_pEntryElement = nullptr;
  m_pCurveElement = nullptr;
  m_pExitElement = nullptr;
  ReturnToOwner(entry);
}
