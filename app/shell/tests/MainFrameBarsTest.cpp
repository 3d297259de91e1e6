// The main frame's bars over the map, its library hooks and its key dispatch.

#include "app/shell/KeyMapDlg.h"
#include "app/shell/MainFrm.h"
#include "app/shell/MapBars.h"
#include "app/shell/MapTools.h"
#include "app/shell/SurveyServices.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "tools/base/LQBaseApp.h"

namespace {

class MainFrameBarsTest : public ShellTest {
 protected:
  // What the program installs before its main window is made.
  virtual void BeforeFrame() {}
  void SetUp() override {
    ShellTest::SetUp();
    BeforeFrame();
    frame_ = new CMainFrame;
    ASSERT_TRUE(frame_->Create(nullptr, L"Varnel Layout", WS_OVERLAPPEDWINDOW, RECT{0, 0, 480, 640}));
    TestApp().m_pMainWnd = frame_;
    frame_->ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    TestApp().m_pMainWnd = nullptr;
    if (frame_->GetSafeHwnd()) frame_->DestroyWindow();
    ShellTest::TearDown();
  }
  CMainFrame* frame_ = nullptr;
};

TEST_F(MainFrameBarsTest, TheLibraryReachesTheProgramThroughItsHooks) {
  CLQBaseApp* app = LQBaseApp();
  ASSERT_EQ(app, static_cast<CLQBaseApp*>(&TestApp()));
  EXPECT_EQ(LQBaseMainFrame(), static_cast<CLQBaseMainFrame*>(frame_));
  EXPECT_EQ(app->GetAppColoursPtr(), TestApp().GetAppColoursPtr());
  EXPECT_NE(app->GetCodebase(), nullptr);
  EXPECT_EQ(app->GetKeyMap(), TestApp().GetKeyMap());
  EXPECT_EQ(app->GetBuildProd(), CString(L"Varnel Layout"));
  EXPECT_EQ(LQBaseMainFrame()->GetUIMode(), 3);
  // No job is open: every point look-up fails, whatever the name.
  PNT p{};
  crds_initPnt(&p);
  wcscpy(p.name, L"1");
  EXPECT_EQ(app->crds_readPnt(&p), 0);
  long out = 0;
  EXPECT_EQ(app->crds_IsPntInUse(L"1", &out), 1);
  EXPECT_EQ(app->LxDoc_ResolvePntRefBase(L""), nullptr);
  EXPECT_EQ(app->crds_IsPntInUse(nullptr, nullptr), 1);
}

TEST_F(MainFrameBarsTest, TheMapViewBarStepsADialogAsideAndBringsItBack) {
  CMapViewBar* bar = frame_->GetMapViewBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->IsWindowVisible());

  CXGDialog dlg(555, frame_);
  dlg.ShowModeless(1);
  dlg.ShowWindow(SW_HIDE);
  frame_->SetUIMode(5);
  ASSERT_EQ(frame_->ShowMapViewBar(1, &dlg), bar);
  EXPECT_EQ(frame_->GetUIMode(), 21);
  EXPECT_EQ(frame_->GetWorkerToolbar(), bar);
  EXPECT_TRUE(bar->IsWindowVisible());
  // On a screen wider than 400 pixels the button stops at 398, aligned left.
  CRect rc;
  bar->CloseButton().GetWindowRect(&rc);
  bar->ScreenToClient(&rc);
  EXPECT_EQ(rc.left, 1);
  EXPECT_EQ(rc.Width(), CMapViewBar::kMaxButtonWidth);

  bar->SendMessage(WM_COMMAND, MAKEWPARAM(CMapViewBar::kClose, BN_CLICKED), 0);
  EXPECT_EQ(frame_->GetUIMode(), 3);  // not the remembered mode 5
  EXPECT_EQ(frame_->GetWorkerToolbar(), nullptr);
  EXPECT_FALSE(bar->IsWindowVisible());
  EXPECT_TRUE(dlg.IsWindowVisible());
  dlg.CloseModeless();

  // Without a stored dialog closing only returns to mode 3.
  frame_->ShowMapViewBar(1, nullptr);
  frame_->ShowMapViewBar(0, nullptr);
  EXPECT_EQ(frame_->GetUIMode(), 3);
}

TEST_F(MainFrameBarsTest, TheSectionViewHasItsOwnModeAndReturnsToStaking) {
  CNDCSectionViewbar* bar = frame_->GetSectionViewBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(frame_->ShowSectionView(1), 0);  // no graphics driver yet
  EXPECT_EQ(frame_->GetUIMode(), 22);
  EXPECT_TRUE(bar->IsWindowVisible());
  EXPECT_EQ(frame_->ShowSectionView(0), 0);
  EXPECT_EQ(frame_->GetUIMode(), 7);
  EXPECT_FALSE(bar->IsWindowVisible());
  EXPECT_EQ(frame_->GetWorkerToolbar(), nullptr);
}

TEST_F(MainFrameBarsTest, KeysGoToTheKeyboardMapFirstAndTheInputPanelKeyToggles) {
  CKeyMapDlg* map = TestApp().GetKeyMap();
  ASSERT_NE(map, nullptr);
  int sipSlot = -1;
  for (int i = 0; i < kKeyMapActions; ++i)
    if (map->Entry(i).action == 29) sipSlot = i;
  ASSERT_GE(sipSlot, 0);
  const int savedCode = map->Entry(sipSlot).code, savedOff = map->m_bShortcutsDisabled;
  const int savedSip = TestApp().Settings().sipType;
  map->m_bShortcutsDisabled = 0;
  map->SetKey(sipSlot, VK_F9);
  TestApp().Settings().sipType = 2;

  SipShowIM(SIPF_OFF);
  MSG key{frame_->m_hWnd, WM_KEYDOWN, VK_F9, 1, 0, {}};
  EXPECT_TRUE(frame_->PreTranslateMessage(&key));
  SIPINFO info;
  SipGetInfo(&info);
  EXPECT_TRUE(info.fdwFlags & SIPF_ON);
  EXPECT_TRUE(frame_->PreTranslateMessage(&key));
  SipGetInfo(&info);
  EXPECT_FALSE(info.fdwFlags & SIPF_ON);
  // Other input-panel kinds do nothing but still take the key; unmapped keys go on.
  TestApp().Settings().sipType = 0;
  EXPECT_TRUE(frame_->PreTranslateMessage(&key));
  int unmapped = 0x87;
  for (int i = 0; i < kKeyMapActions; ++i) ASSERT_NE(map->Entry(i).code, unmapped);
  EXPECT_FALSE(frame_->DispatchKey(unmapped));

  map->SetKey(sipSlot, savedCode);
  map->m_bShortcutsDisabled = savedOff;
  TestApp().Settings().sipType = savedSip;
}

// The measuring bars the survey services hand the frame (plain bars on their templates), and a
// view-control bar from the map tools: the bar layout of the survey screen (UI mode 3), the
// reduced screen (UI mode 4) and the live observation bar.
class MeasureBarsTest : public MainFrameBarsTest {
 protected:
  struct Services : CSurveyServices {
    std::unique_ptr<CXGToolbar> bars[32];
    std::vector<std::pair<int, int>> switched;
    CControlBar* CreateBar(int row, CFrameWnd* frame) override {
      const UINT id = row == 8 ? 2975 : row == 28 ? 2147 : row == 29 ? 2901 : row == 31 ? 2992 : 0;
      if (!id) return nullptr;
      bars[row] = std::make_unique<CXGToolbar>();
      if (!bars[row]->Create(frame, id, row == 31 ? CBRS_TOP : CBRS_BOTTOM, id)) return nullptr;
      return bars[row].get();
    }
    void BarSwitched(int row, int on) override { switched.emplace_back(row, on); }
  };
  struct Tools : tw::shell::MapTools {
    std::unique_ptr<CXGToolbar> MakeBar(int row) override {
      return row == tw::shell::kViewControlRow ? std::make_unique<CXGToolbar>() : nullptr;
    }
  };
  void BeforeFrame() override {
    // The application stays up for the whole test program: a job an earlier test opened is
    // forgotten, so each test starts before the first job as the program does.
    TestApp().ForgetOpenedJob();
    auto services = std::make_unique<Services>();
    services_ = services.get();
    TestApp().SetSurveyServices(std::move(services));
    tw::shell::SetMapTools(&tools_);
  }
  void TearDown() override {
    MainFrameBarsTest::TearDown();
    tw::shell::SetMapTools(nullptr);
    TestApp().SetSurveyServices(std::make_unique<CSurveyServices>());
  }
  bool Shown(CWnd* bar) { return bar && bar->IsWindowVisible(); }
  CWnd* ViewControl() { return frame_->GetMapBar(tw::shell::kViewControlRow); }
  Services* services_ = nullptr;
  Tools tools_;
};

TEST_F(MeasureBarsTest, TheSurveyAndReducedScreensShowTheirBars) {
  CControlBar* reduced = frame_->GetMeasureBar(28);
  CControlBar* survey = frame_->GetMeasureBar(29);
  ASSERT_NE(reduced, nullptr);
  ASSERT_NE(survey, nullptr);
  ASSERT_NE(ViewControl(), nullptr);
  // No job: neither the survey bar nor the view-control bar, whatever the mode.
  frame_->SetCmdMenu();
  EXPECT_FALSE(Shown(survey));
  EXPECT_FALSE(Shown(ViewControl()));
  TestApp().OnJobOpened();
  EXPECT_TRUE(Shown(survey));
  EXPECT_FALSE(Shown(reduced));
  EXPECT_TRUE(Shown(ViewControl()));

  frame_->ShowTopoToolbar2(1);
  EXPECT_EQ(frame_->GetUIMode(), 4);
  EXPECT_EQ(frame_->GetWorkerToolbar(), reduced);
  EXPECT_TRUE(Shown(reduced));
  EXPECT_FALSE(Shown(survey));
  ASSERT_FALSE(services_->switched.empty());
  EXPECT_EQ(services_->switched.back(), std::make_pair(28, 1)) << "the bar takes the frame's choices";
  // The choice of the reduced screen changes only that screen.
  frame_->SetViewControlVisible(0);
  EXPECT_FALSE(Shown(ViewControl()));
  EXPECT_EQ(frame_->GetViewControlVisible(), 0);
  frame_->ShowTopoToolbar2(0);
  EXPECT_EQ(frame_->GetUIMode(), 3);
  EXPECT_EQ(frame_->GetWorkerToolbar(), nullptr);
  EXPECT_EQ(services_->switched.back(), std::make_pair(29, 1)) << "the survey bar takes the keyboard";
  EXPECT_TRUE(Shown(ViewControl()));
  EXPECT_TRUE(Shown(survey));
  frame_->ShowTopoToolbar2(1);
  EXPECT_FALSE(Shown(ViewControl())) << "the choice is kept";
  frame_->SetViewControlVisible(1);
  EXPECT_TRUE(Shown(ViewControl()));
  frame_->ShowTopoToolbar2(0);

  // Hiding the measure bar of the mode, and showing it again.
  frame_->ShowMeasureToolbar(0);
  EXPECT_FALSE(Shown(survey));
  frame_->ShowMeasureToolbar(1);
  EXPECT_TRUE(Shown(survey));
}

TEST_F(MeasureBarsTest, TheObservationBarFollowsItsSwitchInEveryMode) {
  CControlBar* observation = frame_->GetMeasureBar(31);
  ASSERT_NE(observation, nullptr);
  TestApp().OnJobOpened();
  EXPECT_FALSE(Shown(observation));
  frame_->ShowObservationBar(1);
  EXPECT_EQ(frame_->IsObservationBarShown(), 1);
  EXPECT_TRUE(Shown(observation));
  EXPECT_EQ(services_->switched.back(), std::make_pair(31, 1));
  for (int mode : {4, 19, 22}) {
    frame_->SetUIMode(mode);
    frame_->SetCmdMenu();
    EXPECT_TRUE(Shown(observation)) << "mode " << mode;
  }
  frame_->SetUIMode(3);
  frame_->ShowObservationBar(0);
  EXPECT_FALSE(Shown(observation));
  EXPECT_EQ(services_->switched.back(), std::make_pair(31, 0)) << "the instrument stops streaming";
}

TEST_F(MeasureBarsTest, TheResectionBarHasUIMode26AndGivesBackTheModeBefore) {
  CControlBar* resection = frame_->GetResectionBar();
  ASSERT_NE(resection, nullptr);
  TestApp().OnJobOpened();
  for (int before : {3, 4}) {
    frame_->SetUIMode(before);
    frame_->SetCmdMenu();
    EXPECT_EQ(frame_->ActivateResectionTool(1), 1);
    EXPECT_EQ(frame_->GetUIMode(), 26);
    EXPECT_EQ(frame_->GetWorkerToolbar(), resection);
    EXPECT_TRUE(Shown(resection));
    EXPECT_EQ(services_->switched.back(), std::make_pair(8, 1));
    frame_->ActivateResectionTool(0);
    EXPECT_EQ(frame_->GetUIMode(), before);
    EXPECT_FALSE(Shown(resection));
    EXPECT_EQ(services_->switched.back(), std::make_pair(8, 0));
  }
}

}  // namespace

namespace {
// Surface screens that hand the frame a plain bar and count its starts.
class CountingSurfaceScreens : public CSurfaceScreens {
 public:
  std::unique_ptr<CXGToolbar> MakeSurfaceToolbar() override {
    ++made;
    return std::make_unique<CXGToolbar>();
  }
  void StartSurfaceToolbar(CXGToolbar* bar) override { started.push_back(bar); }
  int made = 0;
  std::vector<CXGToolbar*> started;
};
}  // namespace

TEST_F(MainFrameBarsTest, TheVolumeAreaBarTakesModeTwentyFiveAndGivesTheModeBack) {
  // Without surface screens there is no bar and the mode stays.
  frame_->SetUIMode(19);
  EXPECT_EQ(frame_->ActivateSurfaceTool(1), nullptr);
  EXPECT_EQ(frame_->GetUIMode(), 19);
  EXPECT_EQ(TestApp().GetSurfaceMgrDlg(), nullptr);
  EXPECT_EQ(TestApp().m_pCurrentSurface, nullptr);
  auto screens = std::make_unique<CountingSurfaceScreens>();
  CountingSurfaceScreens& s = *screens;
  TestApp().SetSurfaceScreens(std::move(screens));
  CXGToolbar* bar = frame_->ActivateSurfaceTool(1);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(frame_->GetUIMode(), 25);
  EXPECT_EQ(frame_->GetWorkerToolbar(), bar);
  EXPECT_TRUE(bar->IsWindowVisible());
  EXPECT_EQ(s.started, std::vector<CXGToolbar*>{bar});
  // Made once and kept; off gives the mode it came over back.
  EXPECT_EQ(frame_->ActivateSurfaceTool(1), bar);
  EXPECT_EQ(s.made, 1);
  EXPECT_EQ(frame_->ActivateSurfaceTool(0), nullptr);
  EXPECT_EQ(frame_->GetUIMode(), 19);
  EXPECT_EQ(frame_->GetWorkerToolbar(), nullptr);
  EXPECT_FALSE(bar->IsWindowVisible());
  TestApp().SetSurfaceScreens(nullptr);
}
