/*
 * Runs the two dialogs that build a list of points, each fixed by its distances from A and B and a
 * side. The add dialog edits a fresh record by reference, and the main dialog takes it into the
 * list only after OK. Distances, flips and stores then act on the row that m_pCurrent points at,
 * and Fill rebuilds the grid after each change. Positions are not kept up to date along the way:
 * Compute works them out when a point is stored or drawn. Fixing A or B through ResolvePoint must
 * come first, as Compute fails without both.
 */
#include "app/measure/TrilaterationDlg.h"
#include "app/measure/JobPointsCalls.h"

#include <cassert>
#include <cwchar>

#include "app/measure/InstrumentCalls.h"
#include "app/measure/HostCalls.h"
#include "app/measure/ManualDlgs.h"
#include "app/measure/MeasureCalc.h"
#include "app/measure/SurveyManager.h"
#include "app/measure/MainFrameCalls.h"
#include "app/measure/MapCalls.h"
#include "app/shell/LindquayApp.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/PntNames.h"

using namespace tw::measure;

namespace {

CString Text(int id) { return host::Text(id); }
bool Has(double v) { return v != kNull; }

// The destination must hold width + 1 characters. wcsncpy writes no terminator when the source has
// width characters or more, so the last line sets it in every case.
void CopyText(wchar_t* to, const CString& from, size_t width) {
  std::wcsncpy(to, from.GetString(), width);
  to[width] = L'\0';
}

CString CurrentCode() {
  CString code;
  if (CLindquayApp* app = GetLindquayApp()) app->GetCurrentCode(code);
  return code;
}

}  // namespace

// --- the add dialog ---------------------------------------------------------------------------------------

CTrilaterationAddDlg::CTrilaterationAddDlg(structObsRec& rec) : CMeasureDialog(kTemplate), m_rec(rec) {}

BOOL CTrilaterationAddDlg::OnInitDialog() {
  SetTitle(Text(28750));
  SetHelpPage(L"trilateration.htm");
  SetKeyLayout(1);
  SetRightKey(GetAltRightKeyText(), -1);
  CMeasureDialog::OnInitDialog();
  SetDlgItemText(kCode, Text(28751));
  m_name.SubclassDlgItem(kName, this);
  m_name.Init(256);
  Show();
  return TRUE;
}

// Rewrites the fields from the record, so typed text must have reached the record first. An empty
// code shows a placeholder text that never enters the record.
void CTrilaterationAddDlg::Show() {
  if (!GetSafeHwnd()) return;
  SetDlgItemText(kName, m_rec.pnt.name);
  SetDlgItemText(kCode, m_rec.pnt.code[0] ? CString(m_rec.pnt.code) : Text(28752));
  CheckRadioButton(kLeftSide, kRightSide, m_rec.side == 1 ? kRightSide : kLeftSide);
}

// Name and code are cut to the record's widths.
void CTrilaterationAddDlg::TakeName() {
  CString t;
  GetDlgItemText(kName, t);
  t.Trim();
  CopyText(m_rec.pnt.name, t, 32);
}

BOOL CTrilaterationAddDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  // Taking the name as the field loses focus keeps it from being overwritten when Show runs after
  // a code is picked.
  if (id == kName && code == EN_KILLFOCUS) {
    TakeName();
    return CMeasureDialog::OnCommand(wParam, lParam);
  }
  if (code == BN_CLICKED) {
    switch (id) {
      case kCode: {
        CString c = m_rec.pnt.code;
        if (host::SelectCode(c) == 1) CopyText(m_rec.pnt.code, c, 64);
        Show();
        return TRUE;
      }
      case kLeftSide: m_rec.side = 0; return TRUE;
      case kRightSide: m_rec.side = 1; return TRUE;
      default: break;
    }
  }
  return CMeasureDialog::OnCommand(wParam, lParam);
}

// The name is read again here because OK can arrive while the name field still has the focus.
// Returning without the base call leaves the dialog open.
void CTrilaterationAddDlg::OnOK() {
  TakeName();
  // A point needs a name.
  if (!m_rec.pnt.name[0]) return;
  CMeasureDialog::OnOK();
}

// --- the trilateration dialog -------------------------------------------------------------------------------

CTrilaterationDlg::CTrilaterationDlg() : CMeasureDialog(host::IsLandscape() ? kWide : kTall) {}
// Defined here, where CGridCtrl is a complete type; the header only declares it, and the
// unique_ptr to the grid needs the full type to delete it.
CTrilaterationDlg::~CTrilaterationDlg() = default;

void CTrilaterationDlg::Reset() {
  assert(tw::IsUiThread());
  // With an empty list nothing is asked, and A and B stay as they are. Any answer but yes keeps
  // the list and both points.
  if (!m_points.empty() && host::AskYesNo(Text(28753), Text(28756)) == 1) {
    m_bHasA = m_bHasB = false;
    // Cleared before the records go, since it points into one of them.
    m_pCurrent = nullptr;
    m_nDistanceIndex = -1;
    m_strA.Empty(), m_strB.Empty();
    if (GetSafeHwnd()) SetDlgItemText(kPointA, m_strA), SetDlgItemText(kPointB, m_strB);
    m_points.clear();
  }
  Fill();
}

// Returns the current record only if the list still owns it, so callers get null both for no
// selection and for a pointer that is not in the list.
structObsRec* CTrilaterationDlg::Selected() const {
  for (const auto& p : m_points)
    if (p.get() == m_pCurrent) return m_pCurrent;
  return nullptr;
}

void CTrilaterationDlg::OnRowClick(int gridRow) {
  if (gridRow < 1 || gridRow > static_cast<int>(m_points.size())) return;
  // Row 0 is the header, so row 3 is m_points[2]. The raw pointer survives growth of the vector
  // because the records live on the heap and only their owners move.
  m_pCurrent = m_points[static_cast<size_t>(gridRow - 1)].get();
  if (m_grid && m_grid->GetSafeHwnd()) m_grid->SetSelectedRange(gridRow, 0, gridRow, 4, TRUE);
}

// Cells lie row by row, five to a row: row 2, column 3 is index 13.
CString CTrilaterationDlg::CellText(int row, int col) const {
  const size_t i = static_cast<size_t>(row * 5 + col);
  return i < m_cells.size() ? m_cells[i] : CString();
}

// The texts are built before the grid is checked, so CellText works without a window. Two points
// give three rows and 15 cells.
void CTrilaterationDlg::Fill() {
  const int rows = static_cast<int>(m_points.size()) + 1;
  m_cells.assign(static_cast<size_t>(rows * 5), CString());
  for (int c = 0; c < 5; ++c) m_cells[static_cast<size_t>(c)] = Text(28757 + c);
  int selected = 0;
  for (int r = 1; r < rows; ++r) {
    const structObsRec& p = *m_points[static_cast<size_t>(r - 1)];
    CString* c = &m_cells[static_cast<size_t>(r * 5)];
    c[0] = p.pnt.name;
    if (Has(p.distA)) c[1] = host::FormatDistance(p.distA);
    if (Has(p.distB)) c[2] = host::FormatDistance(p.distB);
    c[3] = Text(p.side == 1 ? 28767 : 28768);
    c[4] = Text(p.stored ? 28770 : 28769);
    if (&p == m_pCurrent) selected = r;
  }
  if (!m_grid || !m_grid->GetSafeHwnd()) return;
  CGridCtrl& g = *m_grid;
  g.SetRowCount(rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 5; ++c) g.SetItemText(r, c, CellText(r, c));
  // Zero means that no listed point is current, as row 0 is the header.
  if (selected > 0) {
    g.SetSelectedRange(selected, 0, selected, 4, TRUE);
    g.SetFocusCell(selected, 0);
  }
  g.Refresh();
}

// The record is written only on success, and its height is simply taken from A.
int CTrilaterationDlg::Compute(structObsRec& rec) {
  if (!m_bHasA || !m_bHasB) return 0;
  PNT x;
  if (!Trilaterate(m_a, m_b, rec.distA, rec.distB, rec.side, &x)) return 0;
  rec.pnt.E = x.E, rec.pnt.N = x.N, rec.pnt.Z = m_a.Z;
  return 1;
}

CString CTrilaterationDlg::NextFreeName() const {
  SurveyManager* m = SurveyManager::Instance();
  if (m_points.empty()) return m ? m->GetNextPointIdStr() : CString(L"1");
  CString name = m_points.back()->pnt.name;
  CPntNames names;
  names.SetMaxNameLen(32);
  auto taken = [&](const CString& n) {
    for (const auto& p : m_points)
      if (n == p->pnt.name) return true;
    return false;
  };
  // Ends after at most one more increment than there are points, even if a name stops changing.
  // With names 8 and 7 in that order, it starts at 7, finds 7 and 8 taken and gives 9.
  for (size_t guard = 0; taken(name) && guard <= m_points.size(); ++guard) names.IncrementName(name);
  return name;
}

int CTrilaterationDlg::RunAddDialog(structObsRec& rec) {
  CTrilaterationAddDlg dlg(rec);
  return dlg.DoModal() == IDOK ? 1 : 0;
}

void CTrilaterationDlg::OnAdd() {
  auto rec = std::make_unique<structObsRec>();
  crds_initPnt(&rec->pnt);
  CopyText(rec->pnt.name, NextFreeName(), 32);
  CopyText(rec->pnt.code, CurrentCode(), 64);
  rec->side = m_nDefaultSide;
  // Cancelling drops the record here, before the default side, the current code or the list is
  // touched.
  if (!RunAddDialog(*rec)) return;
  m_nDefaultSide = rec->side;
  if (CLindquayApp* app = GetLindquayApp()) app->SetCurrentCode(rec->pnt.code);
  // The address must be taken before the move empties rec; the record itself stays where it is.
  m_pCurrent = rec.get();
  m_points.push_back(std::move(rec));
  Fill();
  if (m_grid && m_grid->GetSafeHwnd()) m_grid->EnsureVisible(static_cast<int>(m_points.size()), 0);
}

int CTrilaterationDlg::RunDistanceDialog(int titleId, double& distance) {
  CManualDistanceDlg dlg;
  dlg.m_strTitle = Text(titleId);
  dlg.m_nKind = 0;
  dlg.m_bShowSlope = 0;
  if (Has(distance)) dlg.m_dDistance = distance;
  if (dlg.DoModal() != IDOK) return 0;
  distance = dlg.m_dDistance;
  return 1;
}

// Stored points are locked. The dialog edits a copy, so cancelling keeps the old distance.
void CTrilaterationDlg::EnterDistance(int index) {
  structObsRec* p = Selected();
  if (!p || p->stored) return;
  m_nDistanceIndex = index;
  double d = index == 0 ? p->distA : p->distB;
  if (!RunDistanceDialog(index == 0 ? 28764 : 28765, d)) return;
  (index == 0 ? p->distA : p->distB) = d;
  Fill();
}

void CTrilaterationDlg::OnFlip() {
  structObsRec* p = Selected();
  if (!p || p->stored) return;
  // Swaps 0 and 1.
  p->side = 1 - p->side;
  Fill();
}

void CTrilaterationDlg::OnStore() {
  structObsRec* p = Selected();
  // Compute comes last because it writes the position into the record, which must not happen to a
  // stored point.
  if (!p || p->stored || !Compute(*p)) return;
  Seams& s = GetSeams();
  // The store dialog works on a copy, which replaces the listed record only when storing succeeds.
  PNT rec = p->pnt;
  int traverse = 0;
  if (points::StoreWithDialog(&rec, 49, nullptr, Text(28753), &traverse) != 1) return;
  p->pnt = rec;
  p->stored = 1;
  CString note;
  // The arguments must match the placeholders of the text resource in order and type: name and
  // distance of A, name and distance of B, then the side.
  note.Format(Text(15109).GetString(), m_a.name, p->distA, m_b.name, p->distB,
              Text(p->side == 1 ? 15107 : 15108).GetString());
  s.raw->WriteNote(note);
  s.raw->WriteStorePoint(rec);
  Fill();
}

void CTrilaterationDlg::DrawConstruction(bool clearOnly) {
  map::ClearConstructionLines(0);
  map::ClearConstructionLines(1);
  for (int set = 0; set < 3; ++set) map::ClearWorkareaMarkers(set);
  if (!clearOnly) {
    if (m_bHasA) map::DrawWorkareaMarker(m_a, 2742, 0);
    if (m_bHasB) map::DrawWorkareaMarker(m_b, 2743, 1);
    // A and B at the same plan position define no line, so neither segment nor circles are drawn.
    if (m_bHasA && m_bHasB && (m_a.E != m_b.E || m_a.N != m_b.N)) {
      map::DrawConstructionSegment(m_a, m_b, 1, 0);
      if (structObsRec* p = Selected()) {
        if (Has(p->distA)) map::DrawConstructionCircle(m_a, p->distA, 5, 1);
        if (Has(p->distB)) map::DrawConstructionCircle(m_b, p->distB, 5, 1);
        // A stored point keeps where it was stored.
        structObsRec shown = *p;
        // Compute runs on the copy, so drawing leaves the listed record unchanged.
        if (Has(p->distA) && Has(p->distB) && (p->stored || Compute(shown))) map::DrawWorkareaMarker(shown.pnt, 521, 2);
      }
    }
  }
  map::Update();
}

void CTrilaterationDlg::OnMap() {
  mainframe::HideMapText(0);
  DrawConstruction(false);
  HideModeless();
  mainframe::ShowMapViewBar(this);
}

// A name field's text without the tap hint it may show.
CString CTrilaterationDlg::FieldText(int id) const {
  CString t;
  const CEditEx& e = id == kPointA ? m_editA : m_editB;
  if (e.GetSafeHwnd()) e.GetWindowTextW(t);
  t.Trim();
  return t;
}

// An empty name clears the point silently, an unknown one after a message. The old coordinates
// stay in m_a or m_b but count for nothing while the flag is false.
void CTrilaterationDlg::ResolvePoint(int id) {
  mainframe::HideMapText(1);
  CString name = FieldText(id);
  PNT& point = id == kPointA ? m_a : m_b;
  bool& has = id == kPointA ? m_bHasA : m_bHasB;
  CString& text = id == kPointA ? m_strA : m_strB;
  CgPoint* p = name.IsEmpty() ? nullptr : points::Lookup(name);
  if (p) {
    points::GetPnt(p, &point);
    has = true;
    text = name;
  } else {
    if (!name.IsEmpty()) host::Message(Text(28753), Text(28762));
    has = false;
    text.Empty();
    if (GetSafeHwnd()) SetDlgItemText(id, text);
    (id == kPointA ? m_editA : m_editB).Init(312);
  }
  DrawConstruction(false);
}

BOOL CTrilaterationDlg::OnInitDialog() {
  SetTitle(Text(28753));
  SetHelpPage(L"trilateration.htm");
  SetKeyLayout(3);
  SetLeftKey(Text(28754), -1);
  SetMiddleKey(Text(28755), -1);
  SetRightKey(GetAltRightKeyText(), -1);
  CMeasureDialog::OnInitDialog();
  SetDlgItemText(kAdd, Text(28771));
  SetDlgItemText(kStore, Text(28772));
  SetDlgItemText(kMap, Text(28773));
  SetDlgItemText(kFlip, Text(28774));
  m_editA.SubclassDlgItem(kPointA, this);
  m_editB.SubclassDlgItem(kPointB, this);
  m_editA.Init(312);
  m_editB.Init(312);
  // Puts back the names held in the members, which outlive the window.
  SetDlgItemText(kPointA, m_strA);
  SetDlgItemText(kPointB, m_strB);
  m_grid = std::make_unique<CGridCtrl>();
  CGridCtrl& g = *m_grid;
  // The size is nominal; OnPaint gives the grid its real place.
  g.Create(CRect(0, 0, 10, 10), this, kGrid);
  SetUpListGrid(g, 5);
  g.SetColumnWidth(0, 70);
  g.SetColumnWidth(1, 70);
  g.SetColumnWidth(2, 70);
  g.SetColumnWidth(3, 50);
  g.SetColumnWidth(4, 50);
  m_bClosing = false;
  Fill();
  m_bLayoutDirty = 1;
  return TRUE;
}

void CTrilaterationDlg::OnPaint() {
  CRect r;
  if (!PaintAndLayout(r) || !m_grid) return;
  // Below the row of command buttons, down to the keys.
  int top = r.top + (r.Width() > r.Height() ? 70 : 79);
  if (CWnd* add = GetDlgItem(kAdd)) {
    CRect b;
    add->GetWindowRect(&b);
    // GetWindowRect gives screen coordinates, while MoveWindow on a child needs the dialog's own.
    ScreenToClient(&b);
    top = b.bottom + 4;
  }
  m_grid->MoveWindow(r.left + 1, top, r.Width() - 2, r.bottom - 2 - top);
  m_grid->ExpandLastColumn();
}

BOOL CTrilaterationDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const int row = ClickedGridRow(lParam, kGrid);
  // A tap on the header is consumed too, though OnRowClick ignores row 0.
  if (row >= 0) return OnRowClick(row), TRUE;
  return CMeasureDialog::OnNotify(wParam, lParam, result);
}

BOOL CTrilaterationDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  if ((id == kPointA || id == kPointB) && code == EN_KILLFOCUS) {
    // Only changed text is looked up, so passing through a field repeats no search or message.
    // While closing, the focus loss caused by hiding the window is ignored.
    if (!m_bClosing && FieldText(id) != (id == kPointA ? m_strA : m_strB)) ResolvePoint(id);
    return CMeasureDialog::OnCommand(wParam, lParam);
  }
  if (code == BN_CLICKED) {
    switch (id) {
      case kAdd: OnAdd(); return TRUE;
      case kStore: OnStore(); return TRUE;
      case kMap: OnMap(); return TRUE;
      case kFlip: OnFlip(); return TRUE;
      case kMiddleKey: EnterDistance(1); return TRUE;
      default: break;
    }
  }
  return CMeasureDialog::OnCommand(wParam, lParam);
}

// OK does not close this dialog: it enters the distance from A, as the middle key does for B.
void CTrilaterationDlg::OnOK() { EnterDistance(0); }

// Asks once however many points are unstored, and refusing returns before anything has changed.
// The list is kept.
void CTrilaterationDlg::OnCancel() {
  for (const auto& p : m_points)
    if (!p->stored) {
      if (host::AskYesNo(Text(28753), Text(28766)) != 1) return;
      break;
    }
  m_bClosing = true;
  instrumentbar::ReturnToPersistentMode();
  mainframe::HideMapText(1);
  DrawConstruction(true);
  if (GetSafeHwnd()) HideModeless();
  // Reset because the same object is shown again later, when its fields must resolve names once
  // more.
  m_bClosing = false;
}
