// The compute-and-store bar: the point below a chosen one, its raw records, and the refusals of a
// point without elevation and of a depth that no longer reads.

#include "app/mapview/InvertTool.h"
#include "app/mapview/SelectPointToolbar.h"
#include "app/mapview/tests/MapToolsFixture.h"
#include "app/shell/SurveyUtility.h"

namespace {

using maptools_test::MapToolsTest;

class InvertTool : public MapToolsTest {
 protected:
  void SetUp() override {
    MapToolsTest::SetUp();
    TestApp().GetSurveyUtility().SetLengthUnit(1, 0);
    frame_->SetUIMode(3);
    frame_->ActivateInvertTool(1);
    bar_ = tw::mapview::InvertBar();
    ASSERT_NE(bar_, nullptr);
  }
  // The surveyor chooses the point through the select-point bar.
  void Choose(const wchar_t* name) {
    Click(bar_, CInvertTool::kChoose);
    ASSERT_EQ(frame_->GetUIMode(), 9);
    frame_->SendPickToRequester(Point(name), 0);
    CWnd* pick = frame_->GetMapBar(tw::shell::kSelectPointRow);
    pick->SendMessage(WM_COMMAND, MAKEWPARAM(CSelectPointToolbar::kAccept, BN_CLICKED), 0);
    EXPECT_EQ(frame_->GetUIMode(), 14);
  }
  CInvertTool* bar_ = nullptr;
};

TEST_F(InvertTool, StoresThePointBelowAndRecordsTheDerivation) {
  EXPECT_EQ(frame_->GetUIMode(), 14);
  Store(L"P", 1000.0, 500.0, 100.0, L"MH");
  EXPECT_FALSE(Enabled(bar_, CInvertTool::kStore));
  Choose(L"P");
  EXPECT_EQ(bar_->GetChosenName(), CString(L"P"));
  bar_->SetDepthText(L"1.250");
  ASSERT_TRUE(Enabled(bar_, CInvertTool::kStore));
  Click(bar_, CInvertTool::kStore);
  CgPointLQ* stored = Point(L"1");
  ASSERT_NE(stored, nullptr);
  EXPECT_DOUBLE_EQ(stored->getNorthing(), 1000.0);
  EXPECT_DOUBLE_EQ(stored->getEasting(), 500.0);
  EXPECT_NEAR(stored->getElevation(), 98.75, 1e-9);
  EXPECT_EQ(raw.records, (std::vector<CString>{L"--OS,OPP,FP1,ND0.000,ED0.000,LD1.250", L"SP,1"}));
  EXPECT_EQ(dialogs.storeFlags, std::vector<unsigned>{1});

  // A second depth is taken from the chosen point again, not from the point stored last.
  bar_->SetDepthText(L"2");
  Click(bar_, CInvertTool::kStore);
  ASSERT_NE(Point(L"2"), nullptr);
  EXPECT_NEAR(Point(L"2")->getElevation(), 98.0, 1e-9);
  // An empty depth is 0: a point at the chosen point's own elevation.
  bar_->SetDepthText(L"");
  Click(bar_, CInvertTool::kStore);
  ASSERT_NE(Point(L"3"), nullptr);
  EXPECT_NEAR(Point(L"3")->getElevation(), 100.0, 1e-9);
  // A cancelled dialog writes nothing.
  raw.records.clear();
  dialogs.store = 0;
  Click(bar_, CInvertTool::kStore);
  EXPECT_TRUE(raw.records.empty());

  // Re-opening keeps the chosen point and the depth.
  frame_->ActivateInvertTool(0);
  EXPECT_EQ(frame_->GetUIMode(), 3);
  frame_->ActivateInvertTool(1);
  EXPECT_EQ(bar_->GetChosenName(), CString(L"P"));
  EXPECT_TRUE(Enabled(bar_, CInvertTool::kStore));
}

TEST_F(InvertTool, APointWithoutElevationOrADepthThatNoLongerReadsStoresNothing) {
  Store(L"P", 1000.0, 500.0, 100.0);
  Store(L"Q", 1010.0, 500.0);
  struct Case {
    const char* what;
    const wchar_t* point;
    const wchar_t* depth;
    UINT message;
  };
  const Case cases[] = {
      {"no elevation", L"Q", L"1.0", 22527},
      {"a depth between an unknown point and another", L"P", L"P..X", 22528},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Choose(c.point);
    bar_->SetDepthText(L"1.0");  // ready
    bar_->SetDepthText(c.depth);
    dialogs.messages.clear();
    dialogs.storeFlags.clear();
    raw.records.clear();
    EXPECT_EQ(bar_->StoreInvertPoint(), 0);
    EXPECT_TRUE(dialogs.storeFlags.empty());
    EXPECT_TRUE(raw.records.empty());
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.back(), ShellText(c.message));
  }
  EXPECT_EQ(Point(L"1"), nullptr);
}

}  // namespace
