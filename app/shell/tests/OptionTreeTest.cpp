#include <gtest/gtest.h>

#include <vector>

#include "app/shell/OptionTree.h"
#include "tools/base/ScreenBuffer.h"

namespace {
// A window that owns the tree and records its notifications.
class Owner : public CWnd {
 public:
  std::vector<int> codes;
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
    codes.push_back(static_cast<int>(reinterpret_cast<NMHDR*>(lParam)->code));
    *result = 0;
    return TRUE;
  }
};

struct TreeFixture : ::testing::Test {
  Owner owner;
  COptionTree tree;
  COptionTreeItem* group = nullptr;
  void SetUp() override {
    ASSERT_TRUE(owner.CreateEx(0, L"TwTestOwner", L"", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &owner, 24, 2578));
    tree.SetNotifyTarget(1, &owner);
    group = tree.InsertItem(new COptionTreeItem, nullptr, L"Group");
  }
  COptionTreeItemEdit* AddEdit(const wchar_t* label) {
    auto* e = new COptionTreeItemEdit;
    tree.InsertItem(e, group, label);
    e->CreateEditItem(OT_EDIT_NUMERICAL, 0);
    return e;
  }
  int Content() { return tree.GetList()->GetContentHeight(); }
};
}  // namespace

TEST_F(TreeFixture, HiddenRowsTakeNoRoomInTheScrollRange) {
  std::vector<COptionTreeItemEdit*> rows;
  for (int i = 0; i < 12; ++i) rows.push_back(AddEdit(L"Row"));
  tree.ExpandAllItems();
  EXPECT_EQ(Content(), 13 * OT_DEFHEIGHT);
  for (int i = 0; i < 10; ++i) rows[i]->m_bHidden = TRUE;
  tree.UpdateView();
  EXPECT_EQ(Content(), 3 * OT_DEFHEIGHT);
  // All rows fit now: no scroll request moves the list.
  tree.GetList()->SendMessage(WM_VSCROLL, SB_PAGEDOWN);
  EXPECT_EQ(tree.GetScrollPosition(), 0);
}

TEST_F(TreeFixture, NumbersAndInsertionAreReported) {
  COptionTreeItemEdit* e = AddEdit(L"Min");
  EXPECT_EQ(e->GetCtrlID(), 2u);
  e->SetInt(0);
  EXPECT_EQ(e->GetWindowText(), CString());
  EXPECT_EQ(e->GetInt(), 0);
  e->SetInt(42);
  EXPECT_EQ(e->GetInt(), 42);
  EXPECT_EQ(owner.codes.size(), 2u);
  EXPECT_EQ(owner.codes[0], OT_NOTIFY_INSERTITEM);
}

TEST_F(TreeFixture, DividerStaysInsideTheList) {
  tree.SetDivider(3);
  EXPECT_EQ(tree.GetDivider(), OT_EXPANDCOLUMN);
  tree.SetDivider(5000);
  CRect rc;
  tree.GetList()->GetClientRect(&rc);
  EXPECT_EQ(tree.GetDivider(), rc.Width() - OT_EXPANDCOLUMN);
}

TEST_F(TreeFixture, AClickOnAReadOnlyValueSelectsWithoutOpeningTheControl) {
  COptionTreeItemEdit* e = AddEdit(L"Max");
  e->SetReadOnly(TRUE);
  tree.ExpandAllItems();
  tree.GetList()->UpdateWindow();
  tree.ScrollToItem(group);
  const CPoint p(tree.GetDivider() + 20, e->GetLocation().y + 5);
  tree.GetList()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(p.x, p.y));
  EXPECT_EQ(tree.GetFocusedItem(), e);
  EXPECT_TRUE(e->IsSelected());
  EXPECT_FALSE(e->IsActivated());
  e->SetReadOnly(FALSE);
  tree.GetList()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(p.x, p.y));
  EXPECT_TRUE(e->IsActivated());
}

TEST_F(TreeFixture, LongLabelsAreCutWithDotsButKeepOneCharacter) {
  CClientDC dc(tree.GetList());
  dc.SelectObject(COptionTree::NormalFont());
  EXPECT_EQ(OptionTreeFitText(&dc, L"Short", 500, 1), CString(L"Short"));
  const CString cut = OptionTreeFitText(&dc, L"A rather long label for a narrow column", 60, 1);
  EXPECT_EQ(cut.Right(3), CString(L"..."));
  EXPECT_EQ(OptionTreeFitText(&dc, L"Wide", 1, 1), CString(L"W..."));
}

TEST_F(TreeFixture, ATapOnADropDownRowOpensItsList) {
  auto* combo = new COptionTreeItemComboBox;
  tree.InsertItem(combo, group, L"Theme");
  ASSERT_TRUE(combo->CreateComboItem(0));
  combo->AddString(L"Standard");
  combo->AddString(L"Dark");
  combo->SetCurSel(0);
  owner.ShowWindow(SW_SHOW);
  tree.ExpandAllItems();
  tree.GetList()->SendMessage(WM_PAINT);
  const CPoint p(tree.GetDivider() + 20, combo->GetLocation().y + 5);
  tree.GetList()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(p.x, p.y));
  EXPECT_TRUE(combo->IsActivated());
  EXPECT_TRUE(combo->IsWindowVisible());
  tree.GetList()->SendMessage(WM_LBUTTONUP, 0, PointToLParam(p.x, p.y));
  EXPECT_TRUE(combo->GetDroppedState());
  combo->ShowDropDown(FALSE);
}

// A tap on a check box row toggles it; a second tap (it lands on the open box) toggles it back
// and the box stays in view; Space still toggles it.
TEST_F(TreeFixture, TapsAndDoubleTapsToggleACheckBoxRow) {
  auto* check = new COptionTreeItemCheckBox;
  tree.InsertItem(check, group, L"Scale bar");
  ASSERT_TRUE(check->CreateCheckBoxItem(FALSE, OT_CHECKBOX_SHOWCHECK));
  owner.ShowWindow(SW_SHOW);
  tree.ExpandAllItems();
  tree.GetList()->SendMessage(WM_PAINT);
  const CPoint p(tree.GetDivider() + 8, check->GetLocation().y + 8);
  tree.GetList()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(p.x, p.y));
  tree.GetList()->SendMessage(WM_LBUTTONUP, 0, PointToLParam(p.x, p.y));
  EXPECT_TRUE(check->GetCheck());
  // The second tap of a double tap goes to the box the first one opened.
  ASSERT_TRUE(check->IsWindowVisible());
  check->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, PointToLParam(8, 8));
  check->SendMessage(WM_LBUTTONUP, 0, PointToLParam(8, 8));
  EXPECT_FALSE(check->GetCheck());
  EXPECT_TRUE(check->IsWindowVisible());
  check->SendMessage(WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_TRUE(check->GetCheck());
}

namespace {
// How many pixels of a row's value area the row draws darker than the background.
int InkOfValue(COptionTreeItem* row) {
  CSTScreenBuffer b;
  if (!b.Create(200, OT_DEFHEIGHT, RGB(255, 255, 255))) return -1;
  CDC* dc = b.GetDC();
  row->DrawValue(dc, CRect(0, 0, 200, OT_DEFHEIGHT));
  b.ReleaseDC();
  int ink = 0;
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x)
      if (GetRValue(b.GetPointRGB(x, y)) < 128) ++ink;
  return ink;
}
}  // namespace

// The field closes when its row is left; the stored value shows again whether the focus went to
// another row or out of the tree (a soft key of the dialog, say).
TEST_F(TreeFixture, AnEditedValueShowsOnceItsFieldClosesWhereverTheFocusWent) {
  owner.ShowWindow(SW_SHOW);
  COptionTreeItemEdit* e = AddEdit(L"Lowest point number");
  e->SetWindowText(L"1");
  tree.ExpandAllItems();
  tree.GetList()->SendMessage(WM_PAINT);
  const CPoint p(tree.GetDivider() + 20, e->GetLocation().y + 5);
  tree.GetList()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(p.x, p.y));
  tree.GetList()->SendMessage(WM_LBUTTONUP, 0, PointToLParam(p.x, p.y));
  ASSERT_TRUE(e->IsActivated());
  e->SetWindowText(L"7");
  e->SendMessage(WM_SETFOCUS, 0);
  e->SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(owner.GetSafeHwnd()));
  tree.SelectBranch(nullptr, FALSE);
  EXPECT_FALSE(e->IsWindowVisible());
  EXPECT_GT(InkOfValue(e), 0);
  EXPECT_EQ(e->GetInt(), 7);
}

// Scrolling the list carries an open field along with its row.
TEST_F(TreeFixture, AnOpenFieldMovesWithItsRowWhenTheListScrolls) {
  owner.ShowWindow(SW_SHOW);
  std::vector<COptionTreeItemEdit*> rows;
  for (int i = 0; i < 20; ++i) rows.push_back(AddEdit(L"Row"));
  tree.ExpandAllItems();
  tree.GetList()->SendMessage(WM_PAINT);
  COptionTreeItemEdit* e = rows[3];
  const CPoint p(tree.GetDivider() + 20, e->GetLocation().y + 5);
  tree.GetList()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(p.x, p.y));
  tree.GetList()->SendMessage(WM_LBUTTONUP, 0, PointToLParam(p.x, p.y));
  ASSERT_TRUE(e->IsWindowVisible());
  e->SendMessage(WM_SETFOCUS, 0);
  tree.GetList()->SendMessage(WM_VSCROLL, SB_LINEDOWN);
  tree.GetList()->SendMessage(WM_VSCROLL, SB_LINEDOWN);
  tree.GetList()->SendMessage(WM_PAINT);
  ASSERT_EQ(tree.GetScrollPosition(), 2 * OT_DEFHEIGHT);
  CRect field;
  e->GetWindowRect(&field);
  tree.GetList()->ScreenToClient(&field);
  EXPECT_EQ(field.top, e->GetLocation().y - tree.GetScrollPosition());
}

// The label column is as wide as the longest label needs, within three fifths of the list; a
// label longer than that wraps onto a second line of a taller row.
TEST_F(TreeFixture, TheLabelColumnFitsTheLongestLabelOrTheLabelWraps) {
  COptionTreeItemEdit* longer = AddEdit(L"Alphanumeric point names");
  AddEdit(L"Min");
  tree.UpdateView();
  CClientDC dc(tree.GetList());
  dc.SelectObject(COptionTree::NormalFont());
  const int need = OT_EXPANDCOLUMN + 2 * OT_SPACE + dc.GetTextExtent(L"Alphanumeric point names").cx;
  EXPECT_GE(tree.GetDivider(), need);
  EXPECT_FALSE(longer->IsLabelWrapped());
  EXPECT_EQ(longer->GetHeight(), OT_DEFHEIGHT);

  COptionTreeItemEdit* huge = AddEdit(L"A label far too long for any label column of a hand-held screen");
  tree.UpdateView();
  CRect rc;
  tree.GetList()->GetClientRect(&rc);
  EXPECT_LE(tree.GetDivider(), rc.Width() * 3 / 5);
  EXPECT_TRUE(huge->IsLabelWrapped());
  EXPECT_GT(huge->GetHeight(), OT_DEFHEIGHT);
  EXPECT_FALSE(longer->IsLabelWrapped());
  // A width the owner sets stands.
  tree.SetDivider(60);
  tree.UpdateView();
  EXPECT_EQ(tree.GetDivider(), 60);
}
