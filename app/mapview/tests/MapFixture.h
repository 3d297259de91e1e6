#pragma once
// A fresh graphics database per test, the map's neighbours replaced by a recording fake, and
// the test application around the map as the program has it: a main frame (the application
// answers map updates only with one), map updates on and the dark background (colour scheme
// 0); the application's map settings are put back after each test.

#include <QGuiApplication>
#include <QImage>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/DXFLayers.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/SvPnts.h"
#include "app/mapview/ColorTable.h"
#include "app/mapview/MapHostCalls.h"
#include "app/mapview/MapNeighbours.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/NDCView.h"
#include "app/mapview/ProgramMap.h"
#include "app/shell/LindquayView.h"
#include "app/shell/MainFrm.h"
#include "app/shell/MapService.h"
#include "app/shell/SurveyUtility.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/graphics/QtRenderer.h"
#include "platform/graphics/db/tests/GkFixture.h"
#include "platform/graphics/db/tests/SceneSearch.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/tables/Tables.h"
#include "testing/TempDeviceRoot.h"
#include "tools/calc/Crds.h"
#include "testing/JobPoints.h"

// The neighbours of the map, recording what the operators and overlays hand them.
class FakeNeighbours : public tw::mapview::MapNeighbours {
 public:
  void SaveRestoreCamera(int save) override { cameraCalls.push_back(save); }
  void SetLastClickPoint(int x, int y) override { lastClick = {x, y}; }
  void SetLastPick(Object* item) override { lastPick = item; }
  int GetPickMode() override { return pickMode; }
  void SendPickToRequester(Object* item, long key) override { calls.push_back({"requester", item, key}); }
  void OnItemPicked(Object* item) override { calls.push_back({"picked", item, 0}); }
  void SetPickedFigure(segment_pnt* node) override { calls.push_back({"figure", nullptr, Id(node)}); }
  void SendPickedId(segment_pnt* node) override { calls.push_back({"id", nullptr, Id(node)}); }
  void SetCurrentNode(segment_pnt* node) override { calls.push_back({"current", nullptr, Id(node)}); }
  void CancelPickRequest() override { calls.push_back({"cancel", nullptr, 0}); }
  void ActivateParcelTool(int on, Object* parcel) override { calls.push_back({"parcel", parcel, on}); }
  void SetPickedAlignment(Object* alignment) override { calls.push_back({"alignment", alignment, 0}); }
  // Figure nodes are stood in for by their graphics keys.
  segment_pnt* FindNodeByHandle(long key) override {
    return figureKeys.count(key) ? reinterpret_cast<segment_pnt*>(key) : nullptr;
  }
  int InstrumentType() override { return instrument; }
  int CanSearch() override { return canSearch; }
  bool GetOccupiedPnt(PNT* out) override {
    if (!station) return false;
    *out = occupied;
    return true;
  }
  void UpdateNavigation(double n, double e, double, double, double) override { navigation.push_back({n, e}); }
  static long Id(segment_pnt* node) { return static_cast<long>(reinterpret_cast<std::intptr_t>(node)); }
  // A figure as one chain of nodes; node i is stood in for by the value i + 1.
  struct Node {
    PNT p;
    int kind;
  };
  std::vector<Node> chain;
  int closed = 0;
  static segment_pnt* N(std::size_t i) { return reinterpret_cast<segment_pnt*>(static_cast<std::intptr_t>(i + 1)); }
  long Index(segment_pnt* n) const {
    const long i = Id(n) - 1;
    return i >= 0 && i < static_cast<long>(chain.size()) ? i : -1;
  }
  segment_pnt* NodeNext(segment_pnt* n) override {
    const long i = Index(n);
    return i >= 0 && i + 1 < static_cast<long>(chain.size()) ? N(i + 1) : nullptr;
  }
  segment_pnt* NodePrevious(segment_pnt* n) override {
    const long i = Index(n);
    return i > 0 ? N(i - 1) : nullptr;
  }
  bool NodePoint(segment_pnt* n, PNT* out) override {
    const long i = Index(n);
    if (i < 0) return false;
    *out = chain[i].p;
    return true;
  }
  int NodeKind(segment_pnt* n) override {
    const long i = Index(n);
    return i < 0 ? -1 : chain[i].kind;
  }
  int FigureClosed(segment_pnt*) override { return closed; }
  segment_pnt* FigureFirstNode(segment_pnt*) override { return chain.empty() ? nullptr : N(0); }
  segment_pnt* FigureLastNode(segment_pnt*) override { return chain.empty() ? nullptr : N(chain.size() - 1); }

  struct Call {
    std::string what;
    Object* item;
    long key;
  };
  std::vector<int> cameraCalls;
  std::pair<int, int> lastClick{-1, -1};
  Object* lastPick = nullptr;
  int pickMode = 0;
  std::vector<Call> calls;
  std::set<long> figureKeys;
  int instrument = 4, canSearch = 0;
  bool station = false;
  PNT occupied{};
  std::vector<std::pair<double, double>> navigation;
};

// The program's map window (the shell's map view) as a test shows it: it notes the posted runs
// the map asks it for and the paints it does.
class NotingMapWindow : public CLindquayView {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == tw::shell::MapService::kRunPostedMessage) ++runs;
    return CLindquayView::WindowProc(message, wParam, lParam);
  }
  void OnDraw(CDC* dc) override {
    ++paints;
    CLindquayView::OnDraw(dc);
  }
  int runs = 0, paints = 0;
};

// A job's points table in a folder of its own (the device root while it lives), its collection
// the job's points: what the map's markers, picks and labels stand for. A point may be given
// the key of the marker that shows it.
class MapJob {
 public:
  MapJob() {
    root_ = tw::testing::MakeTempFolder().string();
    tw::SetDeviceRoot(root_);
    tw::jobdata::SetAlphaNumericSetting(0);
    tw::CreateFolders(L"\\Job");
    access_ = std::make_unique<CSvPnts>();
    tw::jobdata::SetCurrentPointAccess(access_.get());
    opened_ = tw::testing::OpenJobPoints(*access_, code_) == 1;
    collection_ = access_->GetPoints();
    opened_ = opened_ && collection_->LoadPoints() == 1;
  }
  ~MapJob() {
    access_.reset();
    code_.closeAll();
    tw::jobdata::SetTheJobPoints(nullptr);
    tw::jobdata::SetCurrentPointAccess(nullptr);
    tw::jobdata::SetAlphaNumericSetting(-1);
    tw::SetDeviceRoot("");
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  MapJob(const MapJob&) = delete;
  MapJob& operator=(const MapJob&) = delete;
  bool Opened() const { return opened_; }
  CgPointsLQ* Points() const { return collection_; }
  // Stores a job point (shown by the marker of the key when one is given); its object.
  CgPointLQ* Store(const wchar_t* name, double n, double e, double z, const wchar_t* code, long marker = 0) {
    PNT p;
    crds_initPnt(&p);
    crds_copyText(p.name, name, 33);
    crds_copyText(p.code, code, 66);
    p.N = n, p.E = e, p.Z = z;
    if (access_->StorePoint(&p, 1, 0, 0, 0, 0, 0, 0, 0) != 1) return nullptr;
    CgPointLQ* point = access_->NameLookup(name);
    if (point && marker) point->setNDCkey(marker);
    return point;
  }

 private:
  std::string root_;
  Code4 code_;
  std::unique_ptr<CSvPnts> access_;
  CgPointsLQ* collection_ = nullptr;
  bool opened_ = false;
};

class MapTest : public GkTest {
 protected:
  // The toolkit as the test application starts it (the map answers from the application).
  static void SetUpTestSuite() { TestApp(); }
  void SetUp() override {
    GkTest::SetUp();
    gk::qt::Install();
    CLindquayApp& app = TestApp();
    settings_ = app.Settings();
    mapUpdates_ = app.GetMapUpdateFlag();
    scaleBar_ = app.GetScaleBar();
    fontName_ = app.GetMapFontName();
    fontHeight_ = app.GetMapFontHeight();
    lengthUnit_ = app.GetSurveyUtility().m_nLengthUnit;
    mainWnd_ = app.m_pMainWnd;
    frame_ = new CMainFrame;
    ASSERT_TRUE(frame_->Create(nullptr, L"Varnel Layout", WS_OVERLAPPEDWINDOW, RECT{0, 0, 480, 640}));
    app.m_pMainWnd = frame_;
    app.SetMapUpdateEnabled(1);
    app.Settings().mapColour = 0;
    tw::mapview::SetMapNeighbours(&neighbours);
    tw::mapview::ClearKitErrorTrace();
  }
  void TearDown() override {
    GkTest::TearDown();
    UnloadJobDxfLayers();
    if (window_ && window_->GetSafeHwnd()) window_->DestroyWindow();  // the view deletes itself
    window_ = nullptr;
    program_.reset();
    tw::mapview::SetMapNeighbours(nullptr);
    CLindquayApp& app = TestApp();
    app.m_pMainWnd = mainWnd_;
    if (frame_ && frame_->GetSafeHwnd()) frame_->DestroyWindow();
    frame_ = nullptr;
    app.Settings() = settings_;
    app.SetMapUpdateEnabled(mapUpdates_);
    app.SetScaleBar(scaleBar_);
    app.SetMapFontName(fontName_);
    app.SetMapFontHeight(fontHeight_);
    app.GetSurveyUtility().m_nLengthUnit = lengthUnit_;
  }
  // The program's map installed as the program installs it (the map service, the map the map
  // view's host calls find), with its view made by the first paint of a map window of
  // 200 x 100 pixels; the test's neighbours stay.
  void OpenProgramMap() {
    program_ = std::make_unique<tw::mapview::ProgramMap>();
    program_->Install();
    tw::mapview::SetMapNeighbours(&neighbours);
    window_ = new NotingMapWindow;
    ASSERT_TRUE(window_->CreateEx(0, L"TwMapWindow", L"map", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    program_->Paint(window_, nullptr, CRect(0, 0, 0, 0));  // makes the view, as the first paint
    ASSERT_NE(program_->GetNDCView(), nullptr);
  }
  tw::mapview::ProgramMap* Program() const { return program_.get(); }
  // The layers a test's own DXF readers filed in the job document go with the test, while their
  // segments still exist (the next test starts on a fresh graphics database).
  static void UnloadJobDxfLayers() {
    tw::jobdata::DXFCollectionLQ& layers = theLXDoc().dxfLayers();
    std::set<std::wstring> files;
    for (const auto* l : layers.Layers()) files.insert(l->getFile().GetString());
    for (const std::wstring& f : files) layers.UnloadFile(CString(f.c_str()));
  }
  NotingMapWindow* MapWindow() const { return window_; }
  // The application's settings (its map settings and length unit are put back after the test).
  static ProgramSettings& Settings() { return TestApp().Settings(); }
  static CLindquayApp& App() { return TestApp(); }
  FakeNeighbours neighbours;

 private:
  std::unique_ptr<tw::mapview::ProgramMap> program_;
  NotingMapWindow* window_ = nullptr;
  CMainFrame* frame_ = nullptr;
  ProgramSettings settings_;
  int mapUpdates_ = 0, scaleBar_ = 1, fontHeight_ = 13, lengthUnit_ = 0;
  CString fontName_;
  CWnd* mainWnd_ = nullptr;
};

// A map view of 200 x 100 pixels over local x 0..200, y 0..100, drawn once so the window has
// its size.
class SmallMap : public MapTest {
 protected:
  // A fixture whose map is the program's (OpenProgramMap) says so.
  virtual bool ProgramMapView() const { return false; }
  void SetUp() override {
    MapTest::SetUp();
    if (ProgramMapView()) {
      OpenProgramMap();
      if (HasFatalFailure()) return;
      model_ = Program()->Model();
      view_ = Program()->GetNDCView();
    } else {
      ownModel_ = std::make_unique<NDCModel>();
      ownView_ = std::make_unique<NDCView>(ownModel_.get(), "?project", "msw", nullptr, nullptr);
      ownView_->Init();
      model_ = ownModel_.get();
      view_ = ownView_.get();
    }
    HC_Open_Segment_By_Key(view_->GetSceneKey());
    HC_Set_Camera_By_Volume("orthographic", 0, 200, 0, 100);
    HC_Close_Segment();
    double origin[3] = {originE_, originN_, originZ_};
    model_->ToLocal(origin);  // the local frame's origin (by default world and local alike)
    Draw();
  }
  void TearDown() override {
    ownView_.reset();
    ownModel_.reset();
    view_ = nullptr;
    model_ = nullptr;
    MapTest::TearDown();
  }
  QImage Draw() { return gk::qt::RenderToImage(view_->GetViewKey(), QSize(200, 100)); }
  static QRgb Rgb(int index) {
    const auto& c = tw::mapview::kMapColors[index];
    return qRgb(c.r, c.g, c.b);
  }
  // A fixture may put the origin elsewhere before SmallMap::SetUp.
  double originE_ = 0.0, originN_ = 0.0, originZ_ = 0.0;
  // Centre of the pixels of a colour within a box of pixels (x0..x1, y0..y1 from the top
  // left); false when none.
  static bool Find(const QImage& img, QRgb want, double* x, double* y, int x0 = 0, int y0 = 0, int x1 = 199,
                   int y1 = 99) {
    double sx = 0, sy = 0;
    int n = 0;
    for (int j = y0; j <= y1; ++j)
      for (int i = x0; i <= x1; ++i)
        if (img.pixel(i, j) == want) sx += i, sy += j, ++n;
    if (n == 0) return false;
    *x = sx / n, *y = sy / n;
    return true;
  }
  // Items of the kinds in a segment and all below it; -1 when the segment does not exist.
  static int CountDeep(const std::string& path, const char* kinds) { return gk::scene::CountDeep(path, kinds); }
  void Event(HEventType type, int x, int y, unsigned flags = MVO_LBUTTON) {
    HEventInfo e(view_, type, x, y, flags);
    switch (type) {
      case HEventType::LButtonDown: view_->OnLButtonDown(e); break;
      case HEventType::LButtonUp: view_->OnLButtonUp(e); break;
      default: view_->OnLButtonDownAndMove(e); break;
    }
  }
  struct Cam {
    HPoint position, target, up;
    float width, height;
  };
  Cam Camera() {
    Cam c;
    HC_Open_Segment_By_Key(view_->GetSceneKey());
    HC_Show_Net_Camera_Position(&c.position);
    HC_Show_Net_Camera_Target(&c.target);
    HC_Show_Net_Camera_Up_Vector(&c.up);
    HC_Show_Net_Camera_Field(&c.width, &c.height);
    HC_Close_Segment();
    return c;
  }
  NDCModel* model_ = nullptr;
  NDCView* view_ = nullptr;
  std::unique_ptr<NDCModel> ownModel_;
  std::unique_ptr<NDCView> ownView_;
};
