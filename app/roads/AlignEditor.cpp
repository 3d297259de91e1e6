/*
 * Edits the lines, curves, spirals and chains of an alignment's first geometry in a dialog with a
 * grid, a set of element editors and an optional map preview. Open takes a backup and then lets
 * the edits change the live elements, so OK has little to do while Cancel copies the backup back.
 * Adding or editing hides this dialog and shows an element editor; ElementEdited picks up
 * afterwards, recomputes, refills the grid and redraws. The selected element and the raw element
 * pointers in the grid rows are shared state, so a removal must be followed by clearing the
 * selection and refilling the grid. During the edit the alignment is drawn as a copy in the map's
 * work area, which Close empties before it draws the elements again and hands the result to the
 * owner.
 */
#include "app/roads/AlignEditor.h"

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "app/mapview/NDCControl.h"
#include "app/mapview/NDCView.h"
#include "app/roads/ChainEditor.h"
#include "app/roads/CurveEditor.h"
#include "app/roads/LineEditor.h"
#include "app/roads/RoadEditorOwner.h"
#include "app/roads/RoadsGrid.h"
#include "app/roads/EditorSeams.h"
#include "app/roads/SCSEditor.h"
#include "app/roads/SpiralEditor.h"
#include "app/shell/MapService.h"
#include "app/shell/SurveyUtility.h"
#include "platform/framework/Menu.h"
#include "platform/graphics/db/HC.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/Btn.h"
#include "tools/model/Chain.h"
#include "tools/model/PointType.h"

namespace {

// Shorthand for the string resources used throughout this dialog.
CString Text(UINT id) { return ShellText(id); }

// Grid text of an element kind.
UINT KindText(LandXMLElemType type) {
  // The numbers are string ids; a kind without a text of its own gets the common one, 20086.
  switch (type) {
    case eLine: return 20082;
    case eCurve: return 20083;
    case eSpiral: return 20084;
    case eChain: return 20085;
    default: return 20086;
  }
}

// The kinds that have an editor here. Open and OnCancel use the same test to decide whose map
// segments they may clear.
bool IsEditable(LandXMLElemType type) { return type == eLine || type == eCurve || type == eSpiral || type == eChain; }

// The element's end point, end direction, start station and whether it has an end.
struct EndValues {
  // Stays null for a kind EndOf does not know; InsertElement then leaves the new element without
  // start values.
  PointType* end = nullptr;
  double direction = 0.0;
};

// A line keeps one direction along its length, so getDir serves as its end direction. Curves,
// spirals and chains turn, so they are asked for the direction at their end.
EndValues EndOf(CoordGeomType* element) {
  EndValues v;
  switch (element->getType()) {
    case eLine: {
      auto* l = static_cast<LineLQ*>(element);
      v.end = static_cast<PointType*>(l->getEnd());
      v.direction = l->getDir();
      break;
    }
    case eCurve: {
      auto* c = static_cast<CurveLQ*>(element);
      v.end = static_cast<PointType*>(c->getEnd());
      v.direction = c->getDirEnd();
      break;
    }
    case eSpiral: {
      auto* s = static_cast<SpiralLQ*>(element);
      v.end = static_cast<PointType*>(s->getEnd());
      v.direction = s->getDirEnd();
      break;
    }
    case eChain: {
      auto* c = static_cast<ChainLQ*>(element);
      v.end = static_cast<PointType*>(c->GetEndPoint());
      v.direction = c->EndAzimuth();
      break;
    }
    default: break;
  }
  return v;
}

// Other kinds give kNullValue, which the caller must test with IsDefinedValue before adding to it.
double StartStationOf(CoordGeomType* element) {
  switch (element->getType()) {
    case eLine: return static_cast<LineLQ*>(element)->getStaStart();
    case eCurve: return static_cast<CurveLQ*>(element)->getStaStart();
    case eSpiral: return static_cast<SpiralLQ*>(element)->getStaStart();
    case eChain: return static_cast<ChainLQ*>(element)->getStaStart();
    default: return kNullValue;
  }
}

// Puts the start values into a new element (its own start update, start direction set).
void StartAt(CoordGeomType* element, double station, PointType* point, double direction) {
  // Chains have no case here and stay untouched; FillElementGrid gives them their start station.
  switch (element->getType()) {
    case eLine: {
      auto* l = static_cast<LineLQ*>(element);
      l->setStaStart(station);
      l->UpdateStart(point, direction, 1);
      break;
    }
    case eCurve: {
      auto* c = static_cast<CurveLQ*>(element);
      c->setStaStart(station);
      c->UpdateStart(point, direction, 1);
      break;
    }
    case eSpiral: {
      auto* s = static_cast<SpiralLQ*>(element);
      s->setStaStart(station);
      s->UpdateStart(point, direction, 1);
      break;
    }
    default: break;
  }
}

// Draws the element into the open segment with its kind's element drawing.
void DrawElementOf(CoordGeomType* element) {
  // The caller must have the target segment open, as DrawWorkArea does with "selected".
  switch (element->getType()) {
    case eLine: static_cast<LineLQ*>(element)->DrawElement(); break;
    case eCurve: static_cast<CurveLQ*>(element)->DrawElement(); break;
    case eSpiral: static_cast<SpiralLQ*>(element)->DrawElement(); break;
    case eChain: static_cast<ChainLQ*>(element)->DrawElement(); break;
    default: break;
  }
}

// The preview's graphics segment is set up once in a run of the program.
bool g_previewSetUp = false;

}  // namespace

// The five element editors exist as objects from the start; OpenEditorFor and AddElement show
// their windows when they are needed.
CAlignEditor::CAlignEditor(CWnd* parent)
    : CXGDialog(kTemplate, parent),
      m_pGrid(std::make_unique<CGridCtrl>()),
      m_pLineEditor(std::make_unique<CLineEditor>()),
      m_pCurveEditor(std::make_unique<CCurveEditor>()),
      m_pSpiralEditor(std::make_unique<CSpiralEditor>()),
      m_pSCSEditor(std::make_unique<CSCSEditor>()),
      m_pChainEditor(std::make_unique<CChainEditor>()) {
  // A window of the grid's class can be created only after the class is registered, so this comes
  // before OnInitDialog.
  tw::grid::RegisterGridClass();
  SetTitle(Text(20063));
}

// Destroys the editor windows while the objects behind them still exist; an editor that was never
// shown has no window and is skipped.
CAlignEditor::~CAlignEditor() {
  for (CXGDialog* d : {static_cast<CXGDialog*>(m_pLineEditor.get()), static_cast<CXGDialog*>(m_pCurveEditor.get()),
                       static_cast<CXGDialog*>(m_pSpiralEditor.get()), static_cast<CXGDialog*>(m_pSCSEditor.get()),
                       static_cast<CXGDialog*>(m_pChainEditor.get())})
    if (d->GetSafeHwnd()) d->DestroyWindow();
  if (m_pAddMenu) m_pAddMenu->DestroyMenu();
}

BOOL CAlignEditor::OnInitDialog() {
  SetHelpPage(L"manual_entry_alignment_c_l.htm");
  SetKeyLayout(1);
  SetLeftKey(GetDefaultKeyText(), 594);
  SetRightKey(GetAltRightKeyText(), 595);
  CXGDialog::OnInitDialog();
  // Takes over the grid control of the template if there is one. Otherwise a small grid is created
  // with the same id, so OnNotify recognises it either way, and Layout gives it its real size.
  if (GetDlgItem(kGridId) && !m_pGrid->GetSafeHwnd()) m_pGrid->SubclassDlgItem(kGridId, this);
  if (!m_pGrid->GetSafeHwnd()) m_pGrid->Create(CRect(0, 0, 10, 10), this, kGridId);
  m_pGrid->SetImageList(tw::roads::RoadImages(m_pImages));

  struct ButtonSpec {
    UINT id;
    int icon;
    UINT tip;
    UINT caption;
  } specs[5] = {{kAddButton, 2635, 20066, 20067},
                {kEditButton, 0, 20064, 20065},
                {kDeleteButton, 0, 20071, 20072},
                {kPreviewButton, 0, 20070, 20077},
                {kMapButton, 2712, 20068, 0}};
  // The order of the table fixes the indexes: m_pButtons[0] is the add button, which the menu code
  // relies on. A control missing from the template leaves its entry null, so later uses test for
  // that.
  for (int i = 0; i < 5; ++i) {
    if (!GetDlgItem(specs[i].id)) continue;
    m_pButtons[i] = std::make_unique<CBtn>();
    m_pButtons[i]->Initialize(this, static_cast<int>(specs[i].id), specs[i].icon, Text(specs[i].tip).GetString(), 0, 0,
                              13, 0, specs[i].icon ? 16 : 32);
    if (specs[i].caption) m_pButtons[i]->SetWindowText(Text(specs[i].caption));
    if (specs[i].icon) m_pButtons[i]->SetIcon(specs[i].icon, CSize(16, 16));
  }
  m_pAddMenu = std::make_unique<CMenu>();
  m_pAddMenu->CreatePopupMenu();
  // Each command id is also the id of its menu text, and the loop needs the ids from kAddLine to
  // kAddChain to be consecutive.
  for (UINT command = kAddLine; command <= kAddChain; ++command)
    m_pAddMenu->AppendMenu(MF_STRING, command, Text(command));
  if (m_pButtons[0]) m_pButtons[0]->SetMenu(m_pAddMenu->GetSafeHmenu(), m_hWnd);
  if (CWnd* preview = GetDlgItem(kPreview)) preview->ShowWindow(SW_HIDE);
  UpdateButtons();
  return TRUE;
}

// The window is shown first because FillElementGrid returns at once when the grid has no window.
// The state of the previous edit is cleared before the null test, so a null alignment leaves
// nothing of it behind.
void CAlignEditor::Open(AlignmentLQ* alignment, CRoadEditorOwner* owner) {
  ShowModeless(1);
  m_pAlignment = alignment;
  m_pOwner = owner;
  m_pSelected = nullptr;
  m_nSelectedRow = -1;
  m_nResult = 0;
  m_pGeometry = nullptr;
  m_pBackup.reset();
  if (!alignment) return;
  SetTitle(Text(20074) + alignment->getName());
  m_pGeometry = alignment->coordGeoms().First();
  if (!m_pGeometry) return;
  // The backup must come before RecomputeGeometry and FillElementGrid, since the latter also
  // overwrites the alignment's length. OnCancel puts both the elements and this length back.
  m_pBackup = std::make_unique<CoordGeomLQ>(m_pGeometry->getParent());
  m_pBackup->CopyFrom(*m_pGeometry);
  m_dBackupLength = alignment->getLength();
  alignment->RecomputeGeometry(nullptr);
  FillElementGrid();
  UpdateButtons();
  // While editing the alignment shows only through the work area's copy; the work area's
  // drawing then makes the one map update.
  auto& seam = *tw::jobdata::GetModelSeams().draw;
  ObjectCollection& list = m_pGeometry->GeomList();
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    Object* element = list.GetNext(pos);
    if (element && IsEditable(element->getType()) && element->getNDCkey() != 0)
      seam.FlushContents(element->getNDCkey(), "geometry");
  }
  DrawWorkArea(1);
}

// Rebuilds the rows from the element list and, on the way, updates the model: chains get their
// start station and the alignment its length. With start station 100 and elements of 50 and 30,
// the rows show stations 150 and 180 and the length becomes 80.
void CAlignEditor::FillElementGrid() {
  CGridCtrl& g = *m_pGrid;
  if (!g.GetSafeHwnd()) return;
  tw::roads::ResetListGrid(g, {20079, 20080, 20081});
  if (!m_pAlignment || !m_pGeometry) return;
  CSurveyUtility& unit = tw::roads::GetEditorUi().Unit();
  const double start = m_pAlignment->getStaStart();
  // An undefined start counts as 0, here and in the length set at the end; the two must agree or
  // the length would be off by the start.
  double station = IsDefinedValue(start) ? start : 0.0;
  int index = 0;
  int selectedRow = -1;
  ObjectCollection& list = m_pGeometry->GeomList();
  for (POSITION pos = list.GetHeadPosition(); pos; ++index) {
    auto* element = dynamic_cast<CoordGeomType*>(list.GetNext(pos));
    if (!element) continue;
    // A chain takes the station reached so far, so this has to happen before its length is added.
    if (element->getType() == eChain) static_cast<ChainLQ*>(element)->setStaStart(station);
    const int row = g.InsertRow(Text(KindText(element->getType())));
    g.SetItemImage(row, 0, 28);
    // The row keeps the bare pointer, which OnNotify casts back to the same type. Once an element
    // is deleted its row is stale until the grid is filled again.
    g.SetItemData(row, 0, reinterpret_cast<LPARAM>(element));
    double length = element->getLength();
    if (!IsDefinedValue(length)) length = 0.0;
    CString text;
    text.Format(L"%.4f", length);
    g.SetItemText(row, 1, text);
    // Added before the cell is written, so the third column shows the station at the element's
    // end.
    station += length;
    g.SetItemText(row, 2, unit.FormatDistance(station));
    const COLORREF colour = (row % 2) == 1 ? RGB(0xf5, 0xf5, 0xff) : RGB(0xff, 0xff, 0xff);
    for (int c = 0; c < 3; ++c) g.SetItemBkColour(row, c, colour);
    if (element == m_pSelected) selectedRow = row;
  }
  // Row 0 is the header, so a found element has a row of at least 1, while m_nSelectedRow counts
  // elements from 0.
  if (selectedRow > 0) {
    g.SetSelectedRange(selectedRow, 0, selectedRow, 2);
    g.SetFocusCell(selectedRow, 0);
    m_nSelectedRow = selectedRow - 1;
  }
  m_pAlignment->setLength(station - (IsDefinedValue(start) ? start : 0.0));
  m_bLayoutDirty = 1;
}

// Puts the element after the selected one, or at the end of the list, and starts it where its
// predecessor ends. The new element becomes the selection, so successive calls line up one behind
// the other. The list then holds the element and RemoveElement is what deletes it.
void CAlignEditor::InsertElement(CoordGeomType* element) {
  ObjectCollection& list = m_pGeometry->GeomList();
  POSITION at = m_pSelected ? list.Find(m_pSelected) : nullptr;
  CoordGeomType* previous = nullptr;
  // No selection, a selection not found in the list and a selection at the tail all lead to
  // appending; the tail, if there is one, is then the predecessor.
  if (at && at != list.GetTailPosition()) {
    previous = m_pSelected;
    list.InsertAfter(at, element);
  } else {
    previous = list.IsEmpty() ? nullptr : dynamic_cast<CoordGeomType*>(list.GetTail());
    list.AddTail(element);
  }
  if (element->getType() != eChain) {
    // The first element starts at the alignment's own start point and station, with direction 0.
    if (!previous) {
      const double start = m_pAlignment->getStaStart();
      StartAt(element, IsDefinedValue(start) ? start : 0.0, static_cast<PointType*>(m_pAlignment->getStart()), 0.0);
    } else if (previous->getType() != eIrregularLine) {
      const EndValues end = EndOf(previous);
      if (end.end) {
        double station = StartStationOf(previous);
        double length = previous->getLength();
        if (!IsDefinedValue(station)) station = 0.0;
        if (!IsDefinedValue(length)) length = 0.0;
        // A predecessor starting at station 100 with length 50 puts the new element at 150, at its
        // end point and in its end direction. Undefined values were turned into 0 above so that
        // they cannot enter the sum.
        StartAt(element, station + length, end.end, end.direction);
      }
    }
  }
  m_pSelected = element;
}

// The element joins the geometry before its editor opens, so the editor works on one already in
// place. m_justAdded remembers it for ElementEdited, which takes it out again after a Cancel.
void CAlignEditor::AddElement(UINT command) {
  if (!m_pGeometry) return;
  CoordGeomType* element = nullptr;
  switch (command) {
    case kAddLine: {
      auto* l = new LineLQ(m_pGeometry);
      l->Init();
      element = l;
      break;
    }
    case kAddCurve: {
      auto* c = new CurveLQ(m_pGeometry);
      c->Init();
      element = c;
      break;
    }
    case kAddSpiral: {
      auto* s = new SpiralLQ(m_pGeometry);
      s->Init();
      element = s;
      break;
    }
    case kAddChain: element = new ChainLQ(m_pGeometry); break;
    case kAddSpiralCurveSpiral: {
      auto* entry = new SpiralLQ(m_pGeometry);
      entry->Init();
      // Each insertion selects its element, so the curve starts from the entry spiral and the exit
      // spiral from the curve.
      InsertElement(entry);
      auto* curve = new CurveLQ(m_pGeometry);
      curve->Init();
      InsertElement(curve);
      auto* exit = new SpiralLQ(m_pGeometry);
      exit->Init();
      InsertElement(exit);
      // The entry spiral must stay first: ElementEdited removes the group only when the element it
      // is given equals the front of this list.
      m_justAdded = {entry, curve, exit};
      // ElementEdited reads 0 as a cancelled editor, so the value is set to 1 before the editor
      // opens.
      m_nEditorResult = 1;
      HideModeless();
      m_pSCSEditor->ShowModeless(1);
      m_pOpenEditor = m_pSCSEditor.get();
      m_pSCSEditor->Open(entry, curve, exit, m_pAlignment, this);
      return;
    }
    default: return;
  }
  InsertElement(element);
  m_justAdded = {element};
  m_nEditorResult = 1;
  OpenEditorFor(element);
}

// Swaps this dialog for the editor of the element's kind. The kind is looked up twice because the
// editor's window is shown first and each Open has its own parameters.
void CAlignEditor::OpenEditorFor(CoordGeomType* element) {
  if (!element) return;
  CXGDialog* editor = nullptr;
  switch (element->getType()) {
    case eChain: editor = m_pChainEditor.get(); break;
    case eSpiral: editor = m_pSpiralEditor.get(); break;
    case eCurve: editor = m_pCurveEditor.get(); break;
    case eLine: editor = m_pLineEditor.get(); break;
    // Leaves before HideModeless, so a kind without an editor keeps this dialog on screen.
    default: return;
  }
  HideModeless();
  editor->ShowModeless(1);
  m_pOpenEditor = editor;
  switch (element->getType()) {
    case eChain: m_pChainEditor->Open(static_cast<ChainLQ*>(element), m_pAlignment, this); break;
    case eSpiral: m_pSpiralEditor->Open(static_cast<SpiralLQ*>(element), m_pAlignment, this); break;
    case eCurve: m_pCurveEditor->Open(static_cast<CurveLQ*>(element), this); break;
    case eLine: m_pLineEditor->Open(static_cast<LineLQ*>(element), m_pAlignment, this); break;
    default: break;
  }
}

// With nothing selected, OpenEditorFor returns without doing anything.
void CAlignEditor::EditElement() { OpenEditorFor(m_pSelected); }

// Takes the edit back after an element editor. It recomputes first, so that the length tested
// below is the current one, then drops elements that were cancelled or have no length, and brings
// grid, buttons and map up to date.
void CAlignEditor::ElementEdited(CoordGeomType* element) {
  m_pOpenEditor = nullptr;
  if (!m_pAlignment || !element) return;
  m_pAlignment->RecomputeGeometry(element);
  m_pSelected = element;
  // New elements left with Cancel right after Add go again (a curve would otherwise keep a
  // length made up from its unset points, and a group its curve and exit spiral).
  const std::vector<CoordGeomType*> added = m_justAdded;
  // Emptied at once, so that cancelling a later edit of the same element does not delete it; the
  // copy serves this call.
  m_justAdded.clear();
  if (m_nEditorResult == 0 && !added.empty() && added.front() == element) {
    for (CoordGeomType* e : added) RemoveElement(e);
    m_pSelected = nullptr;
    m_nSelectedRow = -1;
    m_pAlignment->RecomputeGeometry(nullptr);
  } else {
    const double length = element->getLength();
    // An element without a usable length is removed even after OK, as it would add nothing to the
    // alignment.
    if (!IsDefinedValue(length) || length == 0.0) {
      RemoveElement(element);
      m_pSelected = nullptr;
      m_nSelectedRow = -1;
    }
  }
  m_nEditorResult = 1;
  FillElementGrid();
  UpdateButtons();
  if (m_pAlignment->getNDCkey() != 0)
    tw::jobdata::GetModelSeams().draw->FlushContents(m_pAlignment->getNDCkey(), "geometry");
  DrawWorkArea(1);
}

// Takes the element out of the list and off the map before freeing it, because the map key is read
// from the element. The selection and the grid rows may still point to it, so the caller must
// clear the one and refill the other.
void CAlignEditor::RemoveElement(CoordGeomType* element) {
  ObjectCollection& list = m_pGeometry->GeomList();
  if (POSITION at = list.Find(element)) list.RemoveAt(at);
  if (element->getNDCkey() != 0) tw::jobdata::GetModelSeams().draw->DeleteByKey(element->getNDCkey());
  delete element;
}

void CAlignEditor::OnDeleteElement() {
  if (!m_pSelected) return;
  CString text;
  // The index counts from 0 and the question from 1: the third element has index 2 and is asked
  // about as 3.
  text.Format(Text(20089), m_nSelectedRow + 1);
  if (tw::roads::GetEditorUi().AskYesNo(Text(20088), text, this) != 1) return;
  RemoveElement(m_pSelected);
  m_pSelected = nullptr;
  m_nSelectedRow = -1;
  m_pAlignment->RecomputeGeometry(nullptr);
  FillElementGrid();
  m_bLayoutDirty = 1;
  Invalidate();
  DrawWorkArea(1);
}

// Redraws the editing copy. With fullRedraw 0 the alignment's copy stays and just the highlighted
// element changes, which is enough when a click moves the selection.
void CAlignEditor::DrawWorkArea(int fullRedraw) {
  auto& seam = *tw::jobdata::GetModelSeams().draw;
  seam.OpenSegmentByKey(theLXDoc().ModelKey());
  seam.OpenSubSegment("workarea");
  const long alignment = seam.OpenSubSegment("alignment");
  if (fullRedraw && m_pAlignment) {
    seam.FlushContents(alignment, "everything");
    m_pAlignment->DrawElements();
  }
  const long selected = seam.OpenSubSegment("selected");
  // The previous highlight is removed first; with no selection the segment is then left empty.
  seam.FlushContents(selected, "geometry");
  tw::roads::GetEditorUi().SetLineWeight(2.0);
  seam.SetColorByIndex("geometry", 1);
  if (m_pSelected) DrawElementOf(m_pSelected);
  // Four closes match the four opens: model, work area, alignment and selected. Another nested
  // segment would need the count raised, or it would stay open for later drawing.
  for (int i = 0; i < 4; ++i) seam.CloseSegment();
  seam.UpdateMap();
}

void CAlignEditor::UpdateButtons() {
  if (!GetSafeHwnd()) return;
  auto enable = [this](UINT id, bool on) {
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on ? TRUE : FALSE);
  };
  enable(kEditButton, m_pSelected != nullptr);
  enable(kDeleteButton, m_pSelected != nullptr);
  enable(kAddButton, true);
  // The caption follows m_bPreview, so whoever changes that flag must call this too.
  if (CWnd* w = GetDlgItem(kPreviewButton)) w->SetWindowText(Text(m_bPreview ? 20078 : 20077));
}

void CAlignEditor::SetupPreview() {
  CWnd* control = GetDlgItem(kPreview);
  if (!control) return;
  // The key is kept, so the control is attached once; if attaching gives 0, the next switch to the
  // preview tries again.
  if (m_nPreviewKey == 0) m_nPreviewKey = tw::shell::GetMapService().AttachHostedControl(control);
  if (m_nPreviewKey == 0 || g_previewSetUp) return;
  g_previewSetUp = true;
  HC_Open_Segment_By_Key(m_nPreviewKey);
  HC_Set_Handedness("right");
  // Including the model's segment lets the preview show the same drawing without a second copy, so
  // changes to the work area appear in it as well.
  if (theLXDoc().ModelKey() != 0) HC_Include_Segment_By_Key(theLXDoc().ModelKey());
  HC_Close_Segment();
}

// Lays out at once instead of waiting for a paint, so that the preview has its new place and size
// before it is redrawn.
void CAlignEditor::OnTogglePreview() {
  m_bPreview = m_bPreview ? 0 : 1;
  if (m_bPreview) SetupPreview();
  UpdateButtons();
  m_bLayoutDirty = 1;
  CRect area;
  GetClientRect(&area);
  RecalcLayout(&area);
  Layout(area);
  if (m_nPreviewKey != 0)
    if (NDCView* view = tw::shell::GetMapService().GetNDCView()) view->RedrawSegment(m_nPreviewKey);
  if (auto* control = dynamic_cast<CNDCControl*>(GetDlgItem(kPreview))) control->Redraw();
}

void CAlignEditor::OnShowMap() {
  // The key comes from SetupPreview, so this does nothing until the preview has been attached.
  if (m_nPreviewKey == 0) return;
  HideModeless();
  tw::roads::GetEditorUi().ShowMapView(this);
}

void CAlignEditor::OnPaint() {
  CRect area;
  if (!PaintAndLayout(area)) return;
  Layout(area);
}

// Places the controls by hand. At 240 x 320 with the area's top at 24, a button is 240 / 4 - 1 =
// 59 wide and the grid 320 - 24 - 34 - 34 = 228 high; with the preview, 102 replaces the first 34
// and the grid shrinks to 160.
void CAlignEditor::Layout(const CRect& area) {
  if (!m_pGrid->GetSafeHwnd()) return;
  CRect client;
  GetClientRect(&client);
  const int w = client.Width();
  const int bw = w / 4 - 1;
  const int gridTop = area.top;
  // At least 40 high, so that a very small window still gets a grid.
  const int gridHeight = std::max(40, client.Height() - gridTop - (m_bPreview ? 102 : 34) - 34);
  m_pGrid->MoveWindow(1, gridTop, w - 2, gridHeight);
  m_pGrid->ShowWindow(SW_SHOW);
  m_pGrid->ExpandColumnsToFit();
  const int bottom = client.bottom - 33;
  CWnd* preview = GetDlgItem(kPreview);
  auto place = [this](UINT id, int x, int y, int width) {
    if (CWnd* b = GetDlgItem(id)) {
      b->MoveWindow(x, y, std::max(0, width), 32);
      b->ShowWindow(SW_SHOW);
    }
  };
  if (m_bPreview) {
    // The 102 reserved above holds three buttons at steps of 33 beside the preview: for the sizes
    // above at 186, 219 and 252, ending before the bottom row at 287.
    const int top = gridTop + gridHeight + 2;
    if (preview) {
      preview->MoveWindow(1, top, w - bw - 4, bottom - top - 2);
      preview->ShowWindow(SW_SHOW);
    }
    place(kAddButton, w - bw - 1, top, bw);
    place(kDeleteButton, w - bw - 1, top + 33, bw);
    place(kEditButton, w - bw - 1, top + 66, bw);
  } else {
    if (preview) preview->ShowWindow(SW_HIDE);
    const int y = bottom - 33;
    place(kAddButton, 1, y, bw);
    place(kDeleteButton, 2 + bw, y, bw);
    place(kEditButton, 3 + 2 * bw, y, bw);
  }
  // The bottom row: first soft key, preview, map, second soft key.
  if (m_pKeys[0] && m_pKeys[0]->GetSafeHwnd()) m_pKeys[0]->MoveWindow(1, bottom, bw, 32);
  place(kPreviewButton, 2 + bw, bottom, bw);
  place(kMapButton, 3 + 2 * bw, bottom, bw);
  // The last key takes the width left over from the division by four: 58 in a window of 240, 61 in
  // one of 243.
  if (m_pKeys[1] && m_pKeys[1]->GetSafeHwnd()) m_pKeys[1]->MoveWindow(4 + 3 * bw, bottom, w - (4 + 3 * bw) - 1, 32);
  m_bLayoutDirty = 0;
}

BOOL CAlignEditor::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  switch (id) {
    case kAddLine:
    case kAddCurve:
    case kAddSpiral:
    case kAddSpiralCurveSpiral:
    // These ids arrive from the add menu, whose entries were given the same commands.
    case kAddChain: AddElement(id); return TRUE;
    case kEditButton: EditElement(); return TRUE;
    case kDeleteButton: OnDeleteElement(); return TRUE;
    case kPreviewButton: OnTogglePreview(); return TRUE;
    case kMapButton: OnShowMap(); return TRUE;
    case kAddButton:
      // The add button's menu sends the element commands.
      if (m_pAddMenu && m_pButtons[0] && m_pButtons[0]->GetSafeHwnd()) {
        CRect rc;
        m_pButtons[0]->GetWindowRect(&rc);
        // Bottom alignment at the button's top edge makes the menu open upwards, away from the
        // lower end of the window.
        m_pAddMenu->TrackPopupMenu(TPM_LEFTALIGN | TPM_BOTTOMALIGN, rc.left, rc.top, this);
      }
      return TRUE;
    case 1990: return TRUE;
    default: return CXGDialog::OnCommand(wParam, lParam);
  }
}

BOOL CAlignEditor::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
  // Only the common header is read up to here, because other controls send notifications that are
  // not NM_GRIDVIEW; the row and column are valid once the id matches the grid.
  if (!nm || nm->hdr.idFrom != static_cast<UINT_PTR>(kGridId)) return CXGDialog::OnNotify(wParam, lParam, result);
  if (result) *result = 0;
  if (nm->hdr.code == static_cast<UINT>(NM_CLICK)) {
    if (nm->iRow < 1) {
      m_nSelectedRow = -1;
      return TRUE;
    }
    m_pSelected = reinterpret_cast<CoordGeomType*>(m_pGrid->GetItemData(nm->iRow, 0));
    m_nSelectedRow = nm->iRow - 1;
    UpdateButtons();
    // The alignment itself has not changed, so redrawing the highlight is enough.
    DrawWorkArea(0);
  } else if (nm->hdr.code == static_cast<UINT>(NM_DBLCLK) && nm->iRow >= 1 && nm->iColumn == 0) {
    m_pSelected = reinterpret_cast<CoordGeomType*>(m_pGrid->GetItemData(nm->iRow, 0));
    m_nSelectedRow = nm->iRow - 1;
    EditElement();
  }
  return TRUE;
}

// The edits are already in the alignment, so OK recomputes and reports 1. The result must be set
// before Close, which passes it to the owner.
void CAlignEditor::OnOK() {
  if (m_pAlignment) m_pAlignment->RecomputeGeometry(nullptr);
  m_nResult = 1;
  Close();
}

// Restores the elements and length saved by Open. The backup is used here before Close frees it;
// without one there is nothing to restore and the dialog just closes with 0.
void CAlignEditor::OnCancel() {
  if (m_pBackup && m_pGeometry) {
    // The elements of the edit go with their map segments, or their drawing stays on the map.
    auto& seam = *tw::jobdata::GetModelSeams().draw;
    ObjectCollection& list = m_pGeometry->GeomList();
    for (POSITION pos = list.GetHeadPosition(); pos;) {
      Object* element = list.GetNext(pos);
      if (element && IsEditable(element->getType()) && element->getNDCkey() != 0) {
        seam.DeleteByKey(element->getNDCkey());
        // The segment is gone, so its key is cleared to keep it from being used or deleted a
        // second time.
        element->setNDCkey(0);
      }
    }
    m_pGeometry->CopyFrom(*m_pBackup);
    if (m_pAlignment) {
      // The recompute comes before the saved length is set, so that the saved value is the one
      // that stays.
      m_pAlignment->RecomputeGeometry(nullptr);
      // The length the grid kept up to date goes back with the elements.
      m_pAlignment->setLength(m_dBackupLength);
    }
  }
  m_nResult = 0;
  Close();
}

// Shared end of OK and Cancel: empties the work area, draws the alignment normally again and
// returns to the owner.
void CAlignEditor::Close() {
  m_pBackup.reset();
  auto& seam = *tw::jobdata::GetModelSeams().draw;
  seam.OpenSegmentByKey(theLXDoc().ModelKey());
  seam.OpenSubSegment("workarea");
  const long alignment = seam.OpenSubSegment("alignment");
  seam.FlushContents(alignment, "everything");
  seam.CloseSegment();
  seam.CloseSegment();
  seam.CloseSegment();
  // Open had emptied the elements' own segments, so stationing and elements are drawn afresh, or
  // the alignment would be missing from the map once the work area's copy is gone.
  if (m_pAlignment) {
    m_pAlignment->DrawStationing(1);
    if (m_pGeometry) {
      ObjectCollection& list = m_pGeometry->GeomList();
      for (POSITION pos = list.GetHeadPosition(); pos;) {
        Object* element = list.GetNext(pos);
        if (!element) continue;
        switch (element->getType()) {
          case eChain: static_cast<ChainLQ*>(element)->Draw(); break;
          case eSpiral: static_cast<SpiralLQ*>(element)->Draw(); break;
          case eCurve: static_cast<CurveLQ*>(element)->Draw(); break;
          case eLine: static_cast<LineLQ*>(element)->Draw(); break;
          default: break;
        }
      }
    }
  }
  seam.UpdateMap();
  HideModeless();
  // The owner's dialog is shown again before it reloads; without an owner this dialog is merely
  // hidden.
  if (m_pOwner) {
    if (CXGDialog* owner = m_pOwner->OwnerDialog()) owner->ShowModeless(1);
    m_pOwner->Reload(m_nResult);
  }
}
