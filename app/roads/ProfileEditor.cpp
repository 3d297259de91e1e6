/*
 * Shows a vertical profile as a grid of elements above a drawn view and writes cell edits directly
 * into the elements. Open copies the profile first, so that Cancel can put it back. Grid rows hold
 * raw pointers to the elements and m_pSelected points to one of them, so a change to the list must
 * be followed by a refill of the grid. The current station, m_dStation, ties clicks, edits and the
 * query field together: ElevationAt looks it up and DrawView marks it. A toggle swaps the elements
 * for computed high and low points, and Close hands the result to the owner.
 */
#include "app/roads/ProfileEditor.h"

#include <algorithm>
#include <cmath>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "app/jobdata/ProfileLQ.h"
#include "app/mapview/NDCControl.h"
#include "app/mapview/NDCView.h"
#include "app/roads/RoadEditorOwner.h"
#include "app/roads/RoadsGrid.h"
#include "app/roads/EditorSeams.h"
#include "app/shell/MapService.h"
#include "app/shell/SurveyUtility.h"
#include "platform/framework/Menu.h"
#include "platform/graphics/db/HC.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"
#include "tools/model/Profiles.h"

namespace {

CString Text(UINT id) { return ShellText(id); }
CSurveyUtility& Unit() { return tw::roads::GetEditorUi().Unit(); }
// An undefined value becomes an empty string, which SetGrade relies on to recognise rows without a
// station or elevation.
CString Dist(double v) { return IsDefinedValue(v) ? Unit().FormatDistance(v) : CString(); }

UINT KindText(LandXMLElemType type) {
  switch (type) {
    case ePVI: return 23902;
    case eParaCurve: return 23903;
    case eUnsymParaCurve: return 23904;
    case eCircCurve: return 23905;
    default: return 23902;
  }
}

// True for the elements whose elevation can be edited and whose station SelectElement takes over.
// Circular curves and null give false.
bool IsParabolicOrPVI(const Object* e) {
  return e && (e->getType() == ePVI || e->getType() == eParaCurve || e->getType() == eUnsymParaCurve);
}

constexpr COLORREF kGrey = RGB(230, 230, 230);

}  // namespace

CProfileEditor::CProfileEditor(CWnd* parent)
    : CXGDialog(kTemplate, parent),
      m_dStation(kNullValue),
      m_dElevation(kNullValue),
      m_pGrid(std::make_unique<CGridCtrl>()) {
  tw::grid::RegisterGridClass();
}

CProfileEditor::~CProfileEditor() {
  if (m_pMenu) m_pMenu->DestroyMenu();
}

BOOL CProfileEditor::OnInitDialog() {
  SetHelpPage(L"manual_entry_vertical_profile.htm");
  SetKeyLayout(1);
  SetLeftKey(GetDefaultKeyText(), 594);
  SetRightKey(GetAltRightKeyText(), 595);
  CXGDialog::OnInitDialog();
  // A placeholder in the dialog template is turned into the grid if there is one; otherwise the
  // grid is created with a token size, and Layout gives it the real one.
  if (GetDlgItem(kGridId) && !m_pGrid->GetSafeHwnd()) m_pGrid->SubclassDlgItem(kGridId, this);
  if (!m_pGrid->GetSafeHwnd()) m_pGrid->Create(CRect(0, 0, 10, 10), this, kGridId);
  m_pMenu = std::make_unique<CMenu>();
  m_pMenu->CreatePopupMenu();
  // Each command number is also the id of its menu text, and the loop needs the commands from
  // kNewPVI to kNewUnsymParaCurve to be consecutive.
  for (UINT command = kNewPVI; command <= kNewUnsymParaCurve; ++command)
    m_pMenu->AppendMenu(MF_STRING, command, Text(command));
  // The order matters: the first two buttons get the element menu, and SetCheck and GetCheck
  // expect the query toggle at index 3 and the high/low toggle at index 4.
  const UINT ids[5] = {kAddButton, kInsertButton, kDeleteButton, kQueryToggle, kHighLowToggle};
  const UINT texts[5] = {23889, 23890, 23891, 23892, 23894};
  for (int i = 0; i < 5; ++i) {
    if (!GetDlgItem(ids[i])) continue;
    m_pButtons[i] = std::make_unique<CBtn>();
    m_pButtons[i]->Initialize(this, static_cast<int>(ids[i]), 0, Text(texts[i]).GetString(), i >= 3 ? 1 : 0);
    m_pButtons[i]->SetWindowText(Text(texts[i]));
    if (i < 2) m_pButtons[i]->SetMenu(m_pMenu->GetSafeHmenu(), m_hWnd);
  }
  SetCheck(kQueryToggle, 0);
  if (CWnd* label = GetDlgItem(kStationLabel)) label->SetWindowText(Text(23907));
  if (CWnd* label = GetDlgItem(kElevationLabel)) label->SetWindowText(Text(23908));
  if (GetDlgItem(kStationField)) {
    m_pStationField = std::make_unique<CEditEx>();
    m_pStationField->SubclassDlgItem(kStationField, this);
    m_pStationField->Init(256, this);
  }
  if (GetDlgItem(kElevationField)) {
    m_pElevationField = std::make_unique<CEditEx>();
    m_pElevationField->SubclassDlgItem(kElevationField, this);
  }
  // A key of 0 means there is no view to draw in; DrawView then works out the extents and draws
  // nothing.
  if (CWnd* view = GetDlgItem(kView)) m_nViewKey = tw::shell::GetMapService().AttachHostedControl(view);
  return TRUE;
}

void CProfileEditor::SetCheck(UINT id, int on) {
  CBtn* b = id == kQueryToggle ? m_pButtons[3].get() : id == kHighLowToggle ? m_pButtons[4].get() : nullptr;
  if (!b || !b->GetSafeHwnd()) return;
  // The button kit keeps its own state; the check box drawn is the button's.
  b->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
  b->CButton::SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
}

// A toggle whose button does not exist reads as 0, so without a high/low toggle the editor stays
// with the element grid.
int CProfileEditor::GetCheck(UINT id) const {
  const CBtn* b = id == kQueryToggle ? m_pButtons[3].get() : id == kHighLowToggle ? m_pButtons[4].get() : nullptr;
  return b && b->GetSafeHwnd() && b->GetCheck() == BST_CHECKED ? 1 : 0;
}

int CProfileEditor::IsHighLowShown() const { return GetCheck(kHighLowToggle); }

// Edits go into the given profile itself, so the backup is taken before the grid offers anything
// to edit. With a null profile the method stops after resetting the state, and OnOK, AddElement
// and DrawView then return at once.
void CProfileEditor::Open(AlignmentLQ* alignment, ProfAlignLQ* profile, CRoadEditorOwner* owner) {
  ShowModeless(1);
  m_pAlignment = alignment;
  m_pProfile = profile;
  m_pOwner = owner;
  m_pSelected = nullptr;
  m_nResult = 0;
  m_pBackup.reset();
  if (!profile) return;
  SetTitle(Text(23895) + profile->getName());
  m_pBackup = std::make_unique<ProfAlignLQ>(profile->getParent());
  m_pBackup->Copy(profile);
  // The first station looked up is the alignment's start, or 0 when it has none. If the profile
  // has no elevation there, the elevation field stays blank.
  m_dStation = alignment && alignment->hasValue_StaStart() ? alignment->getStaStart() : 0.0;
  bool found = false;
  const double z = ElevationAt(m_dStation, &found);
  m_dElevation = found ? z : kNullValue;
  // Must be off before the grid is filled, because OnRowClick and OnCellEdit use the toggle to
  // decide whether a row stands for an element.
  SetCheck(kHighLowToggle, 0);
  FillElementGrid();
  UpdateButtons();
  DrawView();
  WriteFields();
}

double CProfileEditor::ElevationAt(double station, bool* found) {
  *found = false;
  if (!m_pProfile || !IsDefinedValue(station)) return kNullValue;
  double z = kNullValue;
  // The profile is queried by distance, not by station, so the station is converted first. An
  // undefined result counts as not found even when the lookup reports success.
  if (m_pProfile->ElevationAtStation(&z, m_pProfile->StationToDistance(station)) && IsDefinedValue(z)) {
    *found = true;
    return z;
  }
  return kNullValue;
}

void CProfileEditor::FillGrid() {
  if (IsHighLowShown()) FillHighLowList();
  else FillElementGrid();
}

void CProfileEditor::FillElementGrid() {
  CGridCtrl& g = *m_pGrid;
  if (!g.GetSafeHwnd()) return;
  // Ends a cell edit in progress before its row is deleted.
  g.CancelEditing();
  g.DeleteAllItems();
  g.SetColumnCount(6);
  g.SetRowCount(1);
  g.SetFixedRowCount(1);
  g.SetFixedColumnCount(1);
  g.SetEditable(TRUE);
  g.SetListMode(FALSE);
  for (int c = 0; c < 6; ++c) g.SetItemText(0, c, Text(23896 + c));
  if (!m_pProfile) return;
  PVIElementCollection& list = m_pProfile->PVIElements();
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    Object* e = list.GetNext(pos);
    if (!e) continue;
    const int row = g.InsertRow(Text(KindText(e->getType())));
    // The row borrows the element pointer and does not own it. OnRowClick, OnCellEdit and OnOK
    // read it back, so it must not outlive the element.
    g.SetItemData(row, 0, reinterpret_cast<LPARAM>(e));
    const double station = ProfAlign::GetStation(e);
    // An element without a station gets blank station and elevation cells, and SetGrade passes
    // over its row.
    if (IsDefinedValue(station)) {
      g.SetItemText(row, 1, Dist(station));
      g.SetItemText(row, 2, Dist(ProfAlign::GetElev(e)));
    }
    if (e->getType() == eParaCurve) {
      auto* c = static_cast<ParaCurve*>(e);
      g.SetItemText(row, 4, c->hasValue_Length() ? Dist(c->getLength()) : CString());
    } else if (e->getType() == eUnsymParaCurve) {
      auto* c = static_cast<UnsymParaCurve*>(e);
      g.SetItemText(row, 4, c->hasValue_LengthIn() ? Dist(c->getLengthIn()) : CString());
      g.SetItemText(row, 5, c->hasValue_LengthOut() ? Dist(c->getLengthOut()) : CString());
    }
    // The grade is computed from the other columns, so it is read-only for every type. The tests
    // below lock the cells that have no meaning for the given type, such as both lengths of a PVI.
    g.SetCellReadOnly(row, 3, 1, kGrey);
    if (e->getType() == ePVI) {
      g.SetCellReadOnly(row, 4, 1, kGrey);
      g.SetCellReadOnly(row, 5, 1, kGrey);
    } else if (e->getType() == eParaCurve) {
      g.SetCellReadOnly(row, 5, 1, kGrey);
    } else if (e->getType() == eCircCurve) {
      // Circular curves come from files: their station and elevation stay as read; column 5
      // takes the radius.
      g.SetCellReadOnly(row, 1, 1, kGrey);
      g.SetCellReadOnly(row, 2, 1, kGrey);
      g.SetCellReadOnly(row, 4, 1, kGrey);
    }
  }
  for (int r = 1; r < g.GetRowCount(); ++r) SetGrade(r);
  g.ExpandColumnsToFit();
  // Makes the next OnPaint run Layout even if the window size has not changed; the column widths
  // depend on the column count, which differs between the two lists.
  m_bFirstPaint = 1;
  Invalidate();
}

// Column 3: the grade in percent from the last row above that has a station, when both rows
// show an elevation; empty when the two stations are equal.
void CProfileEditor::SetGrade(int row) {
  CGridCtrl& g = *m_pGrid;
  if (row < 1 || row >= g.GetRowCount()) return;
  CString text;
  const CString stationText = g.GetItemText(row, 1);
  const CString elevationText = g.GetItemText(row, 2);
  if (!stationText.IsEmpty() && !elevationText.IsEmpty()) {
    // Rows without a station are skipped, but a row with a station and no elevation ends the
    // search and leaves the grade blank, so a grade does not bridge an incomplete point.
    for (int p = row - 1; p >= 1; --p) {
      const CString prevStation = g.GetItemText(p, 1);
      if (prevStation.IsEmpty()) continue;
      const CString prevElevation = g.GetItemText(p, 2);
      if (prevElevation.IsEmpty()) break;
      // The values are parsed from the cell texts, so the grade follows the figures as displayed,
      // rounding included.
      const double s1 = Unit().ParseDistance(prevStation), s2 = Unit().ParseDistance(stationText);
      const double z1 = Unit().ParseDistance(prevElevation), z2 = Unit().ParseDistance(elevationText);
      // The tolerance prevents a division by zero. From station 100 at elevation 50 to station 200
      // at elevation 52 the result is 2 / 100 * 100, shown as 2.0000.
      if (IsDefinedValue(s1) && IsDefinedValue(s2) && IsDefinedValue(z1) && IsDefinedValue(z2) &&
          std::fabs(s2 - s1) > 1e-9)
        text.Format(L"%.4f", (z2 - z1) / (s2 - s1) * 100.0);
      break;
    }
  }
  g.SetItemText(row, 3, text);
}

// These rows are computed points, not elements, and store no element pointer. That is why the
// click and edit handlers test the toggle before they read item data.
void CProfileEditor::FillHighLowList() {
  CGridCtrl& g = *m_pGrid;
  if (!g.GetSafeHwnd()) return;
  tw::roads::ResetListGrid(g, {23906, 23897, 23898});
  if (m_pProfile && m_pProfile->HasPVIs()) {
    double s = 0.0, z = 0.0;
    int high = 0;
    while (m_pProfile->NextHighLowPoint(&s, &z, &high)) {
      const int row = g.InsertRow(Text(high ? 23909 : 23910));
      g.SetItemText(row, 1, Dist(s));
      g.SetItemText(row, 2, Dist(z));
    }
  }
  g.ExpandColumnsToFit();
  m_bFirstPaint = 1;
  Invalidate();
}

// Brings the controls in line with the toggles and the selection. In the high/low list the three
// element buttons are disabled; insert and delete also need a selection. The query fields share
// their place with the view, so one is hidden when the other is shown.
void CProfileEditor::UpdateButtons() {
  if (!GetSafeHwnd()) return;
  const bool list = IsHighLowShown() != 0;
  auto enable = [this](UINT id, bool on) {
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on ? TRUE : FALSE);
  };
  enable(kAddButton, !list);
  enable(kInsertButton, !list && m_pSelected);
  enable(kDeleteButton, !list && m_pSelected);
  const bool query = GetCheck(kQueryToggle) != 0;
  for (UINT id : {kStationLabel, kElevationLabel, kStationField, kElevationField})
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(query ? SW_SHOW : SW_HIDE);
  if (CWnd* w = GetDlgItem(kView)) w->ShowWindow(query ? SW_HIDE : SW_SHOW);
}

void CProfileEditor::WriteFields() {
  if (!GetSafeHwnd()) return;
  m_strStation = Dist(m_dStation);
  m_strElevation = Dist(m_dElevation);
  if (CWnd* w = GetDlgItem(kStationField)) w->SetWindowText(m_strStation);
  if (CWnd* w = GetDlgItem(kElevationField)) w->SetWindowText(m_strElevation);
}

// An empty station field leaves m_dStation as it was. The elevation is not read back because it is
// a result, not an input.
void CProfileEditor::ReadFields() {
  if (CWnd* w = GetDlgItem(kStationField)) w->GetWindowText(m_strStation);
  if (!m_strStation.IsEmpty()) m_dStation = Unit().ParseDistance(m_strStation);
}

void CProfileEditor::DoDataExchange(CDataExchange* dx) {
  CXGDialog::DoDataExchange(dx);
  if (dx->m_bSaveAndValidate) ReadFields();
  else WriteFields();
}

void CProfileEditor::OnStationQuery() {
  ReadFields();
  bool found = false;
  const double z = ElevationAt(m_dStation, &found);
  m_dElevation = found ? z : kNullValue;
  // The station now comes from the field, not from an element; with the selection cleared,
  // DrawView leaves out the curve marks that would otherwise be placed around it.
  m_pSelected = nullptr;
  UpdateButtons();
  WriteFields();
  DrawView();
}

// Draws the profile, then the current station with its marks, and finally fits the view to the
// extents. Callers set m_dStation and m_pSelected beforehand, since both decide what is drawn.
void CProfileEditor::DrawView() {
  if (!m_pProfile) return;
  auto& seam = *tw::jobdata::GetModelSeams().draw;
  const bool live = m_nViewKey != 0;
  if (live) {
    seam.OpenSegmentByKey(m_nViewKey);
    seam.FlushContents(m_nViewKey, "geometry,segments");
    seam.SetVisibility("markers=on,lines=on");
    HC_Set_Color("lines=blue");
    m_pProfile->DrawProfile(1.0);
  } else {
    // Without a view the extents are still needed, because m_box is filled from them below.
    m_pProfile->ComputeExtents();
  }
  double low = m_pProfile->m_minElev, high = m_pProfile->m_maxElev;
  double first = m_pProfile->m_minSta, last = m_pProfile->m_maxSta;
  bool found = false;
  const double z = ElevationAt(m_dStation, &found);
  if (live) {
    seam.OpenSubSegment("sta");
    HC_Set_Color("lines=red,markers=black");
    HC_Set_Marker_Symbol("()");
    HC_Set_Marker_Size(1.0);
    if (found) {
      PNT a, b;
      crds_initPnt(&a);
      crds_initPnt(&b);
      // In this drawing E carries the station and N the elevation, with Z at 0. The line rises
      // from the lowest elevation of the profile to the profile at the current station.
      a.E = b.E = m_dStation;
      a.N = low;
      b.N = z;
      a.Z = b.Z = 0.0;
      seam.InsertLinePnts(a, b);
      seam.InsertMarker(m_dStation, z, 0.0);
      // A selected curve shows its beginning and end.
      double d1 = kNullValue, d2 = kNullValue;
      const bool symmetric = m_pSelected && m_pSelected->getType() == eParaCurve;
      if (symmetric) {
        // A symmetric curve reaches half its length to each side: 80 long at station 500, it is
        // marked at 460 and 540. An unsymmetric one with 30 in and 50 out is marked at 470 and
        // 550.
        d1 = d2 = static_cast<ParaCurve*>(m_pSelected)->getLength() / 2.0;
      } else if (m_pSelected && m_pSelected->getType() == eUnsymParaCurve) {
        d1 = static_cast<UnsymParaCurve*>(m_pSelected)->getLengthIn();
        d2 = static_cast<UnsymParaCurve*>(m_pSelected)->getLengthOut();
      }
      auto mark = [&](const char* name, double at) {
        bool ok = false;
        const double e = ElevationAt(at, &ok);
        // An end that falls where the profile has no elevation gets no mark. The test comes before
        // the subsegment is opened, so the early return leaves nothing to close.
        if (!ok) return;
        seam.OpenSubSegment(name);
        HC_Set_Color("lines=grey");
        if (symmetric) HC_Set_Marker_Symbol("x");
        seam.InsertMarker(at, e, 0.0);
        PNT p, q;
        crds_initPnt(&p);
        crds_initPnt(&q);
        p.E = q.E = at;
        p.N = low;
        q.N = e;
        p.Z = q.Z = 0.0;
        seam.InsertLinePnts(p, q);
        seam.CloseSegment();
      };
      if (IsDefinedValue(d1)) mark("bvc", m_dStation - d1);
      if (IsDefinedValue(d2)) mark("evc", m_dStation + d2);
    }
    // The first call closes "sta", the second the segment opened by key. Both opens happen whether
    // or not an elevation was found, so both closes stay outside that test.
    seam.CloseSegment();
    seam.CloseSegment();
  }
  // A level profile or a single station would give a box without height or width. A profile level
  // at 50 is widened to 50 to 52 so that the fit has an area to work with.
  if (IsDefinedValue(high) && high - low < 0.0001) high = low + 2.0;
  if (IsDefinedValue(last) && last - first < 0.0001) last = first + 2.0;
  m_box.valid = IsDefinedValue(last) && IsDefinedValue(high);
  // With undefined extents the box is marked invalid and its corners keep their old values, so
  // valid has to be tested before they are used.
  if (!m_box.valid) return;
  m_box.x1 = first;
  m_box.x2 = last;
  m_box.y1 = low;
  m_box.y2 = high;
  if (!live) return;
  double x0 = 0.0, y0 = 0.0, z0 = 0.0;
  // The fit is made relative to the local origin, x from the stations and y from the elevations.
  // With x0 at 1000, stations 1000 to 1500 become 0 to 500.
  seam.LocalOrigin(x0, y0, z0);
  // If the dialog item is itself a drawing control, it is fitted directly. Otherwise the map
  // service's view does the work and needs the key to know which segment is meant.
  if (auto* control = dynamic_cast<CNDCControl*>(GetDlgItem(kView))) {
    control->FitVolume(first - x0, last - x0, low - y0, high - y0, 0.05, 1);
    control->Redraw();
  } else if (NDCView* view = tw::shell::GetMapService().GetNDCView()) {
    view->FitVolume(first - x0, last - x0, low - y0, high - y0, m_nViewKey, 0.05, 1);
    view->RedrawSegment(m_nViewKey);
  }
}

void CProfileEditor::OnRowClick(int row, int col) {
  // Cleared first, so a click on the header or in the high/low list ends with no element selected.
  m_pSelected = nullptr;
  if (row < 1) return;
  CGridCtrl& g = *m_pGrid;
  if (IsHighLowShown()) {
    // A high or low point is known only by its cell text, so the station is parsed back from there
    // and moves the mark in the view.
    const CString text = g.GetItemText(row, 1);
    if (!text.IsEmpty()) {
      m_dStation = Unit().ParseDistance(text);
      bool found = false;
      const double z = ElevationAt(m_dStation, &found);
      if (found) m_dElevation = z;
      WriteFields();
      DrawView();
    }
    return;
  }
  auto* e = reinterpret_cast<Object*>(g.GetItemData(row, 0));
  if (!e) return;
  if (col == 0) g.SetSelectedRange(row, 1, row, g.GetColumnCount() - 1);
  // A circular curve gives false: it becomes the selection, so insert and delete work on it, but
  // the station and the drawing stay as they are.
  if (SelectElement(e)) DrawView();
  UpdateButtons();
}

// Writes one cell into its element at once; there is no separate apply step. Empty text becomes
// kNullValue, which clears a station, an elevation or a curve length. A column that does not apply
// to the element type returns early and leaves the selection and the view alone.
void CProfileEditor::OnCellEdit(int row, int col, const CString& text) {
  CGridCtrl& g = *m_pGrid;
  if (row < 1 || row >= g.GetRowCount() || IsHighLowShown()) return;
  auto* e = reinterpret_cast<Object*>(g.GetItemData(row, 0));
  if (!e) return;
  const double v = text.IsEmpty() ? kNullValue : Unit().ParseDistance(text);
  // Formatting the parsed number again gives the cell the program's own notation instead of the
  // text as typed.
  const CString shown = Dist(v);
  auto* vertical = dynamic_cast<VerticalElement*>(e);
  switch (col) {
    case 1:
      if (e->getType() == eCircCurve || !vertical) return;
      vertical->setStation(v);
      g.SetItemText(row, 1, shown);
      break;
    case 2:
      if (!IsParabolicOrPVI(e) || !vertical) return;
      vertical->setElevation(v);
      g.SetItemText(row, 2, shown);
      break;
    case 4:
      if (e->getType() == eParaCurve) {
        if (IsDefinedValue(v)) static_cast<ParaCurve*>(e)->setLength(v);
        else static_cast<ParaCurve*>(e)->resetValue_Length();
      } else if (e->getType() == eUnsymParaCurve) {
        if (IsDefinedValue(v)) static_cast<UnsymParaCurve*>(e)->setLengthIn(v);
        else static_cast<UnsymParaCurve*>(e)->resetValue_LengthIn();
      } else {
        return;
      }
      g.SetItemText(row, 4, shown);
      break;
    case 5:
      if (e->getType() == eUnsymParaCurve) {
        if (IsDefinedValue(v)) static_cast<UnsymParaCurve*>(e)->setLengthOut(v);
        else static_cast<UnsymParaCurve*>(e)->resetValue_LengthOut();
        g.SetItemText(row, 5, shown);
      } else if (e->getType() == eCircCurve) {
        if (IsDefinedValue(v)) static_cast<CircCurve*>(e)->setRadius(v);
        g.SetItemText(row, 5, shown);
      } else {
        return;
      }
      break;
    default: return;
  }
  // A station or elevation enters two grades, the one leading to this row and the one leading on
  // to the next. For the last row, SetGrade ignores the index past the end.
  if (col == 1 || col == 2) {
    SetGrade(row);
    SetGrade(row + 1);
  }
  SelectElement(e);
  UpdateButtons();
  DrawView();
}

// Makes the element current and, unless it is a circular curve, moves the station and elevation to
// it. The result tells the caller whether the station was taken over. The element's own station is
// used, while the elevation is that of the profile there, which on a curve can differ from the
// element's own.
bool CProfileEditor::SelectElement(Object* e) {
  m_pSelected = e;
  if (!IsParabolicOrPVI(e)) return false;
  m_dStation = ProfAlign::GetStation(e);
  bool found = false;
  const double z = ElevationAt(m_dStation, &found);
  m_dElevation = found ? z : kNullValue;
  return true;
}

// Creates an empty element whose values are then typed into the grid. In insert mode it goes
// before the selected element; in add mode, or when the selection is not in the list, it goes to
// the end.
void CProfileEditor::AddElement(UINT command) {
  if (!m_pProfile) return;
  Object* e = nullptr;
  switch (command) {
    case kNewPVI: e = new PVILQ(m_pProfile); break;
    case kNewParaCurve: e = new ParaCurve(m_pProfile); break;
    case kNewUnsymParaCurve: e = new UnsymParaCurve(m_pProfile); break;
    default: return;
  }
  PVIElementCollection& list = m_pProfile->PVIElements();
  POSITION at = m_nAddMode == 0 && m_pSelected ? list.Find(m_pSelected) : nullptr;
  if (at) list.InsertBefore(at, e);
  else list.AddTail(e);
  m_pSelected = nullptr;
  FillGrid();
  UpdateButtons();
  DrawView();
}

void CProfileEditor::OnDeleteElement() {
  if (!m_pSelected || !m_pProfile) return;
  CString text;
  text.Format(Text(23913), Dist(ProfAlign::GetStation(m_pSelected)).GetString(),
              Dist(ProfAlign::GetElev(m_pSelected)).GetString());
  // An answer other than 1 keeps the element.
  if (tw::roads::GetEditorUi().AskYesNo(Text(23912), text, this) != 1) return;
  PVIElementCollection& list = m_pProfile->PVIElements();
  // The element leaves the list before it is deleted, so the list does not keep a dangling
  // pointer. The refill below does the same for the grid row.
  if (POSITION at = list.Find(m_pSelected)) list.RemoveAt(at);
  delete m_pSelected;
  // Must be null before DrawView, which reads the type and lengths of the selected element.
  m_pSelected = nullptr;
  FillGrid();
  UpdateButtons();
  DrawView();
}

void CProfileEditor::OnHighLowToggle() {
  // The rows are about to change their meaning, so a selection made in the other list is dropped.
  m_pSelected = nullptr;
  FillGrid();
  UpdateButtons();
}

void CProfileEditor::OnQueryToggle() { UpdateButtons(); }

BOOL CProfileEditor::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  auto popup = [&](UINT button) {
    CWnd* b = GetDlgItem(button);
    if (!b || !m_pMenu) return;
    CRect rc;
    b->GetWindowRect(&rc);
    m_pMenu->TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN, rc.left, rc.bottom, this);
  };
  switch (id) {
    case kAddButton:
      // Both buttons open the same menu with the same commands. The mode is stored before the menu
      // appears because AddElement has no other way to tell which button was used.
      m_nAddMode = 1;
      popup(kAddButton);
      return TRUE;
    case kInsertButton:
      m_nAddMode = 0;
      popup(kInsertButton);
      return TRUE;
    case kNewPVI:
    case kNewParaCurve:
    case kNewUnsymParaCurve: AddElement(id); return TRUE;
    case kDeleteButton: OnDeleteElement(); return TRUE;
    case kQueryToggle: OnQueryToggle(); return TRUE;
    case kHighLowToggle: OnHighLowToggle(); return TRUE;
    case kStationField:
      // The lookup waits until the field loses the focus; a half-typed station is not queried.
      if (code == EN_KILLFOCUS) OnStationQuery();
      return TRUE;
    default: return CXGDialog::OnCommand(wParam, lParam);
  }
}

BOOL CProfileEditor::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
  // Messages from other controls go to the base class. The id is tested before the rest of the
  // structure is read, as the grid's fields exist only in its own notifications.
  if (!nm || nm->hdr.idFrom != static_cast<UINT_PTR>(kGridId)) return CXGDialog::OnNotify(wParam, lParam, result);
  if (result) *result = 0;
  if (nm->hdr.code == static_cast<UINT>(NM_CLICK)) {
    OnRowClick(nm->iRow, nm->iColumn);
  } else if (nm->hdr.code == GVN_ENDLABELEDIT) {
    OnCellEdit(nm->iRow, nm->iColumn, reinterpret_cast<const GV_DISPINFO*>(lParam)->item.strText);
    if (result) *result = -1;  // the cell already shows the formatted value
  }
  return TRUE;
}

// Closes only when the profile reports no invalid element. Otherwise the message is shown, the
// offending row is focused and selected, and the dialog stays open with the edits and the backup
// intact.
void CProfileEditor::OnOK() {
  if (!m_pProfile) return;
  if (Object* bad = m_pProfile->FindInvalidPVI()) {
    tw::roads::GetEditorUi().ShowMessage(GetTitle(), Text(23911), this);
    // Only element rows carry the pointers compared below, so the high/low list has to give way to
    // them before the search.
    SetCheck(kHighLowToggle, 0);
    FillElementGrid();
    CGridCtrl& g = *m_pGrid;
    for (int r = 1; r < g.GetRowCount(); ++r) {
      if (reinterpret_cast<Object*>(g.GetItemData(r, 0)) != bad) continue;
      g.SetFocusCell(r, 1);
      g.SetSelectedRange(r, 0, r, g.GetColumnCount() - 1);
      break;
    }
    m_pSelected = bad;
    UpdateButtons();
    return;
  }
  m_nResult = 1;
  Close();
}

void CProfileEditor::OnCancel() {
  // Restores the profile while the backup still exists, since Close frees it.
  if (m_pProfile && m_pBackup) m_pProfile->Copy(m_pBackup.get());
  m_nResult = 0;
  Close();
}

// Shared end of OK and Cancel. The result must be set beforehand, because Reload receives it: 1
// after OK, 0 after Cancel. The owner's dialog is shown again before it is told to reload.
void CProfileEditor::Close() {
  m_pBackup.reset();
  m_pSelected = nullptr;
  HideModeless();
  if (m_pOwner) {
    if (CXGDialog* owner = m_pOwner->OwnerDialog()) owner->ShowModeless(1);
    m_pOwner->Reload(m_nResult);
  }
}

// A set m_bFirstPaint forces a layout even when PaintAndLayout reports nothing to do. The area is
// then worked out here from the client rectangle.
void CProfileEditor::OnPaint() {
  CRect area;
  const bool dirty = m_bFirstPaint != 0;
  if (!PaintAndLayout(area) && !dirty) return;
  if (dirty) {
    GetClientRect(&area);
    RecalcLayout(&area);
  }
  Layout(area);
}

void CProfileEditor::Layout(const CRect& area) {
  if (!m_pGrid->GetSafeHwnd()) return;
  // Cleared only once the grid has a window; a call that comes earlier leaves the flag set, so the
  // layout is tried again at the next paint.
  m_bFirstPaint = 0;
  CRect client;
  GetClientRect(&client);
  const int w = client.Width();
  const int key = GetKeyHeight();
  const int cell = w / 4;
  const int bottom = client.bottom - key - 1;
  // The bottom row: first soft key, the two toggles, second soft key.
  if (m_pKeys[0] && m_pKeys[0]->GetSafeHwnd()) m_pKeys[0]->MoveWindow(1, bottom, cell - 1, key);
  if (CWnd* b = GetDlgItem(kQueryToggle)) b->MoveWindow(cell, bottom, cell - 1, key);
  if (CWnd* b = GetDlgItem(kHighLowToggle)) b->MoveWindow(2 * cell, bottom, cell - 1, key);
  // The last key takes what the division by four leaves over: at a width of 243 each cell is 60,
  // and this key starts at 180 and is 62 wide.
  if (m_pKeys[1] && m_pKeys[1]->GetSafeHwnd()) m_pKeys[1]->MoveWindow(3 * cell, bottom, w - 3 * cell - 1, key);
  const int top = area.top;
  // A window wider than it is high counts as landscape even when the device does not report it.
  const bool landscape = tw::roads::GetEditorUi().IsLandscape() != 0 || w > client.Height();
  int viewTop = 0;
  if (landscape) {
    const int bw = w / 6;
    int y = top;
    for (UINT id : {kAddButton, kInsertButton, kDeleteButton}) {
      if (CWnd* b = GetDlgItem(id)) b->MoveWindow(1, y, bw - 2, key);
      y += key;
    }
    // The buttons are stacked on the left here, and the grid is three keys high to match the three
    // of them.
    m_pGrid->MoveWindow(bw, top, w - bw - 1, 3 * key);
    viewTop = top + 3 * key + 2;
  } else {
    const int bw = w / 3;
    int x = 1;
    for (UINT id : {kAddButton, kInsertButton, kDeleteButton}) {
      if (CWnd* b = GetDlgItem(id)) b->MoveWindow(x, top, bw - 2, key / 2 + 4);
      x += bw;
    }
    const int gridTop = top + key / 2 + 6;
    // In portrait the grid and the view share the height left under the buttons. With bottom at
    // 289 and gridTop at 45, 242 remain: the grid gets 121, and the view starts at 168.
    const int remaining = bottom - gridTop - 2;
    m_pGrid->MoveWindow(1, gridTop, w - 2, remaining / 2);
    viewTop = gridTop + remaining / 2 + 2;
  }
  // The lower limit keeps the height positive when a small window leaves no room.
  const int viewHeight = std::max(10, bottom - viewTop - 2);
  if (CWnd* v = GetDlgItem(kView)) v->MoveWindow(1, viewTop, w - 2, viewHeight);
  // The query fields in the view's band, two rows vertically centred.
  const int rowY = viewTop + viewHeight / 2 - 24;
  if (CWnd* l = GetDlgItem(kStationLabel)) l->MoveWindow(4, rowY, w / 3, 22);
  if (CWnd* f = GetDlgItem(kStationField)) f->MoveWindow(w / 3 + 8, rowY, w / 2, 22);
  if (CWnd* l = GetDlgItem(kElevationLabel)) l->MoveWindow(4, rowY + 26, w / 3, 22);
  if (CWnd* f = GetDlgItem(kElevationField)) f->MoveWindow(w / 3 + 8, rowY + 26, w / 2, 22);
  m_pGrid->ShowWindow(SW_SHOW);
  CRect gridRect;
  m_pGrid->GetClientRect(&gridRect);
  const int columns = m_pGrid->GetColumnCount();
  // The columns share the width equally but do not go below 20 pixels: 240 gives 40 for each of
  // the six element columns, or 80 for each of the three in the high/low list.
  if (columns > 0)
    for (int c = 0; c < columns; ++c) m_pGrid->SetColumnWidth(c, std::max(20, gridRect.Width() / columns));
  UpdateButtons();
  // The view draws once it has its place and size.
  if (m_nViewKey != 0) DrawView();
}
