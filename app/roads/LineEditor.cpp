/*
 * Shows a line's values in a property grid and writes accepted edits straight into the line,
 * keeping its two descriptions in step: direction and length on one side, the end point on the
 * other. Open copies the line before any edit, and OnCancel copies that backup back. After an edit
 * the grid is refilled from the line, so derived rows follow. The answer to a map pick comes back
 * through a static pointer to the latest editor created.
 */
#include "app/roads/LineEditor.h"

#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/CgPointLQ.h"
#include "app/roads/AlignEditor.h"
#include "platform/grid/GridCtrl.h"
#include "tools/model/PointType.h"

CLineEditor* CLineEditor::s_pThis = nullptr;

CLineEditor::CLineEditor() : CElementEditor(kTemplate, 22852) {
  s_pThis = this;
  SetHelpPage(L"line_element.htm");
}

CLineEditor::~CLineEditor() {
  // A newer editor may have taken over s_pThis, so the pointer is cleared only when it still
  // refers to this one.
  if (s_pThis == this) s_pThis = nullptr;
}

void CLineEditor::Open(LineLQ* line, AlignmentLQ* alignment, CAlignEditor* owner) {
  (void)alignment;
  if (!line) return;
  EnsureWindow();
  m_pLine = line;
  m_pOwner = owner;
  m_pBackup = std::make_unique<LineLQ>(line->getParent());
  m_pBackup->Copy(line);
  FillGrid();
}

void CLineEditor::FillGrid() {
  if (!m_pLine) return;
  BuildPropertyGrid({22853, 22854, 22855, 22856, 22857, 22858, 22859, 22860, 22861, 22862}, 100, true);
  CGridCtrl& g = Grid();
  for (int r = kStartStation; r <= kStartEast; ++r) g.SetCellReadOnly(r, 1, 1);
  g.SetItemImage(kEndPoint, 0, kPickImage);
  LineLQ& l = *m_pLine;
  const PointType* start = l.getStart();
  const PointType* end = l.getEnd();
  SetValue(kStartStation, l.hasValue_StaStart() ? Dist(l.getStaStart()) : CString());
  SetValue(kStartPoint, start && start->hasValue_PntRef() ? start->getPntRef() : CString());
  SetValue(kStartNorth, start ? Dist(start->getNorthing()) : CString());
  SetValue(kStartEast, start ? Dist(start->getEasting()) : CString());
  SetValue(kDir, l.hasValue_Dir() ? Direction(l.getDir()) : CString());
  SetValue(kLength, l.hasValue_Length() ? Dist(l.getLength()) : CString());
  SetValue(kEndNorth, end ? Dist(end->getNorthing()) : CString());
  SetValue(kEndEast, end ? Dist(end->getEasting()) : CString());
  // The end station is not stored but derived: a start of 100 and a length of 25 show 125. Without
  // both values the row stays blank.
  SetValue(kEndStation,
           l.hasValue_StaStart() && l.hasValue_Length() ? Dist(l.getStaStart() + l.getLength()) : CString());
  SetValue(kEndPoint, end && end->hasValue_PntRef() ? end->getPntRef() : CString());
  g.Refresh();
}

void CLineEditor::OnGridClick(int row, int col) {
  if (col == 1 && row >= kDir && row <= kEndPoint) {
    Grid().EditCell(row, col);
  } else if (col == 0 && row == kEndPoint) {
    StartPick(kEndPoint, 22865, &CLineEditor::OnEndPointPicked);
  }
}

void CLineEditor::OnEndPointPicked(int code, CgPointLQ* point) {
  // With the pointer null, as after the editor is destroyed, a late answer is dropped.
  if (s_pThis) s_pThis->PickAnswered(code, point);
}

void CLineEditor::OnPointPicked(int row, CgPointLQ* point) {
  if (row == kEndPoint && point) {
    SetEndPointName(point->getName());
    FillGrid();
  }
}

// An empty name drops the reference and leaves length and direction alone. A name that does not
// resolve changes nothing.
void CLineEditor::SetEndPointName(const CString& name) {
  End* end = m_pLine->getEnd();
  if (!end) return;
  if (name.IsEmpty()) {
    end->resetValue_PntRef();
    return;
  }
  if (!theLXDoc().ResolvePntRef(name.GetString())) return;
  end->setPntRef(name);
  m_pLine->UpdateLengthAndDir();
}

void CLineEditor::OnGridEndEdit(int row, const CString& text) {
  if (!m_pLine) return;
  LineLQ& l = *m_pLine;
  End* end = l.getEnd();
  switch (row) {
    case kDir:
      if (!text.IsEmpty()) {
        const double v = ParseAngle(text);
        if (IsDefinedValue(v)) {
          l.setDir(v);
          l.UpdateEnd();
        }
      }
      break;
    case kLength:
      if (!text.IsEmpty()) {
        const double v = ParseDist(text);
        if (IsDefinedValue(v)) {
          l.setLength(v);
          l.UpdateEnd();
        }
      }
      break;
    case kEndNorth:
    case kEndEast:
      if (end) {
        const double v = ParseDist(text);
        // A typed coordinate ends the reference; the other coordinate keeps the point's value.
        if (end->hasValue_PntRef()) {
          const double n = end->getNorthing(), e = end->getEasting();
          end->resetValue_PntRef();
          end->setNorthing(n);
          end->setEasting(e);
        }
        if (row == kEndNorth) end->setNorthing(v);
        else end->setEasting(v);
        l.UpdateLengthAndDir();
      }
      break;
    case kEndStation:
      if (!text.IsEmpty()) {
        const double v = ParseDist(text);
        if (IsDefinedValue(v)) {
          // Reverses the sum shown in FillGrid: a typed 130 with the start at 100 gives a length
          // of 30. A missing start station counts as 0.
          l.setLength(v - (l.hasValue_StaStart() ? l.getStaStart() : 0.0));
          l.UpdateEnd();
        }
      }
      break;
    case kEndPoint: SetEndPointName(text); break;
    default: break;
  }
  // Runs after rejected input too, so unusable text is replaced by the value the line still holds.
  FillGrid();
}

void CLineEditor::OnOK() {
  m_nClosedWith = 1;
  Close();
}

void CLineEditor::OnCancel() {
  m_nClosedWith = 0;
  // The copy must come before Close, which frees the backup.
  if (m_pLine && m_pBackup) m_pLine->Copy(m_pBackup.get());
  Close();
}

void CLineEditor::Close() {
  m_pBackup.reset();
  ClearHighlight({7, 8, 9});
  // The line is kept in a local because m_pLine is cleared before the owner gets control; from
  // then on the null tests in FillGrid and OnGridEndEdit stop them.
  LineLQ* line = m_pLine;
  m_pLine = nullptr;
  ReturnToOwner(line);
}
