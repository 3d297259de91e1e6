/*
 * Runs the point grid screen in two ways: modeless with pages of command buttons (mode 0), or
 * modal to pick one row (mode 1). The grid's rows, sorting and record changes belong to the job's
 * points group, which is looked up again for each command; this class turns taps, keys and button
 * commands into calls on it. After a change in the selection the count of selected rows decides
 * which buttons are enabled. SetMode prepares grid and buttons, and the next paint places them,
 * because the layout flag is only set there. Leaving goes through OnOK or Close, which end the
 * modal run or merely hide the window.
 */
#include "app/jobdata/CoordDatabaseDlg.h"

#include <algorithm>
#include <vector>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/FindDlg.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/ModelSeams.h"
#include "app/jobdata/PromptCalls.h"
#include "app/jobdata/StoreEditHook.h"
#include "app/jobdata/SvPnts.h"
#include "app/shell/CogoServices.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "tools/base/LoadStr.h"

namespace {

CString Text(UINT id) { return CString(CLoadStr(id)); }

// Answers true when there is no application object, so the landscape captions are the default.
bool Landscape() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->IsLandscape() != 0 : true;
}

}  // namespace

// Indexed by the Button enum, so the order here must match it; OnCommand repeats the same numbers
// as literals and has to change with them.
const UINT CCgPointDBFDlg::kButtonIds[kButtonCount] = {1739, 1184, 1188, 1190, 1157, 1727,
                                                       1995, 2684, 1158, 1186, 2801, 2800};

CCgPointDBFDlg::CCgPointDBFDlg(CWnd* parent) : CXGDialog(kTemplate, parent) { tw::grid::RegisterGridClass(); }

// May be null, so each caller tests it; the pointer is not kept between commands.
CgPointsLQ* CCgPointDBFDlg::Points() { return tw::jobdata::theJobPoints(); }

// With 3 rows selected only remove and transform are on; with 1 row everything is on, with 0
// nothing.
CCgPointDBFDlg::ButtonStates CCgPointDBFDlg::StatesFor(int n) {
  return ButtonStates{n == 1, n >= 1, n >= 1, n == 1, n == 1, n == 1};
}

// Five places take at most five sixths, and the right key gets the rest. A width of 480 gives 79
// per place: with the 1-pixel gaps the key starts at 401 and is 78 wide. A width of 800 would give
// 132 and is capped at 100.
int CCgPointDBFDlg::PlaceWidth(int clientWidth) { return std::min(clientWidth / 6 - 1, 100); }

// Answers 0 before the grid has a window and when no valid range is selected, so callers need no
// check of their own.
int CCgPointDBFDlg::SelectedRows() {
  if (!m_grid.GetSafeHwnd()) return 0;
  const CCellRange range = m_grid.GetSelectedCellRange();
  if (!range.IsValid()) return 0;
  return m_grid.GetSelectedRowCount();
}

BOOL CCgPointDBFDlg::OnInitDialog() {
  SetKeyLayout(1);
  SetHelpPage(L"coordinate_database.htm");
  SetTitle(Text(20725));
  CXGDialog::OnInitDialog();
  // The grid object is attached only if it does not already stand for this control, since a window
  // must not be subclassed twice.
  if (CWnd* w = GetDlgItem(kGridId)) {
    if (w != &m_grid) m_grid.SubclassDlgItem(kGridId, this);
  }
  // Both arrays run in Button order. A text of 0 leaves the caption empty, as for the two paging
  // buttons, which carry an icon instead.
  const UINT texts[kButtonCount] = {0, 20716, 20717, 20724, 20715, 0, 20722, 20723, 20721, 20718, 20719, 20720};
  const int icons[kButtonCount] = {2653, 0, 0, 0, 0, 516, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < kButtonCount; ++i) {
    // A button absent from the dialog template stays without a window; that is why the later loops
    // test GetSafeHwnd before touching one.
    if (!GetDlgItem(kButtonIds[i])) continue;
    UINT text = texts[i];
    if (!Landscape() && i == kSummary) text = 15021;
    if (!Landscape() && i == kTransform) text = 15022;
    const CString caption = text ? Text(text) : CString();
    m_buttons[i].Initialize(this, static_cast<int>(kButtonIds[i]), icons[i], caption.GetString(), 0, 0, 13, 0,
                            icons[i] ? 16 : 32);
    m_buttons[i].SetWindowText(caption);
    if (icons[i]) {
      m_buttons[i].SetIcon(icons[i], CSize(16, 16));
      m_buttons[i].SetAlign(1);
    }
  }
  m_bButtonsReady = 1;
  m_bLayoutDirty = 1;
  // Comes last because it shows, hides and enables the buttons created above. In a selection run
  // m_nMode already holds the mode given to BrowseSelect.
  SetMode(m_nMode);
  return TRUE;
}

// Any value other than 1 counts as browse mode. Safe handles are checked throughout because keys
// and buttons may not exist yet.
void CCgPointDBFDlg::SetMode(int mode) {
  m_nMode = mode == 1 ? 1 : 0;
  SetLeftKey(Text(20726), 594);
  if (m_nMode == 0) SetRightKey(CString(), 595);
  else SetRightKey(GetAltRightKeyText2(), 595);
  UpdateKeys();
  if (m_pKeys[0]) m_pKeys[0]->ShowWindow(m_nMode == 1 ? SW_SHOW : SW_HIDE);
  // In browse mode this shows the buttons of all pages for a moment; ShowPage(0) below then hides
  // those of the other pages. In pick mode ShowPage returns early and they stay hidden.
  for (CBtn& b : m_buttons)
    if (b.GetSafeHwnd()) b.ShowWindow(m_nMode == 0 ? SW_SHOW : SW_HIDE);
  m_bLayoutDirty = 1;
  if (CgPointsLQ* points = Points()) points->SetupBrowseGrid(&m_grid, m_nMode);
  // Room for a point name, for a coordinate of seven digits and three decimals, and for a
  // code; the surveyor can widen any column.
  if (m_grid.GetSafeHwnd()) {
    // Applied after SetupBrowseGrid, which prepares the columns; columns past the tenth keep the
    // width they have.
    const int widths[] = {70, 100, 100, 70, 70, 110, 80, 70, 110, 130};
    for (int c = 0; c < m_grid.GetColumnCount() && c < static_cast<int>(std::size(widths)); ++c)
      m_grid.SetColumnWidth(c, widths[c]);
  }
  SetTitle(Text(20725));
  ShowPage(0);
  UpdateButtonStates();
  if (m_hWnd) Invalidate();
}

void CCgPointDBFDlg::ShowPage(int page) {
  // A page outside 0 to 2 falls back to the first one.
  m_nPage = page >= 0 && page <= 2 ? page : 0;
  if (m_nMode != 0) return;
  for (int i = 0; i < kButtonCount; ++i) {
    if (!m_buttons[i].GetSafeHwnd()) continue;
    // Page 0: next, edit, delete, add, find; page 1: next, stake, offset, summary, map; page 2:
    // back to page 0 and rotate/shift. The local transformation is reached from elsewhere.
    bool onPage = false;
    // The tests depend on the enum order and on their own sequence: "i < kPrevPage" means edit to
    // find only because kNextPage was taken before it, and "i < kRotateTranslate" means stake to
    // map. kTransform matches none and stays hidden.
    if (i == kNextPage) onPage = m_nPage < 2;
    else if (i < kPrevPage) onPage = m_nPage == 0;
    else if (i == kPrevPage || i == kRotateTranslate) onPage = m_nPage == 2;
    else if (i < kRotateTranslate) onPage = m_nPage == 1;
    m_buttons[i].ShowWindow(onPage ? SW_SHOW : SW_HIDE);
  }
}

void CCgPointDBFDlg::UpdateButtonStates() {
  const ButtonStates s = StatesFor(SelectedRows());
  auto enable = [this](int i, bool on) {
    if (m_buttons[i].GetSafeHwnd()) m_buttons[i].EnableWindow(on ? TRUE : FALSE);
  };
  enable(kEdit, s.edit);
  enable(kDelete, s.remove);
  enable(kTransform, s.transform);
  enable(kRotateTranslate, s.transform);
  enable(kStake, s.stake);
  enable(kOffset, s.offset);
  if (m_pKeys[0] && m_pKeys[0]->GetSafeHwnd()) m_pKeys[0]->EnableWindow(s.okKey ? TRUE : FALSE);
}

void CCgPointDBFDlg::OnPaint() {
  // Read before the base class paints, so that the layout below still runs if the base clears the
  // flag while painting.
  const bool dirty = m_bLayoutDirty != 0;
  CXGDialog::OnPaint();
  if (!dirty) return;
  CRect r;
  GetClientRect(&r);
  RecalcLayout(&r);
  if (m_nMode == 0) {
    const int w = PlaceWidth(r.Width());
    const int y = r.bottom - 1;
    int x = r.left + 1;
    for (int place = 0; place < 5; ++place) {
      // Buttons of different pages share a place, as only one page shows at a time: place 0 holds
      // next and previous, place 1 holds edit, stake and rotate/shift, place 2 holds delete and
      // offset. The -1 stands for no third button.
      for (int i : {place, place + kPrevPage, place == 1 ? static_cast<int>(kRotateTranslate) : -1})
        if (i >= 0 && m_buttons[i].GetSafeHwnd()) m_buttons[i].MoveWindow(x, y, w, 32);
      x += w + 1;
    }
    if (m_pKeys[1]) m_pKeys[1]->MoveWindow(x, y, r.right - 1 - x, 32);
    if (m_pKeys[0]) m_pKeys[0]->ShowWindow(SW_HIDE);
    ShowPage(m_nPage);
  }
  if (m_grid.GetSafeHwnd()) {
    // The grid's lower edge falls on r.bottom - 1, exactly where the button row starts.
    m_grid.MoveWindow(r.left + 1, r.top + 1, r.Width() - 2, r.Height() - 2);
    m_grid.ShowWindow(SW_SHOW);
  }
}

// The run flag must be set before DoModal, since OnOK and Close read it to choose between ending
// the modal loop and hiding. Clearing the chosen point first keeps an earlier pick from surviving
// a cancelled run.
INT_PTR CCgPointDBFDlg::BrowseSelect(int mode) {
  m_bSelectRun = 1;
  m_nMode = mode;
  m_pChosen = nullptr;
  const INT_PTR r = DoModal();
  m_bSelectRun = 0;
  return r;
}

BOOL CCgPointDBFDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(static_cast<DWORD>(wParam))) {
    case 1739: ShowPage(m_nPage + 1); return TRUE;
    case 1727: ShowPage(0); return TRUE;
    case 1184: Edit(); return TRUE;
    case 1188: Delete(); return TRUE;
    case 1190: AddPoints(); return TRUE;
    case 1157: Find(); return TRUE;
    case 1158: Summary(); return TRUE;
    case 1186: ShowOnMap(); return TRUE;
    case 2800: Transform(); return TRUE;
    case 2801: RotateTranslate(); return TRUE;
    case 1995: Stake(); return TRUE;
    case 2684: Offset(); return TRUE;
    default: return CXGDialog::OnCommand(wParam, lParam);
  }
}

BOOL CCgPointDBFDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
  if (!nm || nm->hdr.idFrom != static_cast<UINT_PTR>(kGridId)) return CXGDialog::OnNotify(wParam, lParam, result);
  *result = 0;
  const UINT code = nm->hdr.code;
  // Clicks on any row are passed on with their row number; SortByColumn is the one that tells the
  // header from the data rows. A double click counts only from row 1, as row 0 is the header.
  if (code == static_cast<UINT>(NM_CLICK)) {
    if (CgPointsLQ* points = Points()) points->SortByColumn(&m_grid, nm->iRow, nm->iColumn);
    UpdateButtonStates();
  } else if (code == static_cast<UINT>(NM_DBLCLK) && nm->iRow >= 1) {
    if (m_nMode == 1) OnOK();
    else Edit();
  } else if (code == GVN_SELCHANGED) {
    UpdateButtonStates();
  }
  return TRUE;
}

BOOL CCgPointDBFDlg::PreTranslateMessage(MSG* msg) {
  // Escape leaves the screen as the close key does; Enter on a row edits it (picks it in a
  // selection run).
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
    OnCancel();
    return TRUE;
  }
  // Enter is taken only while the grid itself has the focus; on a button or key it goes to the
  // base class.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && m_grid.GetSafeHwnd() && CWnd::GetFocus() == &m_grid &&
      SelectedRows() > 0) {
    if (m_nMode == 1) OnOK();
    else Edit();
    return TRUE;
  }
  return CXGDialog::PreTranslateMessage(msg);
}

void CCgPointDBFDlg::Edit() {
  CgPointsLQ* points = Points();
  if (!points || SelectedRows() == 0) return;
  points->EditSelectedRow(&m_grid);
  TakeBackActivation();
  m_grid.Refresh();
}

void CCgPointDBFDlg::Delete() {
  CgPointsLQ* points = Points();
  if (!points || SelectedRows() == 0) return;
  const bool yes = tw::jobdata::prompts::AskYesNo(GetTitle(), Text(20728));
  // Done before the answer is looked at, so the keys work again after a "no" as well.
  TakeBackActivation();
  if (!yes) return;
  points->DeleteSelectedRows(&m_grid);
  // The deletion's progress window took the activation with it when it went.
  TakeBackActivation();
  m_grid.Refresh();
  UpdateButtonStates();
}

void CCgPointDBFDlg::AddPoints() {
  CgPointsLQ* points = Points();
  if (!points) return;
  // Each call of the callback appends an empty row, which makes room in the grid while the dialog
  // is still running; ResortBrowse afterwards sets the row count from the table.
  tw::jobdata::RunStoreEditDialog(tw::jobdata::StoreEditRun::kEnterPoints, nullptr, this,
                                  [this](const PNT&) { m_grid.InsertRow(L"", -1); });
  // The new records take their places in the browse's order.
  points->ResortBrowse(&m_grid);
  ShowModeless(1);
  m_grid.Refresh();
  UpdateButtonStates();
}

void CCgPointDBFDlg::Find() {
  CFindDlg* find = tw::jobdata::GetFindDlg();
  if (!find) return;
  find->SetTarget(CFindDlg::kTargetGrid, &m_grid, 0);
  find->DoModal();
  TakeBackActivation();
  m_grid.Refresh();
  UpdateButtonStates();
}

void CCgPointDBFDlg::Summary() {
  CgPointsLQ* points = Points();
  if (!points) return;
  CString text;
  points->SummaryText(text);
  tw::jobdata::prompts::ShowNotice(GetTitle(), text);
  TakeBackActivation();
}

void CCgPointDBFDlg::TakeBackActivation() {
  // A dialog run over this screen gives the activation to no window when it closes (there may
  // be no window manager to hand it on): the keys would go nowhere.
  if (GetSafeHwnd() && IsWindowVisible()) SetActiveWindow();
}

void CCgPointDBFDlg::ShowOnMap() {
  CLindquayApp* app = GetLindquayApp();
  CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
  if (!frame) return;
  // The selected points highlighted in work-area set 0; the map centred on a single one once
  // it is shown (showing it fits the map to the job).
  frame->HideMapText(1);
  tw::jobdata::ModelDrawSeam* draw = tw::jobdata::GetModelSeams().draw;
  // Markers of an earlier selection go first, even when nothing is selected now.
  if (draw) draw->ClearWorkareaMarkers(0);
  CgPointsLQ* points = Points();
  CSvPnts* access = tw::jobdata::CurrentPointAccess();
  bool centre = false;
  PNT single;
  crds_initPnt(&single);
  if (draw && points && access && SelectedRows() > 0) {
    if (CWinApp* wait = AfxGetApp()) wait->BeginWaitCursor();
    const std::vector<CString> names = points->SelectedRowNames(&m_grid);
    for (const CString& name : names) {
      CgPointLQ* p = access->NameLookup(name);
      if (!p) continue;
      PNT record;
      crds_initPnt(&record);
      p->getPnt(&record);
      draw->DrawWorkareaPoint(record, 521, 0, CString());
      // Set only when the single selected name was also found, so a name without a point leaves
      // the map uncentred.
      if (names.size() == 1) centre = true, single = record;
    }
    if (CWinApp* wait = AfxGetApp()) wait->EndWaitCursor();
  }
  frame->HideMapText(0);
  HideModeless();
  frame->ShowMapViewBar(1, this);
  // Needs no test of draw: centre can become true only inside the block that checked it.
  if (centre) draw->CentreOn(single);
}

CgPointLQ* CCgPointDBFDlg::SinglePoint() {
  CgPointsLQ* points = Points();
  return points && SelectedRows() == 1 ? points->SelectedRowPoint(&m_grid) : nullptr;
}

void CCgPointDBFDlg::Stake() {
  CgPointLQ* point = SinglePoint();
  CLindquayApp* app = GetLindquayApp();
  if (!point || !app) return;
  PNT target;
  crds_initPnt(&target);
  // The point is copied into a local record before the screen closes, and the stakeout gets that
  // copy.
  point->getPnt(&target);
  // False keeps the return-to-menu command from being posted, which would otherwise arrive after
  // the stakeout has started.
  Close(false);
  app->GetStakeoutServices().StakePoint(&target);
}

void CCgPointDBFDlg::Offset() {
  CgPointLQ* point = SinglePoint();
  CLindquayApp* app = GetLindquayApp();
  CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
  if (!point || !frame) return;
  Close(false);
  frame->ActivateOffsetTool(1, nullptr, point, 1);
}

void CCgPointDBFDlg::Transform() {
  CSvPnts* access = tw::jobdata::CurrentPointAccess();
  CgPointsLQ* points = Points();
  if (!access || !points || SelectedRows() == 0) return;
  const bool yes = tw::jobdata::prompts::AskYesNo(GetTitle(), Text(20727));
  TakeBackActivation();
  if (!yes) return;
  access->TransformSelectedPoints(&m_grid);
  // New coordinates can change a row's place in the sort order, so the browse is sorted again.
  points->ResortBrowse(&m_grid);
}

void CCgPointDBFDlg::RotateTranslate() {
  CLindquayApp* app = GetLindquayApp();
  if (!app || SelectedRows() == 0) return;
  // Fetched while this screen is still showing: if there is no page, the screen simply stays.
  CXGDialog* page = app->GetCogoServices().RestartRotTransPage(&m_grid);
  if (!page) return;
  // Hidden first: the page shown after takes the activation (hiding this screen hands it on to
  // no window).
  HideModeless();
  page->ShowModeless(1);
}

void CCgPointDBFDlg::OnOK() {
  CgPointsLQ* points = Points();
  // Null when the job has no points group, so a run may end with OK and still have no chosen
  // point.
  m_pChosen = points ? points->SelectedRowPoint(&m_grid) : nullptr;
  if (m_bSelectRun) CXGDialog::OnOK();
  else HideModeless();
}

void CCgPointDBFDlg::OnCancel() { Close(true); }

// In a selection run postMenu has no effect: the modal loop ends as cancelled and the caller
// carries on. Otherwise the window is only hidden and can be shown again, and the menu command is
// posted, so it is handled after this call has returned.
void CCgPointDBFDlg::Close(bool postMenu) {
  if (tw::jobdata::ModelDrawSeam* draw = tw::jobdata::GetModelSeams().draw) draw->ClearWorkareaMarkers(0);
  if (CLindquayApp* app = GetLindquayApp())
    if (CMainFrame* frame = app->GetMainFrame()) frame->HideMapText(1);
  if (m_bSelectRun) {
    m_pChosen = nullptr;
    CXGDialog::OnCancel();
    return;
  }
  HideModeless();
  if (!postMenu) return;
  CLindquayApp* app = GetLindquayApp();
  if (CMainFrame* frame = app ? app->GetMainFrame() : nullptr) frame->PostMessage(WM_COMMAND, ID_RETURN_TO_MENU, 0);
}

BOOL CCgPointDBFDlg::DestroyWindow() {
  // The buttons are cleared while their windows still exist, before the base class destroys the
  // dialog.
  for (CBtn& b : m_buttons) b.Clear();
  return CXGDialog::DestroyWindow();
}
