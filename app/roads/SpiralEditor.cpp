/*
 * Edits one spiral on a private copy and hands it back only on OK. Open clones the element, and an
 * edit of one of the top four rows changes the clone and runs Recalculate, which solves it,
 * refills the grid and redraws the highlight. The failure flag from the last solve decides whether
 * OK may write the clone back. OK and Cancel both end in Close, which drops the clone, so the
 * methods that use it return early when it is gone.
 */
#include "app/roads/SpiralEditor.h"

#include <cmath>

#include "app/jobdata/GeometryLQ.h"
#include "app/roads/AlignEditor.h"
#include "app/roads/RoadsGrid.h"
#include "platform/grid/GridCtrl.h"
#include "tools/model/PointType.h"

namespace {
double North(const PointType* p) { return tw::roads::PlanOf(p).N; }
double East(const PointType* p) { return tw::roads::PlanOf(p).E; }
constexpr unsigned kFromLength = 369;
}  // namespace

CSpiralEditor::CSpiralEditor() : CElementEditor(kTemplate, 24466) { SetHelpPage(L"spiral_element.htm"); }
CSpiralEditor::~CSpiralEditor() = default;

void CSpiralEditor::Open(SpiralLQ* spiral, AlignmentLQ* alignment, CAlignEditor* owner) {
  if (!spiral) return;
  EnsureWindow();
  m_pSpiral = spiral;
  m_pAlignment = alignment;
  m_pOwner = owner;
  m_pCopy = std::make_unique<SpiralLQ>(*spiral);
  Recalculate(1);
}

void CSpiralEditor::Recalculate(int rebuild) {
  if (!m_pCopy) return;
  if (rebuild) {
    std::vector<UINT> labels;
    // The ids 24467 to 24481 give 15 labels, one for each of the kRows rows and in the order of
    // Row; a new row needs its label at the same position.
    for (UINT id = 24467; id <= 24481; ++id) labels.push_back(id);
    BuildPropertyGrid(labels, 150, false);
  }
  SpiralLQ& s = *m_pCopy;
  // The solve must come before the cells are filled, since theta, the end point, the directions
  // and the PI are read back from the copy. After a failed solve the cells are still filled, but
  // the highlight is not redrawn.
  m_bFailed = s.CalcSpiral() ? 0 : 1;
  if (m_bFailed) ShowFailure(24482);
  else DrawHighlight();
  SetRotationCell(kRot, s.getRot(), 24483, 24484);
  SetValue(kRadiusStart, s.radiusStartIsInfinite() ? Text(24485) : Dist(s.getRadiusStart()));
  SetValue(kRadiusEnd, s.radiusEndIsInfinite() ? Text(24485) : Dist(s.getRadiusEnd()));
  const double sta = s.getStaStart(), length = s.getLength();
  SetValue(kLength, Dist(length));
  SetValue(kTheta, IsDefinedValue(s.getTheta()) ? Angle(std::fabs(s.getTheta())) : CString());
  SetValue(kStartStation, Dist(sta));
  SetValue(kStartNorth, Dist(North(s.getStart())));
  SetValue(kStartEast, Dist(East(s.getStart())));
  SetValue(kDirStart, Direction(s.getDirStart()));
  // The end station is a sum, so it stays blank unless both parts are defined; adding an undefined
  // marker value would show a meaningless number.
  SetValue(kEndStation, IsDefinedValue(sta) && IsDefinedValue(length) ? Dist(sta + length) : CString());
  SetValue(kEndNorth, Dist(North(s.getEnd())));
  SetValue(kEndEast, Dist(East(s.getEnd())));
  SetValue(kDirEnd, Direction(s.getDirEnd()));
  SetValue(kPINorth, Dist(North(s.getPI())));
  SetValue(kPIEast, Dist(East(s.getPI())));
  // Rows 0 to 3 (rotation, both radii, length) stay editable; from kTheta, row 4, on they are
  // results.
  for (int r = 0; r < kRows; ++r) SetGridCellReadOnly(r, 1, r >= kTheta ? 1 : 0);
  if (m_pKeys[0] && m_pKeys[0]->GetSafeHwnd()) m_pKeys[0]->EnableWindow(m_bFailed ? FALSE : TRUE);
  Grid().Refresh();
}

void CSpiralEditor::OnGridEndEdit(int row, const CString& text) {
  if (!m_pCopy) return;
  SpiralLQ& s = *m_pCopy;
  auto radius = [&](bool start, UINT reference) {
    CString typed = text;
    typed.MakeLower();
    CString word = Text(reference);
    word.MakeLower();
    // Three matching leading letters are enough, in either case: if the reference word were
    // "Infinite", both "INF" and "infinity" would match. A shorter entry is parsed as a distance.
    const bool infinite = typed.GetLength() >= 3 && typed.Left(3) == word.Left(3);
    if (start) {
      if (infinite) s.setRadiusStart(0.0);
      else s.setRadiusStart(ParseDist(text));
      s.setRadiusStartInfinite(infinite);
    } else {
      if (infinite) s.setRadiusEnd(0.0);
      else s.setRadiusEnd(ParseDist(text));
      s.setRadiusEndInfinite(infinite);
    }
  };
  switch (row) {
    case kRot:
      s.SetCalcMethod(kFromLength);
      s.setRot(RotationFromText(text, 24487));
      break;
    case kRadiusStart:
      s.SetCalcMethod(kFromLength);
      radius(true, 24488);
      break;
    case kRadiusEnd:
      s.SetCalcMethod(kFromLength);
      radius(false, 24489);
      break;
    case kLength:
      s.SetCalcMethod(kFromLength);
      s.setLength(ParseDist(text));
      break;
    default: return;
  }
  Recalculate(0);
}

void CSpiralEditor::DrawHighlight() {
  SpiralLQ& s = *m_pCopy;
  Highlight([&] { s.DrawElement(); }, {7, 8},
            {{tw::roads::PlanOf(s.getStart()), kStartMarker, 7}, {tw::roads::PlanOf(s.getEnd()), kEndMarker, 8}});
}

void CSpiralEditor::OnOK() {
  m_nClosedWith = 1;
  if (!m_pCopy || m_bFailed) return;
  m_pSpiral->Copy(m_pCopy.get());
  Close();
}

void CSpiralEditor::OnCancel() {
  m_nClosedWith = 0;
  Close();
}

void CSpiralEditor::Close() {
  ClearHighlight({7, 8});
  m_pCopy.reset();
  // The member is cleared before control goes back to the owner, so the pointer is kept in a local
  // to tell the owner which spiral was edited.
  SpiralLQ* spiral = m_pSpiral;
  m_pSpiral = nullptr;
  ReturnToOwner(spiral);
}
