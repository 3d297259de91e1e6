/*
 * Gives the element editors their common grid, map highlight and pick cycle. Grid notifications
 * are turned into virtual calls that a derived editor answers by changing its element and writing
 * the cells again. For a map pick the editor hides, remembers the row, and comes back when the
 * tool answers. Closing hands the element to the alignment editor.
 */
#include "app/roads/ElementEditor.h"

#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "app/roads/AlignEditor.h"
#include "app/roads/RoadsGrid.h"
#include "app/roads/EditorSeams.h"
#include "app/shell/SurveyUtility.h"
#include "platform/grid/GridCellCombo.h"
#include "platform/grid/GridCtrl.h"

CElementEditor::CElementEditor(UINT templateId, UINT titleId)
    : CXGDialog(templateId, nullptr), m_pGrid(std::make_unique<CGridCtrl>()), m_nTitleId(titleId) {
  // A dialog whose template names an unregistered window class cannot be created, so this comes
  // before any window exists.
  tw::grid::RegisterGridClass();
}

// Defined here because the header only declares CGridCtrl, and the unique_ptr needs the full type
// to delete it.
CElementEditor::~CElementEditor() = default;

BOOL CElementEditor::OnInitDialog() {
  SetTitle(Text(m_nTitleId));
  SetKeyLayout(1);
  SetLeftKey(GetDefaultKeyText(), 594);
  SetRightKey(GetAltRightKeyText(), 595);
  CXGDialog::OnInitDialog();
  // A grid control in the template is taken over; if there is none, one is created. Its 10 by 10
  // size is only a start, as PlaceControls gives it the real one.
  if (GetDlgItem(kGridId) && !m_pGrid->GetSafeHwnd()) m_pGrid->SubclassDlgItem(kGridId, this);
  if (!m_pGrid->GetSafeHwnd()) m_pGrid->Create(CRect(0, 0, 10, 10), this, kGridId);
  return TRUE;
}

void CElementEditor::EnsureWindow() {
  if (!GetSafeHwnd()) ShowModeless(1);
}

void CElementEditor::OnPaint() {
  CRect area;
  if (!PaintAndLayout(area)) return;
  PlaceControls(area);
}

void CElementEditor::PlaceControls(const CRect& area) {
  if (!m_pGrid->GetSafeHwnd()) return;
  m_pGrid->MoveWindow(area.left + 1, area.top + 2, area.Width() - 2, area.Height() - 4);
  m_pGrid->ShowWindow(SW_SHOW);
  m_pGrid->ExpandLastColumn();
}

BOOL CElementEditor::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Every notification starts with the NMHDR, so the sender's id can be read through this type;
  // the row and column are read only once the id is known to be the grid's.
  const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
  if (!nm || nm->hdr.idFrom != static_cast<UINT_PTR>(kGridId)) return CXGDialog::OnNotify(wParam, lParam, result);
  if (result) *result = 0;
  if (nm->hdr.code == static_cast<UINT>(NM_CLICK)) {
    OnGridClick(nm->iRow, nm->iColumn);
  } else if (nm->hdr.code == GVN_ENDLABELEDIT && nm->iColumn == 1) {
    const auto* info = reinterpret_cast<const GV_DISPINFO*>(lParam);
    OnGridEndEdit(nm->iRow, info->item.strText);
    // The handler wrote the cell's new text; the grid keeps it as it is.
    if (result) *result = -1;
  }
  return TRUE;
}

// Setting read-only adds its flag to the present state, while clearing resets the whole state, so
// other state flags of the cell go too.
void CElementEditor::SetGridCellReadOnly(int row, int col, int readOnly) {
  if (readOnly) {
    m_pGrid->SetItemState(row, col, m_pGrid->GetItemState(row, col) | GVIS_READONLY);
    m_pGrid->SetItemBkColour(row, col, RGB(230, 230, 230));
  } else {
    m_pGrid->SetItemState(row, col, 0);
    m_pGrid->SetItemBkColour(row, col, CLR_DEFAULT);
  }
}

void CElementEditor::OnValueCellClick(int row, int col) {
  if (col != 1 || row < 0 || row >= m_pGrid->GetRowCount()) return;
  const CGridCell* cell = m_pGrid->GetCell(row, col);
  if (cell && cell->IsEditing()) {
    m_pGrid->CancelEditing();
    return;
  }
  m_pGrid->EditCell(row, col);
}

// An open edit is cancelled first because its cell is about to be deleted. Columns and rows must
// exist before their formats, texts and widths are set. Values and read-only states are lost, so
// the caller fills them in afterwards.
void CElementEditor::BuildPropertyGrid(const std::vector<UINT>& labels, int labelWidth, bool withImages) {
  CGridCtrl& g = *m_pGrid;
  g.CancelEditing();
  g.DeleteAllItems();
  g.SetEditable(TRUE);
  g.SetListMode(FALSE);
  g.SetColumnCount(2);
  g.SetFixedRowCount(0);
  g.SetFixedColumnCount(1);
  g.SetRowCount(static_cast<int>(labels.size()));
  if (withImages) { g.SetImageList(tw::roads::RoadImages(m_pImages)); }
  for (int r = 0; r < static_cast<int>(labels.size()); ++r) {
    g.SetRowHeight(r, 18);
    g.SetItemFormat(r, 0, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (labels[r]) g.SetItemText(r, 0, Text(labels[r]));
  }
  m_nLabelWidth = labelWidth;
  g.SetColumnWidth(0, labelWidth);
  g.ExpandLastColumn();
  m_bLayoutDirty = 1;
  Invalidate();
}

void CElementEditor::SetValue(int row, const CString& text) { m_pGrid->SetItemText(row, 1, text); }

void CElementEditor::SetRotationCell(int row, int rotation, UINT clockwiseText, UINT counterClockwiseText) {
  // The cell is made a drop-down before its text is set. Any rotation other than 2 shows the
  // clockwise text.
  CGridCellCombo::SetCell(*m_pGrid, row, 1, {Text(clockwiseText), Text(counterClockwiseText)});
  SetValue(row, Text(rotation == 2 ? counterClockwiseText : clockwiseText));
}

// The reference must equal the clockwise choice apart from case, or every choice would read as 2.
int CElementEditor::RotationFromText(const CString& text, UINT referenceText) {
  CString chosen = text;
  chosen.MakeLower();
  CString reference = Text(referenceText);
  reference.MakeLower();
  return chosen == reference ? 1 : 2;
}

CSurveyUtility& CElementEditor::Unit() { return tw::roads::GetEditorUi().Unit(); }

CString CElementEditor::Dist(double value) { return IsDefinedValue(value) ? Unit().FormatDistance(value) : CString(); }
CString CElementEditor::Angle(double value) { return IsDefinedValue(value) ? Unit().FormatAngle(value) : CString(); }
CString CElementEditor::Direction(double value) {
  return IsDefinedValue(value) ? Unit().FormatAngle(value, 1) : CString();
}
double CElementEditor::ParseDist(const CString& text) { return Unit().ParseDistance(text); }
double CElementEditor::ParseAngle(const CString& text) { return Unit().ParseAngle(text); }
CString CElementEditor::Text(UINT id) { return ShellText(id); }

// Draws and clears by the same path: the "selected" segment and the listed marker sets are emptied
// in either case, then filled only if there is a draw function. A marker's set should be among
// markerSets, or its earlier markers remain. The map is updated once, at the end.
void CElementEditor::Highlight(const std::function<void()>& draw, const std::vector<int>& markerSets,
                               const std::vector<Marker>& markers) {
  auto& seam = *tw::jobdata::GetModelSeams().draw;
  seam.OpenSegmentByKey(theLXDoc().ModelKey());
  seam.OpenSubSegment("workarea");
  seam.OpenSubSegment("alignment");
  const long selected = seam.OpenSubSegment("selected");
  seam.FlushContents(selected, "everything");
  if (draw) {
    seam.SetColorByIndex("geometry", 1);
    draw();
  }
  // Closes the model segment and the three nested in it. The draw function must therefore leave
  // open exactly what it found open.
  for (int i = 0; i < 4; ++i) seam.CloseSegment();
  for (int set : markerSets) seam.ClearWorkareaMarkers(set);
  if (draw) {
    double x0 = 0.0, y0 = 0.0, z0 = 0.0;
    seam.LocalOrigin(x0, y0, z0);
    for (const Marker& m : markers) {
      // A point without plan coordinates gets no marker; the rest take their height from the local
      // origin, whatever Z they came with.
      if (!IsDefinedValue(m.at.E) || !IsDefinedValue(m.at.N)) continue;
      PNT at = m.at;
      at.Z = z0;
      seam.DrawWorkareaPoint(at, m.symbol, m.set, CString());
    }
  }
  seam.UpdateMap();
}

// The answer brings only a code and a point, so the row has to be remembered here until
// PickAnswered passes it on.
void CElementEditor::StartPick(int row, UINT promptId, void (*callback)(int, CgPointLQ*)) {
  m_nPickRow = row;
  tw::roads::GetEditorUi().PickPoint(1, Text(promptId), callback);
  HideModeless();
}

void CElementEditor::PickAnswered(int code, CgPointLQ* point, bool keepOn) {
  // With keepOn a confirmed point leaves the tool running for the next pick; a cancel ends it in
  // any case.
  if (!(keepOn && code == tw::roads::kPointPicked)) tw::roads::GetEditorUi().PickPoint(0, CString(), nullptr);
  if (code == tw::roads::kPointPicked && point) OnPointPicked(m_nPickRow, point);
  ShowModeless(1);
}

// The owner learns how the editor closed before it receives the element, so ElementEdited can rely
// on that result. Without an owner the editor just hides.
void CElementEditor::ReturnToOwner(CoordGeomType* element) {
  HideModeless();
  if (m_pOwner) {
    m_pOwner->ShowModeless(1);
    m_pOwner->NoteEditorResult(m_nClosedWith);
    m_pOwner->ElementEdited(element);
  }
}

void CElementEditor::ShowFailure(UINT textId) { tw::roads::GetEditorUi().ShowMessage(GetTitle(), Text(textId), this); }
