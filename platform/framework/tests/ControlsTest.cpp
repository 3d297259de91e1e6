// Controls as the program's dialogs use them: combo boxes by item data, trees, report lists,
// popup menus, edits, buttons, progress and scroll bars.

#include <cstdint>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>

#include "platform/framework/internal/Bridge.h"
#include "platform/framework/tests/FrameworkFixture.h"

namespace {

// A parent that records the notifications of its children.
class CHost : public CTestWnd {
 public:
  std::vector<std::pair<UINT, UINT>> commands;  // id, code
  std::vector<UINT> notifications;
  std::vector<LPARAM> selectedData;
  std::vector<std::pair<UINT, int>> scrolls;
  // Written into the result of TVN_ITEMEXPANDING. In the tree test 0 lets an item open and 1 keeps
  // it closed.
  LRESULT expandingAnswer = 0;
  // The low word of wParam is the control's id and the high word the notification code. The pair
  // is recorded before the base class runs, so it is kept whatever the base class does with the
  // command.
  BOOL OnCommand(WPARAM wp, LPARAM lp) override {
    commands.emplace_back(LOWORD(wp), HIWORD(wp));
    return CTestWnd::OnCommand(wp, lp);
  }
  // The base class still runs, but "|| true" makes the answer TRUE in either case: the host counts
  // as having handled each notification, and *result is there for the control to read.
  BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override {
    auto* h = reinterpret_cast<NMHDR*>(lp);
    notifications.push_back(h->code);
    // itemNew.lParam carries the item data of the newly selected item, so a test can tell which
    // item was chosen without comparing handles.
    if (h->code == TVN_SELCHANGED) selectedData.push_back(reinterpret_cast<NMTREEVIEW*>(lp)->itemNew.lParam);
    if (h->code == TVN_ITEMEXPANDING) *result = expandingAnswer;
    return CTestWnd::OnNotify(wp, lp, result) || true;
  }
  // Records the request and leaves the bar where it is. The scroll bar test relies on this when it
  // expects the position not to change.
  void OnVScroll(UINT code, UINT pos, CScrollBar*) override { scrolls.emplace_back(code, static_cast<int>(pos)); }
  bool Has(UINT code) const {
    return std::find(notifications.begin(), notifications.end(), code) != notifications.end();
  }
};

// An edit that answers its own change notification first.
class CCountingEdit : public CEdit {
  DECLARE_MESSAGE_MAP()
 public:
  int changes = 0;
  BOOL OnChange() {
    ++changes;
    return FALSE;  // the parent sees it as well
  }
};

}  // namespace

// The _EX form takes a handler that returns BOOL, and that result decides whether the notification
// goes on to the parent. FALSE from OnChange lets CHost::OnCommand record the same EN_CHANGE.
BEGIN_MESSAGE_MAP(CCountingEdit, CEdit)
  ON_CONTROL_REFLECT_EX(EN_CHANGE, OnChange)
END_MESSAGE_MAP()

TEST_F(FrameworkTest, ComboBoxIsSelectedAndReadByItemData) {
  CHost host;
  ASSERT_TRUE(host.CreateTop());
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(5, 5, 150, 200), &host, 300));
  const wchar_t* names[] = {L"Metres", L"US survey feet", L"International feet"};
  // The codes differ from the row numbers on purpose of the lookup below: code 4 sits in row 1, so
  // a mix-up of index and item data would show.
  const DWORD_PTR codes[] = {1, 4, 2};
  for (int i = 0; i < 3; ++i) combo.SetItemData(combo.AddString(names[i]), codes[i]);
  EXPECT_EQ(combo.GetCount(), 3);
  EXPECT_EQ(combo.GetCurSel(), static_cast<int>(CB_ERR));  // adding selects nothing
  for (int i = 0; i < combo.GetCount(); ++i)
    if (combo.GetItemData(i) == 4) combo.SetCurSel(i);
  EXPECT_EQ(combo.GetCurSel(), 1);
  CString text;
  combo.GetLBText(combo.GetCurSel(), text);
  EXPECT_EQ(text, L"US survey feet");
  // The match is on the whole string and ignores case; -1 starts the search at the first row.
  EXPECT_EQ(combo.FindStringExact(-1, L"metres"), 0);
  // An index out of range does more than fail: it also clears the selection of row 1 made above,
  // as the next line checks.
  EXPECT_EQ(combo.SetCurSel(7), static_cast<int>(CB_ERR));
  EXPECT_EQ(combo.GetCurSel(), static_cast<int>(CB_ERR));
  EXPECT_EQ(combo.GetItemData(9), static_cast<DWORD_PTR>(CB_ERR));
  EXPECT_TRUE(host.commands.empty());  // the program's own changes notify nobody
  // A person's choice notifies the parent.
  auto* q = qobject_cast<QComboBox*>(tw::detail::WidgetOf(&combo));
  // QComboBox emits activated when a user picks an entry, not when code changes the index, so
  // emitting it stands in for a person's choice. The parent must get CBN_SELCHANGE first and
  // CBN_SELENDOK second.
  emit q->activated(2);
  EXPECT_EQ(host.commands, (std::vector<std::pair<UINT, UINT>>{{300, CBN_SELCHANGE}, {300, CBN_SELENDOK}}));
  // A drop-down list is one text row high whatever height the layout asks for.
  CRect rc;
  combo.GetWindowRect(&rc);
  EXPECT_LT(rc.Height(), 60);
  CRect dropped;
  combo.GetDroppedControlRect(&dropped);
  // The dropped rectangle keeps the height given to Create, 200 - 5 = 195, while the closed
  // control checked above stays under 60.
  EXPECT_EQ(dropped.Height(), 195);
  CComboBox sorted;
  ASSERT_TRUE(sorted.Create(WS_CHILD | CBS_DROPDOWNLIST | CBS_SORT, CRect(5, 40, 150, 200), &host, 301));
  sorted.AddString(L"b");
  sorted.AddString(L"C");
  // Index 0 shows that sorting ignores case. By character code "C" (67) would come before "a" (97)
  // and the new row would land at 1.
  EXPECT_EQ(sorted.AddString(L"a"), 0);
  // The host's window is destroyed while the C++ objects of its controls still exist. At the end
  // of the scope the objects go in reverse order, the controls before the host.
  host.DestroyWindow();
}

TEST_F(FrameworkTest, TreeBuildsNavigatesAndNotifiesItsParent) {
  CHost host;
  ASSERT_TRUE(host.CreateTop());
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, 300, 200), &host, 400));
  HTREEITEM units = tree.InsertItem(L"Units");
  HTREEITEM display = tree.InsertItem(L"Display");
  HTREEITEM dist = tree.InsertItem(L"Distance", units);
  HTREEITEM angle = tree.InsertItem(L"Angle", units);
  // TVI_FIRST puts the item ahead of the two children already there, so the order under "Units"
  // becomes Area, Distance, Angle. Without a position an item goes to the end.
  HTREEITEM first = tree.InsertItem(L"Area", units, TVI_FIRST);
  tree.SetItemData(angle, 22);
  EXPECT_EQ(tree.GetRootItem(), units);
  EXPECT_EQ(tree.GetNextSiblingItem(units), display);
  EXPECT_EQ(tree.GetChildItem(units), first);
  EXPECT_EQ(tree.GetNextSiblingItem(first), dist);
  EXPECT_EQ(tree.GetPrevSiblingItem(dist), first);
  EXPECT_EQ(tree.GetParentItem(angle), units);
  EXPECT_EQ(tree.GetParentItem(units), nullptr);
  EXPECT_TRUE(tree.ItemHasChildren(units));
  EXPECT_FALSE(tree.ItemHasChildren(display));
  // Items of all levels count: two roots and three children.
  EXPECT_EQ(tree.GetCount(), 5u);
  tree.SetItemState(units, TVIS_BOLD, TVIS_BOLD);
  EXPECT_EQ(tree.GetItemState(units, TVIS_BOLD), TVIS_BOLD);
  EXPECT_EQ(tree.GetItemText(angle), L"Angle");
  // Expanding from the program sends no expanding notification.
  tree.Expand(units, TVE_EXPAND);
  EXPECT_EQ(tree.GetItemState(units, TVIS_EXPANDED), TVIS_EXPANDED);
  EXPECT_FALSE(host.Has(TVN_ITEMEXPANDING));
  tree.SelectItem(angle);
  EXPECT_EQ(tree.GetSelectedItem(), angle);
  // Unlike Expand, a selection made by the program does notify the parent; the 22 is the item data
  // given to "Angle" above.
  ASSERT_FALSE(host.selectedData.empty());
  EXPECT_EQ(host.selectedData.back(), 22);
  // A person's expand asks the parent, which may refuse it.
  tree.Expand(units, TVE_COLLAPSE);
  host.expandingAnswer = 1;
  // The handle is the address of the toolkit's own item. Calling setExpanded on it goes round
  // CTreeCtrl::Expand, so the tree sees it as a person's action. The collapse just before is
  // needed, since setting an already expanded item to expanded changes nothing.
  reinterpret_cast<QTreeWidgetItem*>(units)->setExpanded(true);
  EXPECT_TRUE(host.Has(TVN_ITEMEXPANDING));
  EXPECT_EQ(tree.GetItemState(units, TVIS_EXPANDED), 0u);
  host.expandingAnswer = 0;
  reinterpret_cast<QTreeWidgetItem*>(units)->setExpanded(true);
  EXPECT_TRUE(host.Has(TVN_ITEMEXPANDED));
  // Hit test on an item's rectangle finds it.
  CRect rc;
  // "Distance" has a row on the screen only because the second expansion was accepted and its
  // parent is open.
  ASSERT_TRUE(tree.GetItemRect(dist, &rc, TRUE));
  EXPECT_EQ(tree.HitTest(rc.CenterPoint()), dist);
  // With an image list, a tap at the left of the row is on the icon, further right on the label.
  CBitmap strip;
  // A strip of 32 x 16 pixels holds two images of 16 x 16, with indices 0 and 1. Its single colour
  // differs from the mask colour passed to Add, so no pixel is masked out.
  std::vector<std::uint32_t> pixels(32 * 16, 0xFF0000u);
  ASSERT_TRUE(strip.CreateBitmap(32, 16, 1, 32, pixels.data()));
  CImageList images;
  ASSERT_TRUE(images.Create(16, 16, ILC_COLOR, 2, 0));
  // Add returns the index of the first image taken from the strip, here 0; the second one, index
  // 1, is what the item is given below.
  ASSERT_EQ(images.Add(&strip, RGB(255, 0, 255)), 0);
  tree.SetImageList(&images, TVSIL_NORMAL);
  tree.SetItemImage(dist, 1, 1);
  ASSERT_TRUE(tree.GetItemRect(dist, &rc, TRUE));
  UINT flags = 0;
  // The icon is 16 pixels wide, so 4 pixels from the left edge falls on it and 60 pixels falls
  // beyond it on the label.
  EXPECT_EQ(tree.HitTest(CPoint(rc.left + 4, rc.CenterPoint().y), &flags), dist);
  EXPECT_EQ(flags, static_cast<UINT>(TVHT_ONITEMICON));
  EXPECT_EQ(tree.HitTest(CPoint(rc.left + 60, rc.CenterPoint().y), &flags), dist);
  EXPECT_EQ(flags, static_cast<UINT>(TVHT_ONITEMLABEL));
  // The image list is declared after the tree and so is destroyed before it; taking it off here
  // means the tree no longer refers to it by then.
  tree.SetImageList(nullptr, TVSIL_NORMAL);
  // Deleting an item takes its children along: 5 - 4 leaves "Display" alone, which then becomes
  // the first root.
  tree.DeleteItem(units);
  EXPECT_EQ(tree.GetCount(), 1u);
  EXPECT_EQ(tree.GetRootItem(), display);
  host.DestroyWindow();
}

namespace {
// Compares instead of subtracting, because a difference of two LPARAMs may not fit an int. The
// third argument is the value handed to SortItems; non-zero turns the order round, so 1 against 3
// gives -1, or 1 when descending.
int CompareByData(LPARAM a, LPARAM b, LPARAM descending) {
  const int r = a < b ? -1 : a > b ? 1 : 0;
  return descending ? -r : r;
}
}  // namespace

TEST_F(FrameworkTest, ReportListKeepsColumnsItemsAndSelection) {
  CHost host;
  ASSERT_TRUE(host.CreateTop());
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 300, 200), &host, 500));
  EXPECT_EQ(list.InsertColumn(0, L"Point", LVCFMT_LEFT, 80), 0);
  EXPECT_EQ(list.InsertColumn(1, L"Northing", LVCFMT_RIGHT, 90), 1);
  EXPECT_EQ(list.GetColumnWidth(1), 90);
  const wchar_t* names[] = {L"3", L"1", L"2"};
  for (int i = 0; i < 3; ++i) {
    const int row = list.InsertItem(i, names[i]);
    // Rows get 0000.000, 1000.000 and 2000.000 in the order of insertion, while the item data is
    // the number in the name. After sorting, "1" must therefore still show 1000.000, the value of
    // the second row inserted.
    list.SetItemText(row, 1, CString::Formatted(L"%d000.000", i));
    list.SetItemData(row, static_cast<DWORD_PTR>(std::wcstol(names[i], nullptr, 10)));
  }
  EXPECT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(list.GetItemText(2, 1), L"2000.000");
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), -1);
  list.SortItems(&CompareByData, 0);
  EXPECT_EQ(list.GetItemText(0, 0), L"1");
  EXPECT_EQ(list.GetItemText(2, 0), L"3");
  EXPECT_EQ(list.GetItemText(0, 1), L"1000.000");  // sub-items travel with their row
  list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  // GetNextSelectedItem returns the row at the position and moves the position on; it becomes null
  // after the last selected row, which ends a loop over the selection.
  POSITION pos = list.GetFirstSelectedItemPosition();
  EXPECT_EQ(list.GetNextSelectedItem(pos), 1);
  EXPECT_EQ(pos, nullptr);
  EXPECT_TRUE(host.Has(LVN_ITEMCHANGED));
  EXPECT_EQ(list.FindItemByData(3), 2);
  list.DeleteItem(0);
  EXPECT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(list.GetItemText(0, 0), L"2");
  host.DestroyWindow();
}

TEST_F(FrameworkTest, PopupMenuReturnsTheChosenCommandOrNothing) {
  CHost host;
  ASSERT_TRUE(host.CreateTop());
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 2413, L"Title");
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING | MF_GRAYED, 2414, L"Not now");
  menu.AppendMenu(MF_STRING | MF_CHECKED, 2415, L"Inverse");
  // The separator counts as an entry, so "Inverse" is at position 3.
  EXPECT_EQ(menu.GetMenuItemCount(), 4);
  EXPECT_EQ(menu.GetMenuItemID(3), 2415u);
  EXPECT_EQ(menu.GetMenuState(2415, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  // Must be called before TrackPopupMenu, which does not return until the menu closes; the timer
  // fires inside the menu's own event loop. The keys are captured by value because press has
  // returned by then. With no popup open after 50 ms they are dropped.
  auto press = [](std::vector<Qt::Key> keys) {
    QTimer::singleShot(50, [keys] {
      QWidget* popup = QApplication::activePopupWidget();
      if (!popup) return;
      for (Qt::Key k : keys) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(popup, &e);
      }
    });
  };
  // Down from the top skips the separator and the greyed entry.
  press({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
  // The first Down selects 2413 and the second 2415, and Return picks it. TPM_RETURNCMD makes the
  // id the return value, with 0 for a menu closed without a choice.
  EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_VCENTERALIGN, 50, 50, &host), 2415);
  press({Qt::Key_Escape});
  EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 50, 50, &host), 0);
  host.DestroyWindow();
}

TEST_F(FrameworkTest, EditNotifiesChangesAndKeepsItsLimitsAndStyles) {
  CHost host;
  ASSERT_TRUE(host.CreateTop());
  CCountingEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_NUMBER, CRect(5, 5, 100, 25), &host, 600));
  edit.SetWindowText(L"123");
  // One SetWindowText gives exactly one change, and a change made by the program notifies here,
  // unlike in the combo box.
  EXPECT_EQ(edit.changes, 1);
  EXPECT_NE(std::find(host.commands.begin(), host.commands.end(), std::make_pair(600u, EN_CHANGE)),
            host.commands.end());
  // Selects the single character at index 1, the "2", so the replacement turns 123 into 193.
  edit.SetSel(1, 2);
  edit.ReplaceSel(L"9");
  CString t;
  edit.GetWindowText(t);
  EXPECT_EQ(t, L"193");
  // A number-only field refuses letters typed into it.
  edit.SetSel(3, 3);
  // The caret stands behind the third character: "x" is refused and "4" is appended, giving 1934.
  edit.SendMessage(WM_CHAR, L'x');
  edit.SendMessage(WM_CHAR, L'4');
  edit.GetWindowText(t);
  EXPECT_EQ(t, L"1934");
  edit.SetReadOnly(TRUE);
  EXPECT_TRUE(edit.GetStyle() & ES_READONLY);
  edit.SetPasswordChar(L'*');
  EXPECT_EQ(edit.GetPasswordChar(), L'*');
  CEdit multi;
  ASSERT_TRUE(multi.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(5, 30, 200, 120), &host, 601));
  multi.SetWindowText(L"one\r\ntwo\r\nthree");
  EXPECT_EQ(multi.GetLineCount(), 3);
  // LineLength takes a character index, not a line number, hence the call to LineIndex. The 3 is
  // "two" without its line break.
  EXPECT_EQ(multi.LineLength(multi.LineIndex(1)), 3);
  multi.GetWindowText(t);
  EXPECT_EQ(t, L"one\r\ntwo\r\nthree");
  host.DestroyWindow();
}

// A disabled push button shows its text in the system's grey, not in the colour of its enabled text.
TEST_F(FrameworkTest, ADisabledButtonGreysItsText) {
  CHost host;
  ASSERT_TRUE(host.CreateTop());
  CButton button;
  ASSERT_TRUE(button.Create(L"WWWW", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 120, 40), &host, 710));
  QWidget* w = tw::detail::WidgetOf(&button);
  w->repaint();  // the owner's colours reach the button as it paints
  button.EnableWindow(FALSE);
  QCoreApplication::processEvents();
  const QPalette p = w->palette();
  EXPECT_EQ(p.color(QPalette::Disabled, QPalette::ButtonText), QColor(128, 128, 128));
  // Just the disabled colour group may turn grey. If the active group changed too, the button
  // would stay grey once enabled again.
  EXPECT_EQ(p.color(QPalette::Active, QPalette::ButtonText), QColor(0, 0, 0));
  host.DestroyWindow();
}

// A tap anywhere on a check box's or radio button's window counts, also right of its short text.
TEST_F(FrameworkTest, CheckBoxesAndRadiosTakeATapAnywhereOnTheirWindow) {
  CHost host;
  ASSERT_TRUE(host.CreateTop());
  CButton check, radio;
  ASSERT_TRUE(check.Create(L"A", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(0, 0, 300, 20), &host, 711));
  ASSERT_TRUE(
      radio.Create(L"B", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, CRect(0, 20, 300, 40), &host, 712));
  for (CButton* b : {&check, &radio}) {
    QWidget* w = tw::detail::WidgetOf(b);
    // The point is in the control's own coordinates, so it suits both controls although they lie
    // at different heights. At x = 250 of 300 it is far to the right of the one-letter text.
    const QPointF at(250, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // A click completes on the release, so both events are needed. The release names the left
    // button as its cause but reports no button as still held.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
    EXPECT_EQ(b->GetCheck(), BST_CHECKED) << b->GetDlgCtrlID();
  }
  EXPECT_NE(std::find(host.commands.begin(), host.commands.end(), std::make_pair(712u, BN_CLICKED)),
            host.commands.end());
  host.DestroyWindow();
}

TEST_F(FrameworkTest, ButtonsProgressAndScrollBarsBehaveAsTheirStylesSay) {
  CHost host;
  ASSERT_TRUE(host.CreateTop());
  CButton autoCheck, manualCheck, r1, r2;
  ASSERT_TRUE(autoCheck.Create(L"Auto", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(0, 0, 80, 20), &host, 701));
  ASSERT_TRUE(manualCheck.Create(L"Manual", WS_CHILD | WS_VISIBLE | BS_CHECKBOX, CRect(0, 20, 80, 40), &host, 702));
  // WS_GROUP starts a radio group here and r2, without it, belongs to the same group; that is why
  // clicking r2 clears r1.
  ASSERT_TRUE(r1.Create(L"A", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, CRect(0, 40, 80, 60), &host, 703));
  ASSERT_TRUE(r2.Create(L"B", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(0, 60, 80, 80), &host, 704));
  autoCheck.Click();
  manualCheck.Click();
  EXPECT_EQ(autoCheck.GetCheck(), BST_CHECKED);
  EXPECT_EQ(manualCheck.GetCheck(), BST_UNCHECKED);  // the program decides for a plain check box
  EXPECT_NE(std::find(host.commands.begin(), host.commands.end(), std::make_pair(702u, BN_CLICKED)),
            host.commands.end());
  r1.Click();
  r2.Click();
  EXPECT_EQ(r1.GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(r2.GetCheck(), BST_CHECKED);
  EXPECT_EQ(host.GetCheckedRadioButton(703, 704), 704);

  CProgressCtrl progress;
  ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE, CRect(0, 90, 100, 100), &host, 705));
  progress.SetRange32(0, 10);
  progress.SetStep(4);
  // SetPos returns the position before the call.
  EXPECT_EQ(progress.SetPos(8), 0);
  // 8 + 4 = 12 is 2 beyond the end of 10, and the bar goes on from the start at 2.
  progress.StepIt();  // 12 is past the end: it starts over
  EXPECT_EQ(progress.GetPos(), 2);
  progress.SetRange32(5, 5);
  // The old position 2 is returned although it lies below the new range, and a range of a single
  // value still accepts that value.
  EXPECT_EQ(progress.SetPos(5), 2);
  EXPECT_EQ(progress.GetPos(), 5);

  CScrollBar bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(280, 0, 296, 200), &host, 706));
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = 99;
  si.nPage = 20;
  si.nPos = 90;  // beyond the last page: held at 80
  bar.SetScrollInfo(&si);
  // The highest position is nMax - nPage + 1 = 99 - 20 + 1 = 80, where the last page just reaches
  // the end.
  EXPECT_EQ(bar.GetScrollPos(), 80);
  bar.SetScrollPos(10);
  auto* q = qobject_cast<QAbstractSlider*>(tw::detail::WidgetOf(&bar));
  // Acts like a click on the bar's arrow. As the first recorded scroll is SB_LINEDOWN, the
  // SetScrollInfo and SetScrollPos calls above sent the parent nothing.
  q->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  ASSERT_FALSE(host.scrolls.empty());
  EXPECT_EQ(host.scrolls.front().first, SB_LINEDOWN);
  EXPECT_EQ(bar.GetScrollPos(), 10);  // the bar moves only when its owner says so
  host.DestroyWindow();
}
