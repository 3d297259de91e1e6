// The select-point bar and the point tool bar: typed, tapped, listed and new points, the
// store-first question, the hand-back to a callback or a point field, the three kinds of point,
// and the point actions that follow the point shown.

#include "app/mapview/PointTool.h"
#include "app/mapview/SelectLineToolbar.h"
#include "app/mapview/SelectPointToolbar.h"
#include "app/mapview/tests/MapToolsFixture.h"

namespace {

using maptools_test::MapToolsTest;
using PointBars = MapToolsTest;

std::vector<std::pair<int, CString>> g_handed;
void Requester(int code, CgPointLQ* point) {
  g_handed.push_back({code, point ? point->getName() : CString()});
  if (CMainFrame* frame = tw::mapview::ToolsFrame())
    frame->ActivateSelectPointTool(0, nullptr, nullptr, nullptr, 1, nullptr);
}

// A point of another point group (G7, a hydrant) and a marker of a background drawing.
struct OtherPoints {
  OtherPoints() {
    other.setName(L"G7");
    other.setDesc(L"hydrant");
    other.setNorthing(1020.0);
    other.setEasting(520.0);
    marker.setType(eDXFObject);
    marker.setNorthing(1030.0);
    marker.setEasting(530.0);
  }
  CgPointsLQ group{nullptr};
  CgPointLQ other{&group};
  CgPointLQ marker{nullptr};
};

TEST_F(PointBars, ATypedNameShowsItsPointAndAnUnknownNameLeavesNothingToAccept) {
  Store(L"10", 1000.0, 500.0, 100.0, L"MH");
  Store(L"11", 1010.0, 510.0);
  g_handed.clear();
  frame_->SetUIMode(14);
  CSelectPointToolbar* bar = frame_->ActivateSelectPointTool(1, L"Pick the rim", L"", Requester, 1, nullptr);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(frame_->GetUIMode(), 9);
  EXPECT_EQ(frame_->GetPickMode(), 2);
  EXPECT_EQ(frame_->GetPickListener(), static_cast<Object*>(bar));
  EXPECT_FALSE(Enabled(bar, CSelectPointToolbar::kAccept));

  bar->GetDlgItem(CSelectPointToolbar::kName)->SetWindowText(L"10");
  EXPECT_EQ(bar->GetPickedPoint(), Point(L"10"));
  EXPECT_EQ(bar->GetCode(), CString(L"MH"));
  EXPECT_FALSE(bar->GetCoordinate(0).IsEmpty());
  EXPECT_TRUE(Enabled(bar, CSelectPointToolbar::kAccept));
  EXPECT_GT(SketchItems("selectpointtoolbar"), 0);

  // A name that is no job point: no coordinates, no pick, nothing to accept.
  bar->GetDlgItem(CSelectPointToolbar::kName)->SetWindowText(L"99");
  EXPECT_EQ(bar->GetPickedPoint(), nullptr);
  EXPECT_TRUE(bar->GetCoordinate(0).IsEmpty());
  EXPECT_FALSE(Enabled(bar, CSelectPointToolbar::kAccept));
  bar->SendMessage(WM_COMMAND, MAKEWPARAM(CSelectPointToolbar::kAccept, BN_CLICKED), 0);
  EXPECT_TRUE(g_handed.empty());

  // A tap on a job point, with auto-accept on, hands it over at once with the accept sound.
  Click(bar, CSelectPointToolbar::kAutoAccept);
  EXPECT_EQ(bar->GetAutoAccept(), 1);
  frame_->SendPickToRequester(Point(L"11"), 0);
  ASSERT_EQ(g_handed.size(), 1u);
  EXPECT_EQ(g_handed[0], std::make_pair(CSelectPointToolbar::kPickCode, CString(L"11")));
  EXPECT_EQ(dialogs.sounds, std::vector<int>{6});
  EXPECT_EQ(frame_->GetUIMode(), 14);
  EXPECT_EQ(frame_->GetPickListener(), nullptr);
  Click(bar, CSelectPointToolbar::kAutoAccept);
}

TEST_F(PointBars, PointsThatAreNoJobsAreStoredFirstWhenTheRequesterSaysSo) {
  OtherPoints others;
  CgPointLQ& other = others.other;
  CgPointLQ& marker = others.marker;
  Store(L"1", 1000.0, 500.0);
  g_handed.clear();
  CSelectPointToolbar* bar = frame_->ActivateSelectPointTool(1, L"Pick", L"", Requester, 1, nullptr);
  ASSERT_NE(bar, nullptr);

  struct Case {
    CgPointLQ* tapped;
    int yes, store;
    UINT question;
    const wchar_t* taken;  // null: nothing taken
  };
  const Case cases[] = {
      {&other, 0, 1, 23812, nullptr},  // declined
      {&other, 1, 0, 23812, nullptr},  // the store dialog cancelled
      {&other, 1, 1, 23812, L"2"},     // stored under the next point name
      {&marker, 1, 1, 23810, L"3"},
  };
  for (const Case& c : cases) {
    dialogs.asked.clear();
    raw.records.clear();
    dialogs.yes = c.yes;
    dialogs.store = c.store;
    bar->InputCallback(CSelectPointToolbar::kPickCode, static_cast<Object*>(c.tapped), 0, 2);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0], ShellText(c.question));
    if (!c.taken) {
      EXPECT_EQ(bar->GetPickedPoint(), nullptr);
      EXPECT_TRUE(raw.records.empty());
      continue;
    }
    ASSERT_NE(bar->GetPickedPoint(), nullptr);
    EXPECT_EQ(bar->GetPickedPoint()->getName(), CString(c.taken));
    EXPECT_EQ(raw.records, std::vector<CString>{L"SP," + CString(c.taken)});
  }
  // Without store-first the tapped point is taken as it is.
  bar->Activate(L"Pick", L"", Requester, 0);
  dialogs.asked.clear();
  bar->InputCallback(CSelectPointToolbar::kPickCode, static_cast<Object*>(&other), 0, 2);
  EXPECT_TRUE(dialogs.asked.empty());
  EXPECT_EQ(bar->GetPickedPoint(), &other);
  bar->SendMessage(WM_COMMAND, MAKEWPARAM(CSelectPointToolbar::kCancel, BN_CLICKED), 0);
  ASSERT_EQ(g_handed.size(), 1u);
  EXPECT_EQ(g_handed[0].first, CSelectPointToolbar::kCancelCode);
}

TEST_F(PointBars, APointFieldGetsThePickOrBackItsInitialNameOnCancel) {
  Store(L"5", 1000.0, 500.0);
  CEditEx field;
  ASSERT_TRUE(field.Create(WS_CHILD, CRect(0, 0, 80, 20), frame_, 4242));
  for (bool accept : {false, true}) {
    frame_->SetUIMode(3);
    CSelectPointToolbar* bar = frame_->ActivateSelectPointTool(1, L"Point", L"P1", nullptr, 0, &field);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(frame_->GetUIMode(), 9);
    if (accept) {
      frame_->SendPickToRequester(Point(L"5"), 0);
      bar->SendMessage(WM_COMMAND, MAKEWPARAM(CSelectPointToolbar::kAccept, BN_CLICKED), 0);
    } else {
      bar->SendMessage(WM_COMMAND, MAKEWPARAM(CSelectPointToolbar::kCancel, BN_CLICKED), 0);
    }
    // (The field itself goes back to the mode it was opened in.)
    CString text;
    field.GetWindowTextW(text);
    EXPECT_EQ(text, accept ? CString(L"5") : CString(L"P1"));
    EXPECT_EQ(field.GetPoint(), accept ? static_cast<CgPoint*>(Point(L"5")) : nullptr);
  }
  field.DestroyWindow();
}

TEST_F(PointBars, ThePointToolShowsJobPointsAndTurnsItsActionsOffForAnUnknownName) {
  Store(L"1", 1000.0, 500.0, 10.0, L"TREE");
  Store(L"2", 1010.0, 505.0);
  frame_->ActivatePointTool(1, Point(L"1"));
  CPointTool* bar = tw::mapview::PointToolBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(frame_->GetUIMode(), 5);
  EXPECT_EQ(frame_->GetPickListener(), static_cast<Object*>(bar));
  EXPECT_EQ(bar->GetKind(), 1);
  EXPECT_EQ(bar->IsValid(), 1);
  EXPECT_GT(SketchItems("pointtoolbar"), 0);
  for (UINT id : {CPointTool::kDelete, CPointTool::kEdit, CPointTool::kStake, CPointTool::kInverse})
    EXPECT_TRUE(Enabled(bar, id)) << id;
  EXPECT_FALSE(Shown(bar, CPointTool::kStore));

  // Typing a name that is no job point shows nothing and leaves nothing to delete.
  bar->GetDlgItem(CPointTool::kName)->SetWindowText(L"77");
  EXPECT_EQ(bar->IsValid(), 0);
  EXPECT_EQ(bar->GetSelection(), nullptr);
  EXPECT_LE(SketchItems("pointtoolbar"), 0);
  for (UINT id : {CPointTool::kDelete, CPointTool::kEdit, CPointTool::kStake, CPointTool::kInverse, CPointTool::kNext})
    EXPECT_FALSE(Enabled(bar, id)) << id;
  bar->SendMessage(WM_COMMAND, MAKEWPARAM(CPointTool::kDelete, BN_CLICKED), 0);
  EXPECT_TRUE(dialogs.asked.empty());
  EXPECT_NE(Point(L"1"), nullptr);
  // "0" and the empty name show nothing either; a known name comes back.
  for (const wchar_t* name : {L"0", L""}) {
    bar->SetName(name);
    EXPECT_EQ(bar->IsValid(), 0) << name;
  }
  bar->GetDlgItem(CPointTool::kName)->SetWindowText(L"2");
  EXPECT_EQ(bar->GetSelection(), Point(L"2"));
  EXPECT_TRUE(Enabled(bar, CPointTool::kDelete));

  // Without stake-out the bar says so; with it, the shown point is staked.
  Click(bar, CPointTool::kStake);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], ShellText(23870));
  struct Staking : CStakeoutServices {
    int StakePoint(const PNT* target) override { return staked.push_back(target->name), 1; }
    std::vector<CString>& staked;
    explicit Staking(std::vector<CString>& s) : staked(s) {}
  };
  std::vector<CString> staked;
  TestApp().SetStakeoutServices(std::make_unique<Staking>(staked));
  Click(bar, CPointTool::kStake);
  TestApp().SetStakeoutServices(std::make_unique<CStakeoutServices>());
  EXPECT_EQ(staked, std::vector<CString>{L"2"});
  EXPECT_EQ(dialogs.messages.size(), 1u);
  // Offset from the point: the line is picked first, then the bar comes back.
  Click(bar, CPointTool::kOffset);
  EXPECT_EQ(frame_->GetUIMode(), 10);
  // A point handed to the line pick is no line: nothing happens.
  frame_->SendPickToRequester(Point(L"1"), 0);
  tw::mapview::SelectLineBar()->SendMessage(WM_COMMAND, MAKEWPARAM(CSelectLineToolbar::kCancel, BN_CLICKED), 0);
  EXPECT_EQ(frame_->GetUIMode(), 5);
  frame_->ActivatePointTool(1, Point(L"2"));  // as a tap on the point does

  // A tap on another job point moves the bar there; close goes back to mode 3.
  frame_->SendPickToRequester(Point(L"1"), 0);
  EXPECT_EQ(bar->GetNameText(), CString(L"1"));
  Click(bar, CPointTool::kClose);
  EXPECT_EQ(frame_->GetUIMode(), 3);
  EXPECT_EQ(frame_->GetPickListener(), nullptr);
}

TEST_F(PointBars, DeletingMovesToTheNextThePreviousOrNoPoint) {
  Store(L"1", 1000.0, 500.0);
  Store(L"2", 1010.0, 500.0, kNullValue, L"CURB");
  Store(L"3", 1020.0, 500.0);
  frame_->ActivatePointTool(1, Point(L"2"));
  CPointTool* bar = tw::mapview::PointToolBar();
  ASSERT_NE(bar, nullptr);
  struct Step {
    const wchar_t* shown;
    const wchar_t* question;
    const wchar_t* next;  // empty: no point left
  };
  const Step steps[] = {
      {L"2", L"Delete point 2 (CURB)?", L"3"},
      {L"3", L"Delete point 3?", L"1"},  // the last by name: back to the previous
      {L"1", L"Delete point 1?", L""},
  };
  for (const Step& s : steps) {
    ASSERT_EQ(bar->GetNameText(), CString(s.shown));
    dialogs.asked.clear();
    raw.records.clear();
    Click(bar, CPointTool::kDelete);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0], CString(s.question));
    EXPECT_EQ(Point(s.shown), nullptr);
    EXPECT_EQ(raw.records, std::vector<CString>{L"DP," + CString(s.shown)});
    EXPECT_EQ(bar->GetNameText(), CString(s.next));
  }
  EXPECT_EQ(bar->IsValid(), 0);
  EXPECT_FALSE(Enabled(bar, CPointTool::kDelete));
  // Answering no deletes nothing.
  Store(L"4", 1000.0, 500.0);
  bar->SetName(L"4");
  dialogs.yes = 0;
  Click(bar, CPointTool::kDelete);
  EXPECT_NE(Point(L"4"), nullptr);
}

TEST_F(PointBars, MarkersAndPointsOfOtherGroupsAreStoredAsJobPoints) {
  Store(L"1", 1000.0, 500.0);
  OtherPoints others;
  CgPointLQ& other = others.other;
  CgPointLQ& marker = others.marker;
  struct Case {
    CgPointLQ* point;
    int kind;
    UINT caption;
    const wchar_t* stored;
  };
  const Case cases[] = {{&marker, 2, 23865, L"2"}, {&other, 3, 23866, L"3"}};
  for (const Case& c : cases) {
    frame_->ActivatePointTool(1, c.point);
    CPointTool* bar = tw::mapview::PointToolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetKind(), c.kind);
    EXPECT_EQ(bar->IsValid(), 1);
    EXPECT_TRUE(Shown(bar, CPointTool::kStore));
    EXPECT_FALSE(Shown(bar, CPointTool::kPrevious));
    EXPECT_FALSE(Enabled(bar, CPointTool::kDelete));
    CString caption;
    bar->GetDlgItem(CPointTool::kStore)->GetWindowText(caption);
    EXPECT_EQ(caption, ShellText(c.caption));
    if (c.kind == 3) EXPECT_NE(bar->GetMessage().Find(L"hydrant"), -1);
    raw.records.clear();
    dialogs.storeFlags.clear();
    Click(bar, CPointTool::kStore);
    EXPECT_EQ(dialogs.storeFlags, std::vector<unsigned>{0x40});
    EXPECT_EQ(raw.records, std::vector<CString>{L"SP," + CString(c.stored)});
    EXPECT_EQ(bar->GetKind(), 1);
    EXPECT_EQ(bar->GetSelection(), Point(c.stored));
    EXPECT_TRUE(Shown(bar, CPointTool::kPrevious));
    Click(bar, CPointTool::kClose);
  }
}

}  // namespace
