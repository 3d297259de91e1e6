// The measure-modes menu's add-invert and baseline entries: chosen, they open the real tool bars
// over the map in the main frame, and each tool's own close key brings the surveyor back to the
// map with the instrument bar's mode as it was.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "app/cogo/BaselineToolbar.h"
#include "app/cogo/CogoProgram.h"
#include "app/mapview/InvertTool.h"
#include "app/mapview/tests/MapToolsFixture.h"
#include "app/shell/MenuDlg.h"
#include "app/totalstation/T2DialogBar.h"
#include "app/totalstation/T2UiText.h"
#include "app/totalstation/tests/LineLink.h"
#include "testing/ScriptedDialog.h"

namespace {

using maptools_test::MapToolsTest;

class MapToolModes : public MapToolsTest {
 protected:
  void SetUp() override {
    MapToolsTest::SetUp();
    TestApp().SetCogoServices(std::make_unique<CogoProgramServices>(TestApp()));
    frame_->SetUIMode(3);
  }
  void TearDown() override {
    if (frame_ && frame_->GetSafeHwnd()) frame_->KillTimer(kStepTimer);
    ScreenSteps<CMenu1Dlg>::steps = nullptr;
    TestApp().SetCogoServices(std::make_unique<CCogoServices>());
    MapToolsTest::TearDown();
  }
  static constexpr UINT_PTR kStepTimer = 0x7C11;
};

TEST_F(MapToolModes, MenuOpensEachToolAndItsCloseKeyComesBack) {
  LineLink link(tw::testing::LineInstrumentSimulator::Family::Mzq, 0x40001);
  ASSERT_EQ(link.t2.Connect(), 1);
  T2BarHost host;
  CT2DialogBar bar(link.t2, host, 2);
  ASSERT_TRUE(bar.Create(frame_, CT2DialogBar::kTemplate, CBRS_RIGHT, CT2DialogBar::kTemplate));
  bar.RebuildButtons(2);
  const int modeBefore = bar.Core().MeasureMode();

  struct Case {
    CString item;
    int uiMode;
    std::function<CWnd*()> tool;
    UINT closeKey;
  } cases[] = {
      {T2UiText(65180, L""), 14, [] { return static_cast<CWnd*>(tw::mapview::InvertBar()); }, CInvertTool::kClose},
      {T2UiText(65181, L""), 24, [this] { return static_cast<CWnd*>(frame_->GetCogoToolbar(24)); },
       CBaselineToolbar::kClose},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item.str());
    // The menu is answered as a person would: the item with the tool's caption is tapped.
    bool offered = false;
    std::deque<std::function<void(CMenu1Dlg&)>> steps = {[&](CMenu1Dlg& menu) {
      for (int i = 0; i < menu.GetItemCount(); ++i)
        if (menu.ItemText(i) == c.item) {
          offered = true;
          menu.SelectItem(i);
          return;
        }
      menu.OnCancel();
    }};
    ScreenSteps<CMenu1Dlg>::steps = &steps;
    frame_->SetTimer(kStepTimer, 5, ScreenSteps<CMenu1Dlg>::Answer);
    EXPECT_EQ(bar.RunMeasureModesMenu(), 1);
    frame_->KillTimer(kStepTimer);
    ScreenSteps<CMenu1Dlg>::steps = nullptr;
    ASSERT_TRUE(offered);

    // The tool is up over the map; the instrument bar keeps its mode (the tools are no mode of
    // its own).
    EXPECT_EQ(frame_->GetUIMode(), c.uiMode);
    CWnd* tool = c.tool();
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->IsWindowVisible());
    EXPECT_EQ(bar.Core().MeasureMode(), modeBefore);

    CWnd* close = tool->GetDlgItem(c.closeKey);
    ASSERT_NE(close, nullptr);
    close->SendMessage(BM_CLICK, 0, 0);
    EXPECT_EQ(frame_->GetUIMode(), 3);
    EXPECT_FALSE(tool->IsWindowVisible());
  }
  bar.DestroyWindow();
}

}  // namespace
