#pragma once
// The map tool bars under test: the application and its main frame with the program's map
// tools handed to it, a small offscreen map (200 x 100 pixels over local 0..200 x 0..100) the
// bars draw in, and a job whose points table lives in the test's device root. The raw file's
// records are kept by the test; the job data's messages and questions come up for real,
// answered by their keys (yes unless the test says otherwise).

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/SvPnts.h"
#include "app/mapview/FigureTools.h"
#include "app/mapview/InverseReport.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/tests/MapFixture.h"
#include "app/shell/MainFrm.h"
#include "app/shell/tests/PromptKeys.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/graphics/db/Database.h"
#include "platform/system/Files.h"
#include "platform/tables/Tables.h"
#include "tools/base/SegmentPnt.h"
#include "testing/JobPoints.h"

namespace maptools_test {

class FakeRaw : public tw::jobdata::RawFileSeam {
 public:
  void WriteStorePoint(const PNT& p) override { records.push_back(L"SP," + CString(p.name)); }
  void WriteDeletePoint(const PNT& p) override { records.push_back(L"DP," + CString(p.name)); }
  void WriteNote(const CString& text) override { records.push_back(L"--" + text); }
  std::vector<CString> records;
};

// The figure model's arc test, from the arc's sweep: long past 180 degrees, exactly 180 long
// only counter-clockwise (dir 1).
class SweepFigures : public tw::mapview::FigureTools {
 public:
  int ArcSweep(const PNT* s, const PNT* c, const PNT* e, int dir) override {
    const double sweep = CInverseReport::SweepAngle(*s, *c, *e, dir == 0 ? 1 : -1);
    if (std::fabs(sweep - 180.0) < 1e-7) return dir == 1 ? 1 : 0;
    return sweep > 180.0 ? 1 : 0;
  }
};

// The map tests' segment walks, for this fixture of the application's.
struct SegmentWalk : SmallMap {
  using GkTest::PathOf;
  using SmallMap::CountDeep;
};

// A figure of nodes (name, northing, easting, node type) and its figure type; it frees its nodes.
struct Figure {
  figure_rec rec;
  Figure(std::initializer_list<std::tuple<const wchar_t*, double, double, short>> nodes, short figType = 0) {
    rec.figType = figType;
    segment_pnt* prev = nullptr;
    for (const auto& [name, n, e, type] : nodes) {
      segment_pnt* s = segment_pnt_new();
      crds_initPnt(&s->pnt);
      crds_copyText(s->pnt.name, name, 33);
      s->pnt.N = n;
      s->pnt.E = e;
      s->type = type;
      s->owner = &rec;
      if (prev) prev->next = s, s->prev = prev;
      else rec.first = s;
      prev = s;
    }
  }
  ~Figure() { segment_pnt_freeChain(rec.first); }
  Figure(const Figure&) = delete;
  Figure& operator=(const Figure&) = delete;
  segment_pnt* Node(int i) {
    segment_pnt* n = rec.first;
    while (i-- > 0 && n) n = n->next;
    return n;
  }
};

// The bars' dialogs: the store/edit dialog stores the record in the job unless told to cancel,
// a new point (no owner, name not kept) under the next point name; questions are answered and
// recorded.
class FakeDialogs : public tw::mapview::ToolDialogs {
 public:
  int StorePoint(PNT* record, unsigned flags) override {
    storeFlags.push_back(flags);
    if (!store) return 0;
    if (rename.GetLength()) crds_copyText(record->name, rename, 33);
    if (!record->owner && !(flags & 0x10)) crds_copyText(record->name, tw::mapview::NextPointName(), 33);
    record->owner = nullptr;
    CSvPnts* access = tw::jobdata::CurrentPointAccess();
    return access && access->StorePoint(record, 1, 0, 0, 0, 0, 0, 0, 0) == 1 ? 1 : 0;
  }
  CgPoint* BrowseSelect() override { return browse; }
  int AskYesNo(const CString&, const CString& text) override {
    asked.push_back(text);
    return yes;
  }
  void ShowMessage(const CString&, const CString& text) override { messages.push_back(text); }
  void PlaySound(int kind) override { sounds.push_back(kind); }
  int store = 1, yes = 1;
  CString rename;
  CgPoint* browse = nullptr;
  std::vector<unsigned> storeFlags;
  std::vector<CString> asked, messages;
  std::vector<int> sounds;
};

class MapToolsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    static int argc = 1;
    static char name[] = "tw_mapview_tests";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
    gk::Database::Reset();
    gk::qt::Install();
    model_ = std::make_unique<NDCModel>();
    view_ = std::make_unique<NDCView>(model_.get(), "?project", "msw", nullptr, nullptr);
    view_->Init();
    HC_Open_Segment_By_Key(view_->GetSceneKey());
    HC_Set_Camera_By_Volume("orthographic", 0, 200, 0, 100);
    HC_Close_Segment();
    double origin[3] = {0, 0, 0};
    model_->ToLocal(origin);
    gk::qt::RenderToImage(view_->GetViewKey(), QSize(200, 100));
    tw::mapview::SetToolsMap(model_.get(), view_.get());

    tw::mapview::SetToolDialogs(&dialogs);
    tw::jobdata::SetRawFileSeam(&raw);
    questions.otherwise = 1;
    questions.Start();
    tw::jobdata::SetAlphaNumericSetting(0);
    tw::CreateFolders(L"\\Job");
    points_ = std::make_unique<CSvPnts>();
    tw::jobdata::SetCurrentPointAccess(points_.get());
    ASSERT_EQ(tw::testing::OpenJobPoints(*points_, code_), 1);
    ASSERT_EQ(points_->GetPoints()->LoadPoints(), 1);

    tw::shell::SetMapTools(&tools_);
    frame_ = new CMainFrame;
    ASSERT_TRUE(frame_->Create(nullptr, L"Varnel Layout", WS_OVERLAPPEDWINDOW, RECT{0, 0, 480, 640}));
    TestApp().m_pMainWnd = frame_;
    frame_->ShowWindow(SW_SHOW);
    // The map as the program draws it once started, on the dark background.
    settings_ = TestApp().Settings();
    mapUpdates_ = TestApp().GetMapUpdateFlag();
    returnToMenu_ = TestApp().GetMenuApp().m_bReturnToMenu;
    jobOpened_ = TestApp().IsJobOpened();
    TestApp().SetMapUpdateEnabled(1);
    TestApp().Settings().mapColour = 0;
  }
  void TearDown() override {
    TestApp().Settings() = settings_;
    TestApp().SetMapUpdateEnabled(mapUpdates_);
    // A tool closed towards the menus sets the flag and posts the command that clears it, which
    // the frame, destroyed below, never handles.
    TestApp().GetMenuApp().m_bReturnToMenu = returnToMenu_;
    if (!jobOpened_) TestApp().ForgetOpenedJob();
    TestApp().m_pMainWnd = nullptr;
    if (frame_ && frame_->GetSafeHwnd()) frame_->DestroyWindow();
    tw::shell::SetMapTools(nullptr);
    points_.reset();
    code_.closeAll();
    tw::jobdata::SetTheJobPoints(nullptr);
    tw::jobdata::SetCurrentPointAccess(nullptr);
    tw::jobdata::SetRawFileSeam(nullptr);
    questions.Stop();
    tw::mapview::SetToolDialogs(nullptr);
    tw::jobdata::SetAlphaNumericSetting(-1);
    tw::mapview::SetToolsMap(nullptr, nullptr);
    view_.reset();
    model_.reset();
    ShellTest::TearDown();
  }

  // Stores a job point; its object.
  CgPointLQ* Store(const wchar_t* name, double n, double e, double z = kNullValue, const wchar_t* code = L"") {
    PNT p;
    crds_initPnt(&p);
    crds_copyText(p.name, name, 33);
    crds_copyText(p.code, code, 66);
    p.N = n, p.E = e, p.Z = z;
    EXPECT_EQ(points_->StorePoint(&p, 1, 0, 0, 0, 0, 0, 0, 0), 1) << name;
    return points_->NameLookup(name);
  }
  CgPointLQ* Point(const wchar_t* name) { return points_->NameLookup(name); }

  // Items in the named sketch segment of the model (and below it); -1 when there is none.
  int SketchItems(const char* sketch) {
    const std::string path = PathOf(model_->GetViewSceneKey()) + "/workarea/sketch/" + sketch;
    return CountDeep(path, "geometry");
  }
  static std::string PathOf(HC_KEY key) { return SegmentWalk::PathOf(key); }
  static int CountDeep(const std::string& path, const char* kinds) { return SegmentWalk::CountDeep(path, kinds); }
  static void Click(CWnd* bar, UINT id) {
    CWnd* b = bar->GetDlgItem(id);
    ASSERT_NE(b, nullptr) << id;
    b->SendMessage(BM_CLICK, 0, 0);
  }
  static bool Enabled(CWnd* bar, UINT id) {
    CWnd* b = bar->GetDlgItem(id);
    return b && b->IsWindowEnabled();
  }
  static bool Shown(CWnd* bar, UINT id) {
    CWnd* b = bar->GetDlgItem(id);
    return b && (b->GetStyle() & WS_VISIBLE);
  }

  ProgramSettings settings_;
  int mapUpdates_ = 0, returnToMenu_ = 0, jobOpened_ = 0;
  FakeRaw raw;
  FakeDialogs dialogs;
  tw::testing::PromptKeys questions;
  tw::mapview::ProgramMapTools tools_;
  std::unique_ptr<NDCModel> model_;
  std::unique_ptr<NDCView> view_;
  Code4 code_;
  std::unique_ptr<CSvPnts> points_;
  CMainFrame* frame_ = nullptr;
};

}  // namespace maptools_test
