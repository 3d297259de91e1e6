/*
 * Shows the job's stake list in a grid and turns the buttons into edits of that list. The list,
 * not the grid, holds the data: an edit goes to the list, which brings the grid up to date, and
 * Refresh then sets the column widths and the button states. Row 0 is the header, and column 0 of
 * a data row carries its point's pointer as item data, which removing and staking read back. A map
 * pick leaves the dialog hidden and returns through a static callback that finds it by the single
 * instance's pointer.
 */
#include "app/stakeout/StakeListDlg.h"

#include <algorithm>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ZonesLQ.h"
#include "app/stakeout/HostCalls.h"
#include "app/stakeout/MapCalls.h"
#include "app/stakeout/StkManager.h"

namespace {

CStakeListDlg* g_pStakeListDlg = nullptr;

enum : int {
  kTitle = 24758,
  kAskRemove = 24769,
  kClearTitle = 24770,
  kAskClear = 24771,
  kNameHeader = 24772,
  kStakedHeader = 24773,
  kOrderHeader = 24774,
  kNotAdded = 24775,
  kNoStart = 24778,
  kCodeHeader = 15076,
  kPickPrompt = 24767,
};

StakingListLQ& List() { return theLXDoc().stakingList(); }

}  // namespace

CStakeListDlg::CStakeListDlg(StkManager& manager, CWnd* parent) : CXGDialog(kTemplate, parent), m_mgr(manager) {
  g_pStakeListDlg = this;
}

CStakeListDlg::~CStakeListDlg() {
  // The comparison matters when a newer dialog has already taken over the pointer: destroying the
  // older one must not clear it.
  if (g_pStakeListDlg == this) g_pStakeListDlg = nullptr;
}

CStakeListDlg* CStakeListDlg::Instance() { return g_pStakeListDlg; }

BOOL CStakeListDlg::OnInitDialog() {
  SetTitle(tw::stakeout::host::Text(kTitle));
  SetKeyLayout(2);
  SetRightKey(GetAltRightKeyText2(), -1);
  SetHelpPage(L"staking_list.htm");
  CXGDialog::OnInitDialog();
  // The handle test keeps a second initialisation from creating the grid twice. The 10 by 10
  // rectangle is only a start size; Layout gives the real one.
  if (!m_grid.GetSafeHwnd()) m_grid.Create(CRect(0, 0, 10, 10), this, kGrid);
  const std::pair<UINT, int> buttons[9] = {{kAddByFind, 24761}, {kAddFromMap, 24763}, {kRemove, 24762},
                                           {kClear, 24760},     {kMoveUp, 24764},     {kMoveDown, 24765},
                                           {kStake, 24766},     {kRenumber, 24776},   {kNearest, 24777}};
  for (int i = 0; i < 9; ++i) {
    const auto [id, tip] = buttons[i];
    if (!GetDlgItem(id)) continue;
    m_buttons[i].SubclassDlgItem(id, this);
    m_buttons[i].Initialize(this, static_cast<int>(id), id == kStake ? 637 : 0, tw::stakeout::host::Text(tip));
  }
  // Initialising forgets the caller, so SetMode has to come after the window exists, or closing
  // would lead to the menu instead of the calling screen.
  m_caller = nullptr;
  m_bLayoutDirty = 1;
  Fill();
  return TRUE;
}

BOOL CStakeListDlg::DestroyWindow() {
  for (CBtn& b : m_buttons) b.Clear();
  return CXGDialog::DestroyWindow();
}

void CStakeListDlg::SetMode(CWnd* caller) {
  m_caller = caller;
  Fill();
}

void CStakeListDlg::Fill() {
  if (!m_grid.GetSafeHwnd()) return;
  m_grid.DeleteAllItems();
  m_grid.SetColumnCount(4);
  m_grid.SetRowCount(1);
  m_grid.SetFixedRowCount(1);
  m_grid.SetFixedColumnCount(0);
  m_grid.SetEditable(FALSE);
  m_grid.SetListMode(TRUE);
  m_grid.SetSingleRowSelection(FALSE);
  m_grid.SetHeaderSort(FALSE);
  m_grid.SetFixedRowSelection(FALSE);
  m_grid.SetFixedColumnSelection(FALSE);
  m_grid.SetTrackFocusCell(FALSE);
  m_grid.SetFrameFocusCell(FALSE);
  const int headers[4] = {kNameHeader, kCodeHeader, kStakedHeader, kOrderHeader};
  for (int c = 0; c < 4; ++c) m_grid.SetItemText(0, c, tw::stakeout::host::Text(headers[c]));
  // The dialog owns the images and hands the grid a plain pointer, so m_images has to live as long
  // as the grid draws with it. If the bitmap cannot be loaded, the grid gets null.
  m_images = std::make_unique<CImageList>();
  if (!m_images->Create(430, 16, 1, RGB(255, 255, 255))) m_images.reset();
  m_grid.SetImageList(m_images.get());
  List().FillGrid(&m_grid);
  Refresh();
}

void CStakeListDlg::Refresh() {
  // Sizing comes before the order column's width is set to 0; the other way round, it would give
  // that column a width again.
  m_grid.AutoSizeColumns();
  // The order column stays hidden.
  m_grid.SetColumnWidth(3, 0);
  m_grid.Invalidate();
  UpdateButtons();
}

// Answers -1 for no selection, for the header and for a range over several rows: rows 2 to 2 give
// 2, rows 2 to 4 give -1.
int CStakeListDlg::SingleRow() const {
  const CCellRange range = m_grid.GetSelectedCellRange();
  if (!range.IsValid() || range.GetMinRow() != range.GetMaxRow() || range.GetMinRow() < 1) return -1;
  return range.GetMinRow();
}

void CStakeListDlg::UpdateButtons() {
  if (!GetSafeHwnd()) return;
  const CCellRange range = m_grid.GetSelectedCellRange();
  // The count includes the header. With five points it is 6, so moving down is possible from rows
  // 1 to 4 and moving up from rows 2 to 5.
  const int rows = m_grid.GetRowCount();
  const int single = SingleRow();
  const auto enable = [&](UINT id, bool on) {
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on ? TRUE : FALSE);
  };
  enable(kClear, rows > 1);
  enable(kRemove, range.IsValid() && m_grid.GetSelectedCount() > 0);
  enable(kMoveUp, single > 1);
  enable(kMoveDown, single >= 1 && single < rows - 1);
  enable(kStake, single >= 1);
  enable(kNearest, single >= 1);
  enable(kRenumber, rows > 1);
}

void CStakeListDlg::OnAddByFind() {
  List().AddByFind(&m_grid);
  Refresh();
}

void CStakeListDlg::OnAddFromMap() {
  // If the pick cannot start, the list stays on screen; hiding it first would leave nothing to
  // bring it back, since OnPointPicked does that.
  if (!tw::stakeout::map::PickPoint(tw::stakeout::host::Text(kPickPrompt), &CStakeListDlg::OnPointPicked)) return;
  if (GetSafeHwnd()) HideModeless();
}

// Being static, it finds the dialog through the instance pointer. Whatever command ended the pick,
// the list is shown again at the end; a confirmed command without a point gives the same message
// as a point the list did not take.
void CStakeListDlg::OnPointPicked(int command, CgPointLQ* point) {
  CStakeListDlg* self = g_pStakeListDlg;
  if (!self) return;
  tw::stakeout::map::EndPointPick();
  if (command == kPickConfirmed) {
    int added = 0;
    if (point) {
      PNT record;
      crds_initPnt(&record);
      point->getPnt(&record);
      added = List().AddPoint(&record, self->m_grid.GetSafeHwnd() ? &self->m_grid : nullptr);
    }
    if (added) self->Refresh();
    else tw::stakeout::host::ShowMessage(self->GetTitle(), tw::stakeout::host::Text(kNotAdded));
  }
  self->ShowModeless(1);
}

void CStakeListDlg::OnRemove() {
  const CCellRange range = m_grid.GetSelectedCellRange();
  if (!range.IsValid() || m_grid.GetSelectedCount() == 0) return;
  if (tw::stakeout::host::AskYesNo(GetTitle(), tw::stakeout::host::Text(kAskRemove)) != 1) return;
  // The range is the span from the first to the last selected row, so unselected rows inside it
  // are skipped. Rows stay in place during the loop and the refill afterwards drops them, which
  // keeps the row numbers and item data valid while it runs.
  for (int row = range.GetMaxRow(); row >= std::max(1, range.GetMinRow()); --row) {
    if (!m_grid.IsCellSelected(row, 0)) continue;
    List().RemovePoint(reinterpret_cast<CgPointLQ*>(m_grid.GetItemData(row, 0)));
  }
  m_grid.ResetSelectedRange();
  List().FillGrid(&m_grid);
  Refresh();
}

void CStakeListDlg::OnClear() {
  if (m_grid.GetRowCount() <= 1) return;
  if (tw::stakeout::host::AskYesNo(tw::stakeout::host::Text(kClearTitle), tw::stakeout::host::Text(kAskClear)) != 1)
    return;
  List().Clear();
  m_grid.ResetSelectedRange();
  List().FillGrid(&m_grid);
  Refresh();
}

// Checks the limits again although the buttons are disabled there. The selection follows the
// point, from row 3 to row 2 when moved up, so repeated presses carry the same point along.
void CStakeListDlg::Move(int up) {
  const int row = SingleRow();
  if (row < 1 || (up && row <= 1) || (!up && row >= m_grid.GetRowCount() - 1)) return;
  List().MoveRow(&m_grid, row, up);
  const int moved = up ? row - 1 : row + 1;
  m_grid.SetSelectedRange(moved, 0, moved, 3);
  m_grid.EnsureVisible(moved, 0);
  Refresh();
}

void CStakeListDlg::OnRenumber() {
  m_grid.ResetSelectedRange();
  List().Renumber(&m_grid);
  Refresh();
}

void CStakeListDlg::OnOrderByNearest() {
  const int row = SingleRow();
  if (row < 1) {
    tw::stakeout::host::ShowMessage(GetTitle(), tw::stakeout::host::Text(kNoStart));
    return;
  }
  List().OrderByNearest(&m_grid, row);
  m_grid.ResetSelectedRange();
  Refresh();
}

void CStakeListDlg::OnStake() {
  const int row = SingleRow();
  auto* point = row >= 1 ? reinterpret_cast<CgPointLQ*>(m_grid.GetItemData(row, 0)) : nullptr;
  if (!point) return;
  m_mgr.SetListOrder(1);
  // The list's current order is set before the stake bar starts, so that list order continues from
  // this point and not from the one staked before.
  List().m_currentStakeOrder = static_cast<int>(point->GetStakeOrder());
  PNT target;
  crds_initPnt(&target);
  point->getPnt(&target);
  if (GetSafeHwnd()) HideModeless();
  m_mgr.ActivateStakeBar(1, &target, nullptr, 1, 0, 0.0, 0.0);
}

void CStakeListDlg::OnClose() {
  if (GetSafeHwnd()) HideModeless();
  // The cast also yields null for a missing caller, so both no caller and one that is not a
  // CXGDialog end in the menu. The dialog is only hidden and can be shown again.
  if (auto* caller = dynamic_cast<CXGDialog*>(m_caller)) {
    caller->ShowModeless(1);
    return;
  }
  tw::stakeout::host::ReturnToMenu();
}

void CStakeListDlg::OnPaint() {
  CRect rc;
  if (PaintAndLayout(rc)) Layout();
}

void CStakeListDlg::Layout() {
  if (!m_grid.GetSafeHwnd()) return;
  CRect client;
  GetClientRect(&client);
  const int w = std::min(client.Width(), 400), bottom = client.bottom;
  // Rows are stacked from the bottom up. With a client area of 240 by 320 the key row starts at
  // 287, the button row at 254 and the small row at 237, and the grid takes 216 from y 20. Buttons
  // stop at a width of 400; the grid uses the full width.
  const int keyRow = bottom - 33, buttonRow = keyRow - 33, smallRow = buttonRow - 17;
  m_grid.MoveWindow(client.left, 20, client.Width(), std::max(10, smallRow - 21));
  const auto place = [&](UINT id, int x, int y, int width, int height) {
    if (CWnd* b = GetDlgItem(id)) b->MoveWindow(x, y, width, height);
  };
  place(kRenumber, 1, smallRow, w / 2 - 2, 16);
  place(kNearest, w / 2, smallRow, w - w / 2 - 1, 16);
  const int q = w / 4;
  const UINT top[4] = {kAddByFind, kRemove, kMoveUp, kStake};
  const UINT low[3] = {kAddFromMap, kClear, kMoveDown};
  for (int i = 0; i < 4; ++i) place(top[i], 1 + i * q, buttonRow, q - 1, 32);
  for (int i = 0; i < 3; ++i) place(low[i], 1 + i * q, keyRow, q - 1, 32);
  if (CButton* key = GetKey(1)) key->MoveWindow(1 + 3 * q, keyRow, w - 3 * q - 2, 32);
}

BOOL CStakeListDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<std::uintptr_t>(wParam));
  if (code == BN_CLICKED || code == 0) {
    switch (id) {
      case kAddByFind: OnAddByFind(); return TRUE;
      case kAddFromMap: OnAddFromMap(); return TRUE;
      case kRemove: OnRemove(); return TRUE;
      case kClear: OnClear(); return TRUE;
      case kMoveUp: OnMoveUp(); return TRUE;
      case kMoveDown: OnMoveDown(); return TRUE;
      case kStake: OnStake(); return TRUE;
      case kRenumber: OnRenumber(); return TRUE;
      case kNearest: OnOrderByNearest(); return TRUE;
      // Cancel is caught here so that it hides the list and goes back to the caller, instead of
      // reaching the base class.
      case IDCANCEL: OnClose(); return TRUE;
      default: break;
    }
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

BOOL CStakeListDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
  if (!nm || nm->hdr.idFrom != static_cast<UINT_PTR>(kGrid)) return CXGDialog::OnNotify(wParam, lParam, result);
  *result = 0;
  // A click can change the selection, on which most of the buttons' states depend.
  if (nm->hdr.code == static_cast<UINT>(NM_CLICK)) UpdateButtons();
  return TRUE;
}
