/*
 * Shows the job's parcel groups and parcels in a two-column grid and acts on taps in it. FillGrid
 * builds the grid and m_rows together from the document, so a grid row number is also an index
 * into m_rows. OnGridClick turns that index back into names, looks the names up again through
 * Resolve, changes the selection, the highlight, a group's visibility or the expanded set, and
 * mostly ends in another fill. The selection decides the buttons and what is stored, while the
 * highlight is separate and decides which parcel carries the selected mark.
 */
#include "app/cogo/ParcelsDlg.h"

#include <algorithm>

#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "app/jobdata/ParcelsLQ.h"
#include "app/shell/Prompt.h"
#include "tools/base/LoadStr.h"

namespace {

enum : UINT { kTitle = 23658, kStoreText = 23660, kSecondText = 23661, kStoreTitle = 23662, kStoreQuestion = 23663 };
constexpr int kStoreIcon = 605, kSecondIcon = 637;
constexpr int kRowHeight = 18;
constexpr COLORREF kOddRow = RGB(245, 245, 255);

// The process-wide first-fill flag: set when the list's window is made, cleared by the first
// fill that finds exactly one group (that group then opens by itself).
int g_firstFill = 0;

void UpdateMap() { tw::jobdata::GetModelSeams().draw->UpdateMap(); }

}  // namespace

CParcelsDlg::CParcelsDlg(CWnd* parent) : CXGDialog(kTemplate, parent) {
  tw::grid::RegisterGridClass();
  // Bitmap 430 is cut into images 16 pixels wide, with white as the transparent colour. The row
  // images are indexes into this strip: kOn = 33 needs at least 34 images, a bitmap 544 pixels
  // wide.
  m_images.Create(430, 16, 0, RGB(255, 255, 255));
}

CParcelsDlg::~CParcelsDlg() = default;

ParcelsCollectionLQ* CParcelsDlg::Collection() { return &theLXDoc().parcels(); }

// An empty parcel name stands for a group's row, so it gives null without a lookup. The pointer
// belongs to the document: use it at once and keep the names, not the pointer, between events.
ParcelLQ* CParcelsDlg::Resolve(const CString& group, const CString& parcel) {
  if (group.IsEmpty() || parcel.IsEmpty()) return nullptr;
  ParcelsCollectionLQ* groups = Collection();
  ParcelsLQ* g = groups ? groups->Find(group) : nullptr;
  return g ? g->parcels().Find(parcel) : nullptr;
}

namespace {
// Calls the function with every parcel of the job's document and the names it is kept under,
// until the function answers false.
template <class Fn>
void ForEachParcel(ParcelsCollectionLQ* groups, Fn fn) {
  // A null collection gives a null position and the loop does not start, so callers pass null to
  // visit nothing. Null groups and null parcels are passed over, and a false answer leaves both
  // loops at once.
  for (POSITION pos = groups ? groups->GetStartPosition() : nullptr; pos;) {
    CString groupName;
    ParcelsLQ* group = nullptr;
    groups->GetNextAssoc(pos, groupName, group);
    for (POSITION p = group ? group->parcels().GetStartPosition() : nullptr; p;) {
      CString name;
      ParcelLQ* parcel = nullptr;
      group->parcels().GetNextAssoc(p, name, parcel);
      if (parcel && !fn(groupName, name, parcel)) return;
    }
  }
}
}  // namespace

// Searches by pointer identity and stops at the first match. The two names are written only when
// the parcel is found, so on false the caller's strings are as they were.
bool CParcelsDlg::NamesOf(const ParcelLQ* parcel, CString& group, CString& name) {
  bool found = false;
  ForEachParcel(parcel ? Collection() : nullptr, [&](const CString& g, const CString& n, ParcelLQ* member) {
    if (member != parcel) return true;
    group = g, name = n, found = true;
    return false;
  });
  return found;
}

ParcelLQ* CParcelsDlg::SelectedParcel() const { return Resolve(m_selected.group, m_selected.parcel); }
ParcelLQ* CParcelsDlg::HighlightedParcel() const { return Resolve(m_highlighted.group, m_highlighted.parcel); }

// The empty parcel name is the one thing that tells a group's row from a parcel's, so a parcel
// kept under an empty name would count as a group here.
int CParcelsDlg::RowKind(int row) const {
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return -1;
  return m_rows[static_cast<size_t>(row)].parcel.IsEmpty() ? 0 : 1;
}

// Drops the selection but keeps the highlight and the expanded groups from the last time. Before
// the window exists the fill is skipped here, as OnInitDialog does it.
void CParcelsDlg::Open() {
  m_selected = Row();
  if (GetSafeHwnd()) {
    EnableButtons();
    FillGrid();
  }
  ShowModeless(1);
  if (GetSafeHwnd() && m_grid.GetSafeHwnd()) m_grid.SetFocus();
}

// m_rows is emptied together with the grid, so a tap that still arrives finds no row to act on.
// Setting the first-fill flag again lets a single group of the next job open by itself.
void CParcelsDlg::JobClosed() {
  m_selected = m_highlighted = Row();
  m_lastGroup.Empty();
  m_expanded.clear();
  m_rows.clear();
  g_firstFill = 1;
  if (m_grid.GetSafeHwnd()) m_grid.DeleteAllItems();
  EnableButtons();
}

BOOL CParcelsDlg::OnInitDialog() {
  g_firstFill = 1;
  SetTitle(CLoadStr(kTitle));
  SetKeyLayout(2);
  SetRightKey(GetAltRightKeyText2(), -1);
  SetHelpPage(L"Parcels_(XML).htm");
  CXGDialog::OnInitDialog();
  EnsureControls();
  EnableButtons();
  FillGrid();
  // Leaves the placing of the grid and buttons to the next paint, which calls Layout.
  m_bLayoutDirty = 1;
  // FALSE tells the dialog manager not to set the focus itself; Open puts it on the grid.
  return FALSE;
}

// Attaches the grid and buttons once per window. FillGrid calls it as well, so m_bControls must
// stop a second subclassing of the same controls.
void CParcelsDlg::EnsureControls() {
  if (m_bControls || !GetSafeHwnd()) return;
  // Without a grid in the template, one is created at a token size of 10 by 10; Layout gives it
  // its real place.
  if (GetDlgItem(kGrid)) m_grid.SubclassDlgItem(kGrid, this);
  else m_grid.Create(CRect(0, 0, 10, 10), this, kGrid);
  const UINT ids[2] = {kStore, kSecond}, texts[2] = {kStoreText, kSecondText};
  const int icons[2] = {kStoreIcon, kSecondIcon};
  for (int i = 0; i < 2; ++i) {
    if (!GetDlgItem(ids[i])) continue;
    m_buttons[i].SubclassDlgItem(ids[i], this);
    m_buttons[i].Initialize(this, static_cast<int>(ids[i]), icons[i], CLoadStr(texts[i]), 0, 1, 12, 0, 16);
    m_buttons[i].SetWindowText(CLoadStr(texts[i]));
  }
  m_bControls = 1;
}

// Clearing m_bControls lets EnsureControls attach the controls again if the window is created
// anew.
BOOL CParcelsDlg::DestroyWindow() {
  for (CBtn& b : m_buttons) b.Clear();
  m_bControls = 0;
  return CXGDialog::DestroyWindow();
}

void CParcelsDlg::EnableButtons() {
  if (!GetSafeHwnd()) return;
  // Goes by the parcel found in the document, not by the stored names, so a selection whose parcel
  // has gone disables the buttons.
  const BOOL on = SelectedParcel() ? TRUE : FALSE;
  for (UINT id : {kStore, kSecond})
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
}

// Rebuilds everything from the document. m_rows is filled even when there is no grid window, so
// RowKind and OnGridClick work from the same rows either way.
void CParcelsDlg::FillGrid() {
  EnsureControls();
  m_rows.clear();
  const bool haveGrid = m_grid.GetSafeHwnd() != nullptr;
  if (haveGrid) {
    m_grid.DeleteAllItems();
    // With no fixed rows, the first inserted row is row 0 and matches m_rows[0]; a header row
    // would shift every tap by one.
    m_grid.SetFixedRowCount(0);
    m_grid.SetColumnCount(2);
    m_grid.SetRowCount(0);
    m_grid.SetListMode(TRUE);
    m_grid.SetEditable(FALSE);
    m_grid.SetColumnWidth(0, 24);
    m_grid.SetImageList(&m_images);
  }
  ParcelsCollectionLQ* groups = Collection();
  const bool oneGroup = groups && groups->GetCount() == 1;
  ParcelLQ* highlighted = HighlightedParcel();
  // A highlighted parcel that has gone is forgotten here, so a later parcel of the same names does
  // not become highlighted by itself.
  if (!highlighted) m_highlighted = Row();
  // The one place where rows are added: m_rows and the grid must grow together to keep their
  // indexes equal. Rows 0, 2, 4 are white and rows 1, 3, 5 tinted.
  auto addRow = [&](const Row& row, int image0, int image1, const CString& text) {
    m_rows.push_back(row);
    if (!haveGrid) return;
    const int r = m_grid.InsertRow(L"");
    m_grid.SetItemImage(r, 0, image0);
    m_grid.SetItemText(r, 1, text);
    m_grid.SetItemImage(r, 1, image1);
    m_grid.SetRowHeight(r, kRowHeight);
    const COLORREF back = (r % 2) ? kOddRow : RGB(255, 255, 255);
    m_grid.SetItemBkColour(r, 0, back);
    m_grid.SetItemBkColour(r, 1, back);
  };
  // Only the highlighted parcel carries the selected mark, in open and closed groups alike.
  ForEachParcel(groups, [highlighted](const CString&, const CString&, ParcelLQ* parcel) {
    if (parcel == highlighted) parcel->setSelected();
    else parcel->resetSelected();
    return true;
  });
  for (POSITION pos = groups ? groups->GetStartPosition() : nullptr; pos;) {
    CString groupName;
    ParcelsLQ* group = nullptr;
    groups->GetNextAssoc(pos, groupName, group);
    if (!group) continue;
    // The flag is used up only by a fill that finds a single group. After that the group follows
    // m_expanded alone, so one the user has closed stays closed on later fills.
    if (oneGroup) {
      m_lastGroup = groupName;
      if (g_firstFill) m_expanded.insert(groupName);
      g_firstFill = 0;
    }
    const bool expanded = IsExpanded(groupName) != 0;
    addRow({groupName, CString()}, group->isVisible() ? kOn : kOff, expanded ? kExpanded : kCollapsed, groupName);
    if (!expanded) continue;
    ParcelCollectionLQ& parcels = group->parcels();
    // Happens on each fill while the only group is open, so a selection cleared just before the
    // fill comes back here.
    if (oneGroup && parcels.GetCount() == 1) {
      // The only parcel is selected, under the name the group keeps it by.
      POSITION p = parcels.GetStartPosition();
      CString key;
      ParcelLQ* member = nullptr;
      if (p) parcels.GetNextAssoc(p, key, member);
      if (member) m_selected = {groupName, key};
    }
    for (POSITION p = parcels.GetStartPosition(); p;) {
      CString name;
      ParcelLQ* parcel = nullptr;
      parcels.GetNextAssoc(p, name, parcel);
      if (!parcel) continue;
      addRow({groupName, name}, parcel == highlighted ? kOn : kOff, kParcelImage, name);
    }
  }
  if (haveGrid) {
    CRect rc;
    m_grid.GetClientRect(&rc);
    // The first column keeps 24 pixels and the second takes the rest: a client width of 240 gives
    // 216. The lower bound keeps the width positive in a very narrow window.
    m_grid.SetColumnWidth(1, std::max(24, static_cast<int>(rc.Width()) - 24));
    m_grid.Refresh();
  }
}

// The selection is cleared first, so a tap below the rows, on a group or on an image also
// deselects.
void CParcelsDlg::OnGridClick(int row, int column) {
  m_selected = Row();
  if (row < 0 || row >= static_cast<int>(m_rows.size())) {
    EnableButtons();
    return;
  }
  // Taken as a copy, because FillGrid empties m_rows and a reference into it would then dangle.
  const Row clicked = m_rows[static_cast<size_t>(row)];
  ParcelsCollectionLQ* groups = Collection();
  ParcelsLQ* group = groups ? groups->Find(clicked.group) : nullptr;
  ParcelLQ* parcel = clicked.parcel.IsEmpty() ? nullptr : Resolve(clicked.group, clicked.parcel);
  // A row of a group or parcel that has gone meanwhile: the rows are made afresh instead.
  if (!group || (!clicked.parcel.IsEmpty() && !parcel)) {
    FillGrid();
    EnableButtons();
    return;
  }
  if (column == 1) {
    if (!parcel) {
      if (IsExpanded(clicked.group)) m_expanded.erase(clicked.group);
      else m_expanded.insert(clicked.group);
      m_lastGroup = clicked.group;
      FillGrid();
    } else {
      m_selected = clicked;
    }
    // Comes after the fill, which may have selected the only parcel of the group just opened.
    EnableButtons();
    return;
  }
  if (column != 0) return;
  if (parcel) {
    // The fill below marks the highlighted parcel and clears the others.
    if (parcel->isSelected()) m_highlighted = Row();
    else m_highlighted = clicked;
  } else {
    if (group->isVisible()) group->resetVisible();
    else group->setVisible();
  }
  UpdateMap();
  FillGrid();
}

void CParcelsDlg::OnStorePoints() {
  ParcelLQ* parcel = SelectedParcel();
  if (!parcel) {
    // A selection that went with its job leaves nothing to store; its rows are made afresh.
    if (!m_selected.parcel.IsEmpty()) {
      m_selected = Row();
      FillGrid();
      EnableButtons();
    }
    return;
  }
  const int pointsOnly = AskYesNo(CLoadStr(kStoreTitle), CLoadStr(kStoreQuestion));
  // The question may have let other work run: look the parcel up again.
  parcel = SelectedParcel();
  if (parcel && parcel->getCoordGeom()) parcel->getCoordGeom()->StoreAsPoints(pointsOnly ? 1 : 0);
}

int CParcelsDlg::AskYesNo(const CString& title, const CString& text) {
  CPrompt prompt(title, this);
  // Any answer other than 1 counts as no. For OnStorePoints that does not call the store off: it
  // still runs, with 0.
  return prompt.AskYesNo(text) == 1 ? 1 : 0;
}

void CParcelsDlg::Layout() {
  if (!GetSafeHwnd() || !m_grid.GetSafeHwnd()) return;
  CRect rc;
  GetClientRect(&rc);
  // Splits the bottom row in three with a pixel between the parts. A width of 320 gives third =
  // 105: the buttons start at 0 and 106, and the close key starts at 212 and takes the remaining
  // 108, rounding included.
  const int third = rc.Width() / 3 - 1;
  const int buttonTop = rc.bottom - 33;
  if (CWnd* b = GetDlgItem(kStore)) b->MoveWindow(rc.left, buttonTop, third, 32);
  if (CWnd* b = GetDlgItem(kSecond)) b->MoveWindow(rc.left + third + 1, buttonTop, third, 32);
  CRect body = rc;
  RecalcLayout(&body);
  // Keeps the grid clear of the buttons whatever RecalcLayout leaves in body: with a client bottom
  // of 400 the buttons start at 367 and the grid ends at 366 at the latest.
  body.bottom = std::min(body.bottom, static_cast<LONG>(buttonTop - 1));
  m_grid.ShowWindow(SW_SHOW);
  m_grid.MoveWindow(body.left, body.top, body.Width(), std::max(10, static_cast<int>(body.Height())));
  m_grid.SetColumnWidth(1, std::max(24, static_cast<int>(body.Width()) - 24 - 4));
  if (CButton* key = GetKey(1)) {
    // The close key takes the last third of the button row, beside the two buttons.
    key->MoveWindow(rc.left + 2 * (third + 1), buttonTop, rc.Width() - 2 * (third + 1), 32);
  }
}

void CParcelsDlg::OnPaint() {
  CRect rc;
  if (PaintAndLayout(rc)) Layout();
}

BOOL CParcelsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<std::uintptr_t>(wParam));
  if (code == BN_CLICKED || code == 0) {
    if (id == kStore) {
      OnStorePoints();
      return TRUE;
    }
    // The second button has no action of its own.
    if (id == kSecond) return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

BOOL CParcelsDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
  // Only the common header may be read until the sender is known to be the grid; the row and
  // column fields exist only in the grid's own notifications.
  if (!nm || nm->hdr.idFrom != static_cast<UINT_PTR>(kGrid)) return CXGDialog::OnNotify(wParam, lParam, result);
  *result = 0;
  if (nm->hdr.code == static_cast<UINT>(NM_CLICK)) OnGridClick(nm->iRow, nm->iColumn);
  return TRUE;
}
