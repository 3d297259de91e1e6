/*
 * Shows a collection's alignment groups as collapsible grid rows with their alignments beneath,
 * and keeps one current group and one selected alignment. Open hands in the collection, FillList
 * rebuilds the rows and may itself choose the group and the selection, and UpdateButtons then
 * matches the buttons to that choice. Each row carries a raw object pointer which the click
 * handlers turn back into a group or an alignment, so the rows must be refilled after such an
 * object is deleted. Going to the settings, the map or the menu hides the window and keeps its
 * state.
 */
#include "app/roads/AlignmentDlg.h"

#include <algorithm>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/mapview/NDCControl.h"
#include "app/roads/RoadsMap.h"
#include "app/roads/RoadsSeams.h"
#include "app/roads/RoadsSurfaces.h"
#include "app/roads/StakeCalls.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/LindquayDoc.h"
#include "app/shell/MainFrm.h"

using tw::roads::GetRoadsSeams;
using tw::roads::RoadFormat;
using tw::roads::RoadText;

namespace {

enum : UINT {
  kNewName = 20121,
  kNewTitle = 20122,
  kNewLabel = 20123,
  kDuplicateTitle = 20127,
  kDuplicate = 20128,
  kTitle = 20129,
  kTipNew = 20131,
  kTipSettings = 20133,
  kTipDelete = 20135,
  kTipMap = 20139,
  kDeleteTitle = 20144,
  kDeleteQuestion = 20145,
};

// Image indexes into the strip that the constructor loads into m_images; they must stay in step
// with that bitmap.
constexpr int kCollapsed = 26, kExpanded = 27, kAlignmentImage = 28;
constexpr COLORREF kGroupColour = RGB(0xEA, 0xEA, 0xEA);

// Falls back to "Job" when there is no application, no document or an empty job name, so the group
// that FillList creates always has a usable key.
CString JobName() {
  CLindquayApp* app = GetLindquayApp();
  CLindquayDoc* doc = app ? app->GetDocument() : nullptr;
  CString name = doc ? doc->GetJobName() : CString();
  return name.IsEmpty() ? CString(L"Job") : name;
}

int Monochrome() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetMonochrome() : 0;
}

}  // namespace

// The grid's window class has to be registered before the dialog is created, because a template
// naming an unknown class makes the creation fail. White is the transparent colour of the 16-pixel
// images.
CAlignmentDlg::CAlignmentDlg(CWnd* parent) : CXGDialog(kTemplate, parent) {
  tw::grid::RegisterGridClass();
  m_images.Create(430, 16, 0, RGB(255, 255, 255));
}

// Defined here and not in the header, where CNDCControl is only declared: the unique_ptr needs the
// complete type to delete it.
CAlignmentDlg::~CAlignmentDlg() = default;

BOOL CAlignmentDlg::OnInitDialog() {
  SetTitle(RoadText(kTitle));
  SetKeyLayout(2);
  SetRightKey(GetAltRightKeyText2(), -1);
  SetHelpPage(L"roads.htm");
  CXGDialog::OnInitDialog();
  EnsureControls();
  HighlightSelected(0);
  if (CWnd* w = GetDlgItem(kNew)) w->SetFocus();
  m_bLayoutDirty = 1;
  // FALSE tells Windows that the focus was already set, here to New; TRUE would move it to the
  // first control.
  return FALSE;
}

void CAlignmentDlg::EnsureControls() {
  // Runs its body once per dialog. Without a window it leaves the flag unset, so a later call from
  // OnInitDialog or FillList still does the work.
  if (m_bControls || !GetSafeHwnd()) return;
  if (GetDlgItem(kGrid)) m_grid.SubclassDlgItem(kGrid, this);
  else m_grid.Create(CRect(0, 0, 10, 10), this, kGrid);
  const std::pair<UINT, UINT> buttons[4] = {
      {kNew, kTipNew}, {kSettings, kTipSettings}, {kDelete, kTipDelete}, {kMap, kTipMap}};
  for (int i = 0; i < 4; ++i) {
    if (!GetDlgItem(buttons[i].first)) continue;
    m_buttons[i].SubclassDlgItem(buttons[i].first, this);
    m_buttons[i].Initialize(this, static_cast<int>(buttons[i].first), buttons[i].first == kMap ? 2712 : 0,
                            RoadText(buttons[i].second), 0, 0, 12, 0, 32, 0);
    if (buttons[i].first != kMap) m_buttons[i].SetWindowText(RoadText(buttons[i].second));
  }
  if (GetDlgItem(kPreview)) {
    m_pView = std::make_unique<CNDCControl>();
    m_pView->SubclassDlgItem(kPreview, this);
    m_pView->CreateDriver();
  }
  m_bControls = 1;
}

int CAlignmentDlg::IsExpanded(const Alignments* group) const {
  return std::find(m_expanded.begin(), m_expanded.end(), group) != m_expanded.end() ? 1 : 0;
}

void CAlignmentDlg::Open(AlignmentsCollectionLQ* collection, Alignments* group, const CString& fileName) {
  // The expanded list holds group pointers of the old collection, so it goes when the collection
  // changes. Reopening the same collection keeps what the user expanded or collapsed.
  if (collection != m_pCollection) {
    m_bFilledOnce = 0;
    m_expanded.clear();
  }
  m_pCollection = collection;
  m_pGroup = group;
  m_pSelected = nullptr;
  m_fileName = fileName;
  FillList();
  UpdateButtons();
}

void CAlignmentDlg::FillList() {
  EnsureControls();
  if (!m_pCollection) return;
  // An empty collection gets one group named after the job, so that New has a group to add to.
  if (m_pCollection->IsEmpty()) {
    const CString name = JobName();
    auto* group = new Alignments(m_pCollection);
    group->setName(name);
    group->CreateSegment(name);
    m_pCollection->SetAt(name, group);
    m_pCollection->setCache();
    m_pGroup = group;
  }
  // Without a grid the loop still runs, because it also sets the current group and the selection.
  const bool haveGrid = m_grid.GetSafeHwnd() != nullptr;
  if (haveGrid) {
    m_grid.DeleteAllItems();
    m_grid.SetColumnCount(1);
    m_grid.SetRowCount(0);
    m_grid.SetFixedRowCount(0);
    m_grid.SetListMode(TRUE);
    m_grid.SetEditable(FALSE);
    m_grid.SetImageList(&m_images);
  }
  const bool single = m_pCollection->GetCount() == 1;
  int selectedRow = -1;
  for (POSITION pos = m_pCollection->GetStartPosition(); pos;) {
    CString key;
    Alignments* group = nullptr;
    m_pCollection->GetNextAssoc(pos, key, group);
    if (!group) continue;
    if (single) {
      // A lone group is opened on the first fill only; on later fills it stays collapsed if the
      // user collapsed it.
      if (!m_bFilledOnce && !IsExpanded(group)) m_expanded.push_back(group);
      m_pGroup = group;
    }
    const bool expanded = IsExpanded(group) != 0;
    if (haveGrid) {
      const int row = m_grid.InsertRow(key);
      m_grid.SetItemBkColour(row, 0, kGroupColour);
      m_grid.SetItemImage(row, 0, expanded ? kExpanded : kCollapsed);
      m_grid.SetItemData(row, 0, reinterpret_cast<LPARAM>(group));
    }
    // The alignments of a collapsed group get no rows, but a selection among them is kept, so
    // Settings and Delete still act on it.
    if (!expanded) continue;
    AlignmentCollectionLQ& alignments = group->alignments();
    // One alignment in one group is selected without a click. This comes before its row is
    // inserted, so that the loop below can note the row to focus.
    if (single && alignments.GetCount() == 1) {
      POSITION ap = alignments.GetStartPosition();
      CString name;
      AlignmentLQ* only = nullptr;
      alignments.GetNextAssoc(ap, name, only);
      m_pSelected = only;
    }
    for (POSITION ap = alignments.GetStartPosition(); ap;) {
      CString name;
      AlignmentLQ* a = nullptr;
      alignments.GetNextAssoc(ap, name, a);
      if (!a || !haveGrid) continue;
      const int row = m_grid.InsertRow(name);
      m_grid.SetItemImage(row, 0, kAlignmentImage);
      m_grid.SetItemData(row, 0, reinterpret_cast<LPARAM>(a));
      if (a == m_pSelected) selectedRow = row;
    }
  }
  m_bFilledOnce = 1;
  if (haveGrid) {
    if (selectedRow >= 0) {
      m_grid.SetFocusCell(selectedRow, 0);
      m_grid.SelectRows(CCellID(selectedRow, 0));
    }
    m_grid.Refresh();
  }
  m_bLayoutDirty = 1;
  if (GetSafeHwnd()) Invalidate();
}

void CAlignmentDlg::UpdateButtons() {
  if (!GetSafeHwnd()) return;
  auto enable = [this](UINT id, bool on) {
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on ? TRUE : FALSE);
  };
  enable(kNew, m_pCollection && m_pCollection->GetCount() > 0);
  enable(kDelete, m_pSelected != nullptr);
  enable(kSettings, m_pSelected != nullptr);
  enable(kMap, true);
}

void CAlignmentDlg::OnRowClick(int row, int column) {
  if (column != 0 || row < 0 || !m_grid.GetSafeHwnd() || row >= m_grid.GetRowCount()) return;
  // The row's data was stored as a pointer to the derived class and is read back as Object*, which
  // holds only while Object lies at the start of both classes. The dynamic_cast then tells an
  // alignment row from a group row.
  auto* object = reinterpret_cast<Object*>(m_grid.GetItemData(row, 0));
  if (auto* alignment = dynamic_cast<AlignmentLQ*>(object)) {
    m_pSelected = alignment;
    m_grid.Refresh();
    HighlightSelected(0);
  } else if (auto* group = dynamic_cast<Alignments*>(object)) {
    // Clicking a group makes it the one New adds to and also toggles it; clicking an alignment
    // leaves the current group as it was.
    m_pGroup = group;
    auto it = std::find(m_expanded.begin(), m_expanded.end(), group);
    if (it != m_expanded.end()) m_expanded.erase(it);
    else m_expanded.push_back(group);
    HighlightSelected(0);
    FillList();
  }
  UpdateButtons();
}

void CAlignmentDlg::OnRowDoubleClick(int row, int column) {
  if (column != 0 || row < 0 || !m_grid.GetSafeHwnd() || row >= m_grid.GetRowCount()) return;
  if (auto* alignment = dynamic_cast<AlignmentLQ*>(reinterpret_cast<Object*>(m_grid.GetItemData(row, 0)))) {
    m_pSelected = alignment;
    OpenSettings(alignment);
  }
}

void CAlignmentDlg::OpenSettings(AlignmentLQ* alignment) {
  if (!alignment) return;
  if (GetSafeHwnd()) HideModeless();
  tw::roads::stake::AlignmentSettings(alignment, m_fileName);
}

void CAlignmentDlg::OnNew() {
  if (!m_pGroup) return;
  AlignmentCollectionLQ& alignments = m_pGroup->alignments();
  // The offered number is the count plus one and can already be taken: with alignments 1, 2 and 3,
  // deleting 1 leaves two, so 3 is offered again. The loop therefore checks the answer and asks
  // until the name is free or the user cancels.
  CString name = RoadFormat(kNewName, static_cast<int>(alignments.GetCount()) + 1);
  const CString title = RoadFormat(kNewTitle, m_pGroup->getName());
  tw::roads::RoadsUi& ui = *GetRoadsSeams().ui;
  for (;;) {
    if (!ui.AskText(title, RoadText(kNewLabel), name)) return;
    if (!alignments.Find(name)) break;
    ui.Message(RoadText(kDuplicateTitle), CString::Formatted(L"%s%s.", RoadText(kDuplicate), name));
  }
  auto* alignment = new AlignmentLQ(nullptr);
  alignment->AttachNew(m_pGroup, name);
  // Selected before FillList, which looks for this pointer to focus the new row if the group is
  // expanded.
  m_pSelected = alignment;
  FillList();
  UpdateButtons();
  OpenSettings(alignment);
}

void CAlignmentDlg::OnDelete() {
  if (!m_pSelected) return;
  if (!GetRoadsSeams().ui->Confirm(RoadText(kDeleteTitle), RoadFormat(kDeleteQuestion, m_pSelected->getName()))) return;
  // The group the alignment is in (the current group, or whichever holds it).
  Alignments* owner = m_pGroup;
  if (!owner || !owner->alignments().Find(m_pSelected->getName())) {
    owner = nullptr;
    for (POSITION pos = m_pCollection ? m_pCollection->GetStartPosition() : nullptr; pos;) {
      CString key;
      Alignments* g = nullptr;
      m_pCollection->GetNextAssoc(pos, key, g);
      if (g && g->alignments().Find(m_pSelected->getName()) == m_pSelected) owner = g;
    }
  }
  if (!owner) return;
  AlignmentLQ* gone = m_pSelected;
  owner->alignments().RemoveKey(gone->getName());
  // Whoever holds the alignment drops it before it is freed.
  tw::roads::stake::AlignmentDeleted(gone);
  // Passes null to the map highlight while the object still exists; the highlight must not outlive
  // it.
  HighlightSelected(1);
  delete gone;
  // Cleared before FillList, which compares rows with it and may select the last remaining
  // alignment by itself.
  m_pSelected = nullptr;
  FillList();
  UpdateButtons();
}

void CAlignmentDlg::OnClose() {
  // The highlight is removed first, as the dialog is only hidden and would otherwise leave it on
  // the map.
  HighlightSelected(1);
  if (GetSafeHwnd()) HideModeless();
  CLindquayApp* app = GetLindquayApp();
  if (CMainFrame* frame = app ? app->GetMainFrame() : nullptr) frame->Show();
  tw::roads::ReturnToMenu();
}

void CAlignmentDlg::HighlightSelected(int clearOnly) {
  tw::roads::HighlightAlignment(clearOnly ? nullptr : m_pSelected, Monochrome());
}

void CAlignmentDlg::Layout() {
  if (!GetSafeHwnd() || !m_grid.GetSafeHwnd()) return;
  CRect rc;
  GetClientRect(&rc);
  RecalcLayout(&rc);
  // The grid and the preview share the left two thirds, with the buttons on the right. For an area
  // 240 wide and 300 high the grid is 160 by 150 with the preview below it, and the buttons are 68
  // wide, starting 166 from the left and 33 apart, with the key fifth at 132.
  const int w = rc.Width(), h = rc.Height();
  m_grid.ShowWindow(SW_SHOW);
  m_grid.MoveWindow(rc.left, rc.top, w * 2 / 3, h / 2);
  m_grid.SetColumnWidth(0, w * 2 / 3 - 4);
  if (m_pView) m_pView->MoveWindow(rc.left, rc.top + h / 2, w * 2 / 3, std::max(10, h / 2 + 24 - 24));
  const UINT order[4] = {kSettings, kNew, kDelete, kMap};
  const int x = rc.left + w * 2 / 3 + 6;
  for (int i = 0; i < 4; ++i)
    if (CWnd* b = GetDlgItem(order[i])) b->MoveWindow(x, rc.top + i * 33, w / 3 - 12, 32);
  if (CButton* key = GetKey(1)) key->MoveWindow(x, rc.top + 4 * 33, w / 3 - 12, 32);
}

void CAlignmentDlg::OnPaint() {
  CRect rc;
  if (PaintAndLayout(rc)) Layout();
}

BOOL CAlignmentDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<std::uintptr_t>(wParam));
  if (code == BN_CLICKED || code == 0) {
    switch (id) {
      case kNew: OnNew(); return TRUE;
      case kSettings:
        if (m_pSelected) OpenSettings(m_pSelected);
        return TRUE;
      case kDelete: OnDelete(); return TRUE;
      case kMap: {
        CLindquayApp* app = GetLindquayApp();
        if (CMainFrame* frame = app ? app->GetMainFrame() : nullptr) {
          HideModeless();
          frame->ShowMapViewBar(1, this);
        }
        return TRUE;
      }
      // Handled here so that cancelling goes through OnClose and never reaches the base class.
      case IDCANCEL: OnClose(); return TRUE;
      default: break;
    }
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

BOOL CAlignmentDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
  // Only the common header is read until the sender is known to be the grid; other controls send
  // different structures behind the same header.
  if (!nm || nm->hdr.idFrom != static_cast<UINT_PTR>(kGrid)) return CXGDialog::OnNotify(wParam, lParam, result);
  *result = 0;
  if (nm->hdr.code == static_cast<UINT>(NM_CLICK)) OnRowClick(nm->iRow, nm->iColumn);
  else if (nm->hdr.code == static_cast<UINT>(NM_DBLCLK)) OnRowDoubleClick(nm->iRow, nm->iColumn);
  return TRUE;
}
