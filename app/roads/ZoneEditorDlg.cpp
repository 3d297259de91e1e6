/*
 * Edits one road zone in place through a single grid that shows either a read-only summary of the
 * zone or one of its three lists: slopes, widths and cut/fill slopes. Open takes a backup and
 * starts on the summary; the list buttons change m_nMode, and FillGrid rebuilds the grid for that
 * mode. List rows carry a pointer to their entry, so a finished cell edit writes straight to the
 * zone, and adding or deleting must be followed by a refill. OK keeps what has been written,
 * Cancel restores the backup, and both hide the dialog and return to the caller.
 */
#include "app/roads/ZoneEditorDlg.h"

#include <algorithm>

#include "app/roads/RoadsSeams.h"
#include "app/roads/TemplateTool.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/SurveyUtility.h"
#include "tools/model/Zones.h"

using tw::roads::GetRoadsSeams;
using tw::roads::RoadFormat;
using tw::roads::RoadText;

namespace {

// Numbers of the texts fetched by RoadText and RoadFormat. The format texts must suit their
// arguments: kPercentFormat gets a double, the three list captions an int count. The text of
// kSlopeOption also serves as a value, since an edited type cell is compared with it.
enum : UINT {
  kSlopeOption = 15110,
  kVertOption = 15111,
  kPercentFormat = 15112,
  kTitle = 26351,
  kWidthsCaption = 26352,
  kSlopesCaption = 26353,
  kCutFillCaption = 26354,
  kDeleteTitle = 26355,
  kDeleteSlope = 26356,
  kDeleteWidth = 26357,
  kDeleteCutFill = 26358,
  kDeleteAllTitle = 26359,
  kDeleteAllSlopes = 26360,
  kDeleteAllWidths = 26361,
  kDeleteAllCutFills = 26362,
  kSlopesTip = 26363,
  kWidthsTip = 26364,
  kCutFillTip = 26365,
  kAddTip = 26366,
  kDeleteAllTip = 26367,
  kDeleteTip = 26368,
  kCutHeading = 26381,
  kFillHeading = 26382,
  kNameLabel = 26383,
  kPriorityLabel = 26384,
  kStaStartLabel = 26385,
  kStartWidthLabel = 26386,
  kStartSlopeLabel = 26387,
  kStartVertLabel = 26388,
  kStaEndLabel = 26389,
  kEndWidthLabel = 26390,
  kEndSlopeLabel = 26391,
  kEndVertLabel = 26392,
  kTypeLabel = 26393,
};

// Background of slope grid cells that cannot be edited, either because they are computed from the
// other cells or because no type is set.
constexpr COLORREF kReadOnly = RGB(230, 230, 230);

// An undefined value gives an empty cell instead of a formatted number.
CString Percent(double v) { return IsDefinedValue(v) ? RoadFormat(kPercentFormat, v) : CString(); }

template <class T, class List>
T* EntryAt(List& list, int index) {
  if (index < 0 || index >= static_cast<int>(list.GetCount())) return nullptr;
  POSITION pos = list.FindIndex(index);
  return pos ? list.GetAt(pos) : nullptr;
}

// Takes the entry at a zero-based index out of the list and frees it; an index outside the list
// does nothing. The entry is fetched before RemoveAt because the position no longer refers to it
// afterwards.
template <class List>
void RemoveAt(List& list, int index) {
  if (index < 0 || index >= static_cast<int>(list.GetCount())) return;
  if (POSITION pos = list.FindIndex(index)) {
    auto* entry = list.GetAt(pos);
    list.RemoveAt(pos);
    delete entry;
  }
}

}  // namespace

// The grid's window class is registered before the dialog window exists, because Windows cannot
// create a dialog whose template names an unregistered class.
CZoneEditorDlg::CZoneEditorDlg(CWnd* parent) : CXGDialog(kTemplate, parent) { tw::grid::RegisterGridClass(); }

// Defined here because the owning pointer m_pBackup can only be destroyed where Zone is a complete
// type.
CZoneEditorDlg::~CZoneEditorDlg() = default;

// Shares the template editor's function, so both give the same percentage for the same width and
// distance. A vertical distance of 0.1 over a width of 4 is 2.5 percent; width 0 gives 0.
double CZoneEditorDlg::SlopeFromVertDistance(double width, double vertDistance) {
  return template_slopeFromVertDistance(width, vertDistance);
}

BOOL CZoneEditorDlg::OnInitDialog() {
  SetHelpPage(L"zone_editor.htm");
  CXGDialog::OnInitDialog();
  EnsureGrid();
  const std::pair<UINT, UINT> tips[] = {{kSlopes, kSlopesTip}, {kWidths, kWidthsTip},       {kCutFill, kCutFillTip},
                                        {kAdd, kAddTip},       {kDeleteAll, kDeleteAllTip}, {kDelete, kDeleteTip}};
  // The three list buttons hold this text only until UpdateButtons writes their captions with the
  // counts; the add and delete buttons keep it.
  for (const auto& [id, tip] : tips)
    if (CWnd* w = GetDlgItem(id)) w->SetWindowText(RoadText(tip));
  return TRUE;
}

// Attaches m_grid to the control in the dialog template, or creates one if the template has none.
// Does nothing without a dialog window or once the grid is attached, so it can be called before
// every fill. The 10 by 10 size is provisional: OnPaint places the grid.
void CZoneEditorDlg::EnsureGrid() {
  if (m_grid.GetSafeHwnd() || !GetSafeHwnd()) return;
  if (GetDlgItem(kGrid)) m_grid.SubclassDlgItem(kGrid, this);
  else m_grid.Create(CRect(0, 0, 10, 10), this, kGrid);
}

// Points the dialog at a zone, which it does not own and edits directly, so the zone must outlive
// the editing. The state is reset before FillGrid and UpdateButtons because both read the mode,
// selection and zone. The caller is remembered for Close.
void CZoneEditorDlg::Open(Zone* zone, CXGDialog* caller) {
  m_nMode = 0;
  m_nSelected = -1;
  m_pZone = zone;
  m_pCaller = caller;
  m_pBackup.reset();
  if (zone) {
    // The backup gets the same parent as the zone but stays outside the parent's lists as far as
    // this dialog is concerned; m_pBackup alone owns it.
    m_pBackup = std::make_unique<Zone>(zone->getParent());
    m_pBackup->Copy(zone);
  }
  SetTitle(RoadText(kTitle) + (zone ? zone->getName() : CString()));
  FillGrid();
  UpdateButtons();
}

// Modes are 1 for slopes, 2 for widths and 3 for cut/fill. The summary, mode 0, counts as 0
// entries, which is also what makes OnDelete refuse to act there.
int CZoneEditorDlg::ListCount(int mode) const {
  if (!m_pZone) return 0;
  if (mode == 1) return static_cast<int>(m_pZone->zoneslope().GetCount());
  if (mode == 2) return static_cast<int>(m_pZone->zonewidth().GetCount());
  if (mode == 3) return static_cast<int>(m_pZone->zonecutfill().GetCount());
  return 0;
}

CString CZoneEditorDlg::ButtonCaption(UINT id) const {
  if (id == kWidths) return RoadFormat(kWidthsCaption, ListCount(2));
  if (id == kSlopes) return RoadFormat(kSlopesCaption, ListCount(1));
  if (id == kCutFill) return RoadFormat(kCutFillCaption, ListCount(3));
  return CString();
}

// Rebuilds the whole grid for the current mode. It has to run after each change to a list's
// membership, since the rows hold raw entry pointers and a row's position stands for an index in
// the list.
void CZoneEditorDlg::FillGrid() {
  EnsureGrid();
  switch (m_nMode) {
    case 1: FillSlopeGrid(); break;
    case 2: FillWidthGrid(); break;
    case 3: FillCutFillGrid(); break;
    default: FillZoneGrid(); break;
  }
  // Column widths depend on the mode, so the layout must be redone in OnPaint even though the
  // window size has not changed.
  m_bLayout = 1;
  if (GetSafeHwnd()) Invalidate();
}

// Shows the zone's own values as label and value pairs, without a heading row and not editable.
void CZoneEditorDlg::FillZoneGrid() {
  if (!m_grid.GetSafeHwnd() || !m_pZone) return;
  m_grid.DeleteAllItems();
  m_grid.SetEditable(FALSE);
  m_grid.SetColumnCount(2);
  m_grid.SetFixedRowCount(0);
  m_grid.SetFixedColumnCount(1);
  m_grid.SetRowResize(FALSE);
  m_grid.SetTrackFocusCell(FALSE);
  // The rows are collected first because their number varies: a vertical value of type 1 or 2 adds
  // a row at its end of the zone, any other type adds none. The grid thus gets six to eight rows.
  std::vector<std::pair<UINT, CString>> rows;
  const Zone& z = *m_pZone;
  rows.push_back({kNameLabel, z.getName()});
  rows.push_back({kPriorityLabel, CString::Formatted(L"%d", z.getPriority())});
  rows.push_back({kStaStartLabel, tw::roads::RoadDistance(z.getStaStart())});
  rows.push_back({kStartWidthLabel, tw::roads::RoadDistance(z.getStartWidth())});
  if (z.getStartVertType() == 1) rows.push_back({kStartSlopeLabel, Percent(z.getStartVertValue())});
  if (z.getStartVertType() == 2) rows.push_back({kStartVertLabel, tw::roads::RoadDistance(z.getStartVertValue())});
  rows.push_back({kStaEndLabel, tw::roads::RoadDistance(z.getStaEnd())});
  rows.push_back({kEndWidthLabel, tw::roads::RoadDistance(z.getEndWidth())});
  if (z.getEndVertType() == 1) rows.push_back({kEndSlopeLabel, Percent(z.getEndVertValue())});
  if (z.getEndVertType() == 2) rows.push_back({kEndVertLabel, tw::roads::RoadDistance(z.getEndVertValue())});
  m_grid.SetRowCount(static_cast<int>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r) {
    m_grid.SetItemText(static_cast<int>(r), 0, RoadText(rows[r].first));
    m_grid.SetItemText(static_cast<int>(r), 1, rows[r].second);
  }
}

// Writes one slope entry into its row. Columns 0 to 6 are type, start station, start slope, start
// distance, end station, end slope and end distance. The entry stores one value per end, a
// percentage for type 1 or a distance for type 2; the other is computed here from the zone's width
// at that end's station. The start type decides for both ends.
void CZoneEditorDlg::WriteSlopeRow(int row) {
  auto* s = reinterpret_cast<ZoneSlope*>(m_grid.GetItemData(row, 0));
  if (!s) return;
  const int type = static_cast<int>(s->getStartVertType());
  const double w0 = m_pZone->getWidthAtSta(s->getStaStart());
  const double w1 = m_pZone->getWidthAtSta(s->getStaEnd());
  m_grid.SetItemText(row, 0, type == 1 ? RoadText(kSlopeOption) : type == 2 ? RoadText(kVertOption) : CString());
  m_grid.SetItemText(row, 1, tw::roads::RoadDistance(s->getStaStart()));
  m_grid.SetItemText(row, 4, tw::roads::RoadDistance(s->getStaEnd()));
  // Unlocks all four value cells first, otherwise a row whose type has just changed would keep the
  // locks of its former type.
  for (int c : {2, 3, 5, 6}) m_grid.SetCellReadOnly(row, c, 0);
  const double v0 = s->getStartVertValue(), v1 = s->getEndVertValue();
  if (type == 1) {
    m_grid.SetItemText(row, 2, Percent(v0));
    m_grid.SetItemText(row, 5, Percent(v1));
    // Distance from slope: a width of 4 at 2.5 percent gives 4 * 2.5 * 0.01 = 0.1. An undefined
    // slope leaves the cell empty.
    m_grid.SetItemText(row, 3, IsDefinedValue(v0) ? tw::roads::RoadDistance(w0 * v0 * 0.01) : CString());
    m_grid.SetItemText(row, 6, IsDefinedValue(v1) ? tw::roads::RoadDistance(w1 * v1 * 0.01) : CString());
    m_grid.SetCellReadOnly(row, 3, 1, kReadOnly);
    m_grid.SetCellReadOnly(row, 6, 1, kReadOnly);
  } else if (type == 2) {
    m_grid.SetItemText(row, 3, tw::roads::RoadDistance(v0));
    m_grid.SetItemText(row, 6, tw::roads::RoadDistance(v1));
    m_grid.SetItemText(row, 2, IsDefinedValue(v0) ? Percent(SlopeFromVertDistance(w0, v0)) : CString());
    m_grid.SetItemText(row, 5, IsDefinedValue(v1) ? Percent(SlopeFromVertDistance(w1, v1)) : CString());
    m_grid.SetCellReadOnly(row, 2, 1, kReadOnly);
    m_grid.SetCellReadOnly(row, 5, 1, kReadOnly);
  } else {
    // No type yet: no values to show until one is chosen.
    for (int c : {2, 3, 5, 6}) {
      m_grid.SetItemText(row, c, CString());
      m_grid.SetCellReadOnly(row, c, 1, kReadOnly);
    }
  }
}

void CZoneEditorDlg::FillSlopeGrid() {
  if (!m_grid.GetSafeHwnd() || !m_pZone) return;
  m_grid.DeleteAllItems();
  m_grid.SetEditable(TRUE);
  m_grid.SetColumnCount(7);
  // One heading row plus one row per entry, so grid row r shows the entry with list index r - 1.
  m_grid.SetRowCount(1 + ListCount(1));
  m_grid.SetFixedRowCount(1);
  m_grid.SetFixedColumnCount(0);
  m_grid.SetTrackFocusCell(FALSE);
  const UINT headings[7] = {kTypeLabel,   kStaStartLabel, kStartSlopeLabel, kStartVertLabel,
                            kStaEndLabel, kEndSlopeLabel, kEndVertLabel};
  for (int c = 0; c < 7; ++c) m_grid.SetItemText(0, c, RoadText(headings[c]));
  int row = 1;
  for (POSITION pos = m_pZone->zoneslope().GetHeadPosition(); pos; ++row) {
    // The pointer must be stored before WriteSlopeRow, which reads the entry back from the row.
    // The zone's list keeps ownership.
    m_grid.SetItemData(row, 0, reinterpret_cast<LPARAM>(m_pZone->zoneslope().GetNext(pos)));
    WriteSlopeRow(row);
  }
}

void CZoneEditorDlg::FillWidthGrid() {
  if (!m_grid.GetSafeHwnd() || !m_pZone) return;
  m_grid.DeleteAllItems();
  m_grid.SetEditable(TRUE);
  m_grid.SetColumnCount(4);
  m_grid.SetRowCount(1 + ListCount(2));
  m_grid.SetFixedRowCount(1);
  m_grid.SetFixedColumnCount(0);
  m_grid.SetTrackFocusCell(FALSE);
  m_grid.SetSingleRowSelection(TRUE);
  const UINT headings[4] = {kStaStartLabel, kStartWidthLabel, kStaEndLabel, kEndWidthLabel};
  for (int c = 0; c < 4; ++c) m_grid.SetItemText(0, c, RoadText(headings[c]));
  int row = 1;
  for (POSITION pos = m_pZone->zonewidth().GetHeadPosition(); pos; ++row) {
    ZoneWidth* w = m_pZone->zonewidth().GetNext(pos);
    m_grid.SetItemData(row, 0, reinterpret_cast<LPARAM>(w));
    m_grid.SetItemText(row, 0, tw::roads::RoadDistance(w->getStaStart()));
    m_grid.SetItemText(row, 1, tw::roads::RoadDistance(w->getStartWidth()));
    m_grid.SetItemText(row, 2, tw::roads::RoadDistance(w->getStaEnd()));
    m_grid.SetItemText(row, 3, tw::roads::RoadDistance(w->getEndWidth()));
    // Odd rows are white and even rows tinted, so the first entry, in row 1, is white.
    const COLORREF bk = row % 2 ? RGB(255, 255, 255) : RGB(245, 245, 255);
    for (int c = 0; c < 4; ++c) m_grid.SetItemBkColour(row, c, bk);
  }
}

void CZoneEditorDlg::FillCutFillGrid() {
  if (!m_grid.GetSafeHwnd() || !m_pZone) return;
  m_grid.DeleteAllItems();
  m_grid.SetEditable(TRUE);
  m_grid.SetColumnCount(4);
  m_grid.SetRowCount(1 + ListCount(3));
  m_grid.SetFixedRowCount(1);
  m_grid.SetFixedColumnCount(0);
  m_grid.SetTrackFocusCell(FALSE);
  m_grid.SetSingleRowSelection(TRUE);
  const UINT headings[4] = {kStaStartLabel, kStaEndLabel, kCutHeading, kFillHeading};
  for (int c = 0; c < 4; ++c) m_grid.SetItemText(0, c, RoadText(headings[c]));
  int row = 1;
  for (POSITION pos = m_pZone->zonecutfill().GetHeadPosition(); pos; ++row) {
    ZoneCutFill* f = m_pZone->zonecutfill().GetNext(pos);
    m_grid.SetItemData(row, 0, reinterpret_cast<LPARAM>(f));
    m_grid.SetItemText(row, 0, tw::roads::RoadDistance(f->getStaStart()));
    m_grid.SetItemText(row, 1, tw::roads::RoadDistance(f->getStaEnd()));
    m_grid.SetItemText(row, 2, Percent(f->getCutSlope()));
    m_grid.SetItemText(row, 3, Percent(f->getFillSlope()));
    const COLORREF bk = row % 2 ? RGB(255, 255, 255) : RGB(245, 245, 255);
    for (int c = 0; c < 4; ++c) m_grid.SetItemBkColour(row, c, bk);
  }
}

// Stores a finished cell edit in the row's entry, then rewrites the row from the entry. An input
// that was not accepted is thereby replaced with the stored value, and computed cells follow the
// new one. The summary, the heading row and rows without an entry are ignored.
void CZoneEditorDlg::OnGridEndEdit(int row, int column, const CString& text) {
  if (m_nMode < 1 || m_nMode > 3 || row < 1 || !m_grid.GetSafeHwnd() || row >= m_grid.GetRowCount()) return;
  // Only the mode tells which class the pointer has. The casts below are right as long as the grid
  // was filled for the current mode, which SetMode ensures by refilling at once.
  Object* entry = reinterpret_cast<Object*>(m_grid.GetItemData(row, 0));
  if (!entry) return;
  // Empty text leaves the entry and the row untouched; only the type cell of a slope lets it
  // through.
  if (text.IsEmpty() && !(m_nMode == 1 && column == 0)) return;
  if (m_nMode == 1) {
    auto* s = static_cast<ZoneSlope*>(entry);
    // Widths at the entry's stations as they are before this edit. If a station is what changes,
    // WriteSlopeRow looks the widths up again at the new one.
    const double w0 = m_pZone->getWidthAtSta(s->getStaStart());
    const double w1 = m_pZone->getWidthAtSta(s->getStaEnd());
    switch (column) {
      case 0: {
        const int type = text == RoadText(kSlopeOption) ? 1 : 2;
        const int was = static_cast<int>(s->getStartVertType());
        // The stored numbers change meaning with the type, so they are converted to keep the same
        // geometry: at width 4, 2 percent becomes a distance of 0.08. Where the type was unset or
        // stays the same, the values are left as they are. Undefined values are not converted.
        if (was == 1 && type == 2) {
          if (IsDefinedValue(s->getStartVertValue())) s->setStartVertValue(w0 * s->getStartVertValue() * 0.01);
          if (IsDefinedValue(s->getEndVertValue())) s->setEndVertValue(w1 * s->getEndVertValue() * 0.01);
        } else if (was == 2 && type == 1) {
          if (IsDefinedValue(s->getStartVertValue()))
            s->setStartVertValue(SlopeFromVertDistance(w0, s->getStartVertValue()));
          if (IsDefinedValue(s->getEndVertValue())) s->setEndVertValue(SlopeFromVertDistance(w1, s->getEndVertValue()));
        }
        // Both ends get the same type, since the row has a single type cell and WriteSlopeRow
        // looks only at the start type.
        s->setStartVertType(type);
        s->setEndVertType(type);
        break;
      }
      case 1: s->setStaStart(tw::roads::RoadParseDistance(text)); break;
      case 4: s->setStaEnd(tw::roads::RoadParseDistance(text)); break;
      case 2:
        // The value cells write only when they match the entry's type; otherwise a computed figure
        // could be stored in the wrong unit, such as a distance as a percentage.
        if (s->getStartVertType() == 1) s->setStartVertValue(CSurveyUtility::ParseNumber(text));
        break;
      case 5:
        if (s->getEndVertType() == 1) s->setEndVertValue(CSurveyUtility::ParseNumber(text));
        break;
      case 3:
        if (s->getStartVertType() == 2) s->setStartVertValue(tw::roads::RoadParseDistance(text));
        break;
      case 6:
        if (s->getEndVertType() == 2) s->setEndVertValue(tw::roads::RoadParseDistance(text));
        break;
      default: break;
    }
    WriteSlopeRow(row);
  } else if (m_nMode == 2) {
    auto* w = static_cast<ZoneWidth*>(entry);
    const double v = tw::roads::RoadParseDistance(text);
    switch (column) {
      case 0: w->setStaStart(v); break;
      case 2: w->setStaEnd(v); break;
      case 1:
        // Only a defined width above zero is taken; for 0 or a negative number the old width stays
        // and is shown again below.
        if (IsDefinedValue(v) && v > 0.0) w->setStartWidth(v);
        break;
      case 3:
        if (IsDefinedValue(v) && v > 0.0) w->setEndWidth(v);
        break;
      default: break;
    }
    m_grid.SetItemText(row, 0, tw::roads::RoadDistance(w->getStaStart()));
    m_grid.SetItemText(row, 1, tw::roads::RoadDistance(w->getStartWidth()));
    m_grid.SetItemText(row, 2, tw::roads::RoadDistance(w->getStaEnd()));
    m_grid.SetItemText(row, 3, tw::roads::RoadDistance(w->getEndWidth()));
  } else {
    auto* f = static_cast<ZoneCutFill*>(entry);
    switch (column) {
      case 0: f->setStaStart(tw::roads::RoadParseDistance(text)); break;
      case 1: f->setStaEnd(tw::roads::RoadParseDistance(text)); break;
      case 2: {
        const double v = CSurveyUtility::ParseNumber(text);
        // Cut and fill slopes must be above zero, so typing 0 or a negative number keeps the
        // former slope.
        if (v > 0.0) f->setCutSlope(v);
        break;
      }
      case 3: {
        const double v = CSurveyUtility::ParseNumber(text);
        if (v > 0.0) f->setFillSlope(v);
        break;
      }
      default: break;
    }
    m_grid.SetItemText(row, 0, tw::roads::RoadDistance(f->getStaStart()));
    m_grid.SetItemText(row, 1, tw::roads::RoadDistance(f->getStaEnd()));
    m_grid.SetItemText(row, 2, Percent(f->getCutSlope()));
    m_grid.SetItemText(row, 3, Percent(f->getFillSlope()));
  }
  m_grid.RedrawRow(row);
  m_grid.Refresh();
}

// Makes the clicked entry the one OnDelete acts on: row 3 selects list index 2. The selection is
// cleared first, so a click on the heading or outside the rows leaves none.
void CZoneEditorDlg::OnGridClick(int row, int column) {
  m_nSelected = -1;
  if (row < 1 || !m_grid.GetSafeHwnd() || row >= m_grid.GetRowCount()) return;
  if (m_nMode == 0) return;
  // Sends the grid an F2 key press, so that one click on a type cell opens it for editing.
  if (m_nMode == 1 && column == 0) m_grid.SendMessage(WM_KEYDOWN, VK_F2, 0);
  m_nSelected = row - 1;
  UpdateButtons();
}

// Switches to a list, or back to the summary when that list is already shown: SetMode(2) in mode 2
// gives mode 0. The selection is dropped because an index in one list means nothing in another.
void CZoneEditorDlg::SetMode(int mode) {
  m_nMode = mode == m_nMode ? 0 : mode;
  m_nSelected = -1;
  FillGrid();
  UpdateButtons();
}

// Brings captions, check marks and enabled states in line with the mode, the selection and the
// lists. The captions contain the entry counts, so this must follow additions and deletions.
void CZoneEditorDlg::UpdateButtons() {
  if (!GetSafeHwnd()) return;
  const std::pair<UINT, int> lists[] = {{kSlopes, 1}, {kWidths, 2}, {kCutFill, 3}};
  for (const auto& [id, mode] : lists) {
    SetDlgItemText(id, ButtonCaption(id));
    CheckDlgButton(id, m_nMode == mode ? BST_CHECKED : BST_UNCHECKED);
  }
  const BOOL list = m_nMode >= 1 && m_nMode <= 3;
  if (CWnd* w = GetDlgItem(kAdd)) w->EnableWindow(list);
  if (CWnd* w = GetDlgItem(kDeleteAll)) w->EnableWindow(list);
  if (CWnd* w = GetDlgItem(kDelete)) w->EnableWindow(list && m_nSelected >= 0);
}

// Appends a new entry to the shown list, which then owns it. Appending leaves existing indexes
// valid, so a selection still points at the same entry. In the summary nothing is added.
void CZoneEditorDlg::OnAdd() {
  if (!m_pZone) return;
  if (m_nMode == 1) {
    auto* s = new ZoneSlope(m_pZone);
    // Starting as type 1 with defined values makes the slope cells editable at once; with the type
    // unset, the four value cells would be locked and empty.
    s->setStartVertType(1);
    s->setStartVertValue(0.0);
    s->setEndVertType(1);
    s->setEndVertValue(0.0);
    m_pZone->zoneslope().AddTail(s);
  } else if (m_nMode == 2) {
    auto* w = new ZoneWidth(m_pZone);
    w->setEndWidth(0.0);
    w->setStaEnd(0.0);
    // Widths start at 0, although OnGridEndEdit accepts only positive ones; once replaced, a width
    // cannot be typed back to 0.
    w->setStartWidth(0.0);
    w->setStaStart(0.0);
    m_pZone->zonewidth().AddTail(w);
  } else if (m_nMode == 3) {
    auto* f = new ZoneCutFill(m_pZone);
    f->setCutSlope(0.0);
    f->setFillSlope(0.0);
    f->setStaStart(0.0);
    f->setStaEnd(0.0);
    m_pZone->zonecutfill().AddTail(f);
  } else {
    return;
  }
  FillGrid();
  UpdateButtons();
}

// Deletes the selected entry after a confirmation. The index is checked against the current list
// here, so the call is harmless with nothing selected, whatever the state of the button.
void CZoneEditorDlg::OnDelete() {
  if (!m_pZone || m_nSelected < 0 || m_nSelected >= ListCount(m_nMode)) return;
  const UINT question = m_nMode == 1 ? kDeleteSlope : m_nMode == 2 ? kDeleteWidth : kDeleteCutFill;
  if (!GetRoadsSeams().ui->Confirm(RoadText(kDeleteTitle), RoadText(question))) return;
  if (m_nMode == 1) RemoveAt(m_pZone->zoneslope(), m_nSelected);
  else if (m_nMode == 2) RemoveAt(m_pZone->zonewidth(), m_nSelected);
  else RemoveAt(m_pZone->zonecutfill(), m_nSelected);
  // The index now belongs to the next entry or to none, so it is cleared. The refill then removes
  // the row that still points at the freed entry.
  m_nSelected = -1;
  FillGrid();
  UpdateButtons();
}

// Empties the shown list after a confirmation; no selection is needed and the other two lists are
// not touched.
void CZoneEditorDlg::OnDeleteAll() {
  if (!m_pZone || m_nMode < 1 || m_nMode > 3) return;
  const UINT question = m_nMode == 1 ? kDeleteAllSlopes : m_nMode == 2 ? kDeleteAllWidths : kDeleteAllCutFills;
  if (!GetRoadsSeams().ui->Confirm(RoadText(kDeleteAllTitle), RoadText(question))) return;
  if (m_nMode == 1) m_pZone->zoneslope().DeleteMembers();
  else if (m_nMode == 2) m_pZone->zonewidth().DeleteMembers();
  else m_pZone->zonecutfill().DeleteMembers();
  m_nSelected = -1;
  FillGrid();
  UpdateButtons();
}

// The edits are already in the zone, so accepting them only means closing, which discards the
// backup.
void CZoneEditorDlg::OnOK() { Close(); }

// Restores the zone before calling Close, because Close frees the backup and then lets the
// template editor read the zone again. Without a zone or a backup it only closes.
void CZoneEditorDlg::OnCancel() {
  if (m_pZone && m_pBackup) {
    // The copy takes only the lists the backup has: the lists are emptied first so that
    // entries added since opening go too.
    m_pZone->zoneslope().DeleteMembers();
    m_pZone->zonewidth().DeleteMembers();
    m_pZone->zonecutfill().DeleteMembers();
    m_pZone->Copy(m_pBackup.get());
  }
  Close();
}

// Common end of OK and Cancel. The dialog is hidden, not destroyed, and can be opened again on
// another zone. The caller is shown again whatever its class, but only a template editor is asked
// to list its zones anew, as widths and slopes may have changed.
void CZoneEditorDlg::Close() {
  m_pBackup.reset();
  if (GetSafeHwnd()) HideModeless();
  if (m_pCaller) {
    m_pCaller->ShowModeless(1);
    if (auto* tool = dynamic_cast<CTemplateTool*>(m_pCaller)) tool->RefreshZones();
  }
}

// Places the controls when the base class reports a new layout or FillGrid asked for one through
// m_bLayout; other paints stop early. The flag is cleared before the controls are moved.
void CZoneEditorDlg::OnPaint() {
  CRect rc;
  const bool laid = PaintAndLayout(rc);
  if (!laid && !m_bLayout) return;
  m_bLayout = 0;
  GetClientRect(&rc);
  RecalcLayout(&rc);
  // Three button columns: the first two are d wide, and the third runs to the right edge to take
  // up the rounding. A client area 302 wide from 0 gives a = 100, two buttons of 99 and a third of
  // 100.
  const int a = rc.Width() / 3, d = a - 1;
  if (CWnd* w = GetDlgItem(kSlopes)) w->MoveWindow(rc.left + 1, rc.top + 2, d, 32);
  if (CWnd* w = GetDlgItem(kCutFill)) w->MoveWindow(rc.left + a + 1, rc.top + 2, d, 32);
  if (CWnd* w = GetDlgItem(kWidths))
    w->MoveWindow(rc.left + 2 * a + 1, rc.top + 2, rc.right - 1 - (rc.left + 2 * a + 1), 32);
  if (m_grid.GetSafeHwnd()) {
    m_grid.ShowWindow(SW_SHOW);
    // The 72 leaves 36 pixels above and 36 below for the button rows: at a height of 400 the grid
    // covers 36 to 364 and the lower buttons start at 366. The minimum of 20 keeps the height
    // positive in a very small window.
    m_grid.MoveWindow(rc.left + 1, rc.top + 36, rc.Width() - 2, std::max(20, static_cast<int>(rc.Height()) - 72));
    if (m_nMode == 0) {
      m_grid.SetColumnWidth(0, (rc.Width() - 4) / 2);
      m_grid.SetColumnWidth(1, (rc.Width() - 4) / 2);
    } else {
      m_grid.AutoSizeColumns();
    }
  }
  if (CWnd* w = GetDlgItem(kAdd)) w->MoveWindow(rc.left + 1, rc.bottom - 34, d, 32);
  if (CWnd* w = GetDlgItem(kDeleteAll)) w->MoveWindow(rc.left + a + 1, rc.bottom - 34, d, 32);
  if (CWnd* w = GetDlgItem(kDelete))
    w->MoveWindow(rc.left + 2 * a + 1, rc.bottom - 34, rc.right - 1 - (rc.left + 2 * a + 1), 32);
}

// Handles clicks on the dialog's own six buttons; other commands and notification codes go on to
// the base class.
BOOL CZoneEditorDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<std::uintptr_t>(wParam));
  if (code == BN_CLICKED || code == 0) {
    switch (id) {
      case kSlopes: SetMode(1); return TRUE;
      case kWidths: SetMode(2); return TRUE;
      case kCutFill: SetMode(3); return TRUE;
      case kAdd: OnAdd(); return TRUE;
      case kDelete: OnDelete(); return TRUE;
      case kDeleteAll: OnDeleteAll(); return TRUE;
      default: break;
    }
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

BOOL CZoneEditorDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Both grid notification structures begin with the common header, so sender and code can be read
  // through this type first. The row and column are used only for a click; an ended edit is read
  // as GV_DISPINFO instead.
  const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
  if (!nm || nm->hdr.idFrom != static_cast<UINT_PTR>(kGrid)) return CXGDialog::OnNotify(wParam, lParam, result);
  *result = 0;
  if (nm->hdr.code == static_cast<UINT>(NM_CLICK)) {
    OnGridClick(nm->iRow, nm->iColumn);
  } else if (nm->hdr.code == GVN_ENDLABELEDIT) {
    const auto* info = reinterpret_cast<const GV_DISPINFO*>(lParam);
    OnGridEndEdit(info->item.row, info->item.col, info->item.strText);
  }
  // All notifications from the grid count as handled, including those ignored here, so the base
  // class does not see them.
  return TRUE;
}
