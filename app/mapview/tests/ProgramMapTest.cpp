// The map as the program installs it: the job's collection gets a segment that carries it,
// its points' markers land under their feature style in the local frame, and a pick of such a
// marker resolves to the collection when the collection has no point behind it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/jobdata/AutomapLQ.h"
#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/mapview/JobNeighbours.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/ProgramMap.h"
#include "app/mapview/tests/MapFixture.h"
#include "app/shell/LindquayView.h"
#include "platform/framework/values/WinMessages.h"
#include "platform/resources/ResourceLibrary.h"
#include "tools/base/FeatureCodeFile.h"

namespace {

class ProgramMapTest : public MapTest {};

TEST_F(ProgramMapTest, JobMarkersGoUnderTheirCollectionInTheLocalFrame) {
  tw::mapview::ProgramMap map;
  map.Install();
  EXPECT_EQ(tw::jobdata::GetSeams().map, &map);
  CgPointsLQ points(nullptr);
  const long seg = map.CreateSegment(&points, L"Demo");
  ASSERT_NE(seg, 0);
  points.setNDCkey(seg);
  const long first = map.InsertMarker(&points, L"TREE", 512300.0, 6234500.0, 40.0);
  const long second = map.InsertMarker(&points, L"TREE", 512312.5, 6234525.0, 41.0);
  ASSERT_NE(first, 0);
  EXPECT_EQ(PathOf(seg), PathOf(map.Model()->GetModelKey()) + "/Demo");
  double x = 0, y = 0, z = 0;
  HC_Show_Marker(static_cast<HC_KEY>(second), &x, &y, &z);
  EXPECT_DOUBLE_EQ(x, 12.5);
  EXPECT_DOUBLE_EQ(y, 25.0);
  EXPECT_DOUBLE_EQ(z, 1.0);

  // The marker's owner resolves to the collection through the segment's user index.
  NDCView view(map.Model(), "?project", "msw", nullptr, nullptr);
  view.Init();
  EXPECT_EQ(view.GetObjectByKey(static_cast<HC_KEY>(first)), &points);

  map.DeleteMarker(first);
  EXPECT_EQ(HC_Show_Existence_By_Key(static_cast<HC_KEY>(first), "self"), 0);
  map.DeleteSegment(seg);
  EXPECT_EQ(HC_Show_Existence_By_Key(static_cast<HC_KEY>(second), "self"), 0);
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty());
}

// The segment a marker is drawn in.
std::string OwnerOf(long key) {
  char path[512] = "";
  HC_Show_Owner_By_Key(static_cast<HC_KEY>(key), path);
  return path;
}

std::string VisibilityOf(HC_KEY segment) {
  char list[256] = "";
  HC_Open_Segment_By_Key(segment);
  HC_Show_Visibility(list);
  HC_Close_Segment();
  return list;
}

TEST_F(ProgramMapTest, EachFeatureCodesJobPointsShowAndHideTogether) {
  tw::mapview::ProgramMap map;
  map.Install();
  CgPointsLQ job(nullptr);
  job.setNDCkey(map.CreateSegment(&job, L"Demo"));
  tw::jobdata::SetTheJobPoints(&job);
  // The feature-code list's answer (the program's): a feature shows its points while displayed.
  struct Displayed : tw::jobdata::DocumentSeam {
    bool FeatureDisplayed(const FEATURE_CONTROL* f) override { return !f || f->displayed; }
  } displayed;
  tw::jobdata::SetDocumentSeam(&displayed);
  // Two codes that differ only in characters a segment path reads, each with a style.
  fcf_done();
  FEATURE_CONTROL* slash = fcf_insertFeat(nullptr, nullptr);
  FEATURE_CONTROL* dash = fcf_insertFeat(slash, nullptr);
  wcscpy(slash->code, L"A/B=C");
  wcscpy(dash->code, L"A-B+C");
  for (FEATURE_CONTROL* f : {slash, dash}) {
    theLXDoc().automap().AddEntry(f->code, f->code, f);
    f->styleKey = 1;  // as the map's style library gives it
  }
  auto add = [&](const wchar_t* name, const wchar_t* code) {
    auto* p = new CgPointLQ(&job);
    p->setName(name);
    p->setEasting(512000.0);
    p->setNorthing(6234000.0);
    p->setElevation(1.0);
    p->setCode(code);
    job.pointMap().Add(name, p);
    p->DrawCoord();
    return p;
  };
  CgPointLQ* a = add(L"1", L"A/B=C");
  CgPointLQ* b = add(L"2", L"a-b+c");  // letter case does not matter
  CgPointLQ* none = add(L"3", L"NOFEATURE");

  const std::string demo = PathOf(static_cast<HC_KEY>(job.getNDCkey()));
  auto groupOf = [&](CgPointLQ* p) { return OwnerOf(p->getNDCkey()); };
  EXPECT_NE(groupOf(a), groupOf(b)) << "distinct codes, distinct groups";
  for (CgPointLQ* p : {a, b, none}) {
    const std::string g = groupOf(p);
    EXPECT_EQ(g.rfind(demo + "/fcode/", 0), 0u) << g;
    EXPECT_EQ(g.find('/', demo.size() + 7), std::string::npos) << "no code is read as a path: " << g;
  }
  EXPECT_EQ(groupOf(none), demo + "/fcode/none");

  tw::mapview::JobFeatureCodes codes;
  std::vector<std::wstring> listed = codes.Codes();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::wstring>{L"A-B+C", L"A/B=C"}));
  const HC_KEY slashGroup = codes.Segment(L"a/b=c");
  EXPECT_EQ(PathOf(slashGroup), groupOf(a));
  EXPECT_EQ(PathOf(codes.Segment(L"")), groupOf(none));
  EXPECT_EQ(codes.Segment(L"UNKNOWN"), 0);

  // Hidden: the group's markers, lines and texts go off and the labels follow the feature.
  codes.SetVisible(L"A/B=C", false);
  EXPECT_NE(VisibilityOf(slashGroup).find("markers=off"), std::string::npos);
  EXPECT_EQ(a->IsVisible(), 0);
  EXPECT_EQ(b->IsVisible(), 1);
  EXPECT_EQ(VisibilityOf(codes.Segment(L"A-B+C")), "");
  codes.SetVisible(L"A/B=C", true);
  EXPECT_EQ(VisibilityOf(slashGroup), "") << "shown: it follows the segments above";
  EXPECT_EQ(a->IsVisible(), 1);
  codes.SetVisible(L"", false);
  EXPECT_NE(VisibilityOf(codes.Segment(L"")).find("markers=off"), std::string::npos);

  tw::jobdata::SetTheJobPoints(nullptr);
  tw::jobdata::SetDocumentSeam(nullptr);
  theLXDoc().automap().CacheUnload();
  fcf_done();
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty());
}

TEST_F(ProgramMapTest, KeysWheelAndMiddleButtonMoveTheMapByNavigationMode) {
  tw::mapview::ProgramMap map;
  map.Install();
  // Without a view nothing moves (and nothing breaks).
  map.ArrowKey(VK_LEFT, 6);
  map.Wheel(-120);
  // An empty client makes the view without drawing.
  EXPECT_FALSE(map.Paint(nullptr, nullptr, CRect(0, 0, 0, 0)));
  NDCView* view = map.GetNDCView();
  ASSERT_NE(view, nullptr);

  // What a move did: the target's step in field widths / heights, and the field's scale.
  struct Case {
    const char* what;
    void (*move)(tw::mapview::ProgramMap&);
    double dx, dy, scale;
  } cases[] = {
      {"pan: left", [](tw::mapview::ProgramMap& m) { m.ArrowKey(VK_LEFT, 6); }, -0.1, 0, 1},
      {"pan: right", [](tw::mapview::ProgramMap& m) { m.ArrowKey(VK_RIGHT, 6); }, 0.1, 0, 1},
      {"pan: up", [](tw::mapview::ProgramMap& m) { m.ArrowKey(VK_UP, 6); }, 0, 0.1, 1},
      {"pan: down", [](tw::mapview::ProgramMap& m) { m.ArrowKey(VK_DOWN, 6); }, 0, -0.1, 1},
      {"zoom: left pans", [](tw::mapview::ProgramMap& m) { m.ArrowKey(VK_LEFT, 1); }, -0.1, 0, 1},
      {"zoom: up zooms in", [](tw::mapview::ProgramMap& m) { m.ArrowKey(VK_UP, 1); }, 0, 0, 1 / 1.25},
      {"zoom: down zooms out", [](tw::mapview::ProgramMap& m) { m.ArrowKey(VK_DOWN, 1); }, 0, 0, 1 / 0.75},
      {"pick mode: nothing", [](tw::mapview::ProgramMap& m) { m.ArrowKey(VK_LEFT, 4); }, 0, 0, 1},
      {"other key: nothing", [](tw::mapview::ProgramMap& m) { m.ArrowKey(VK_RETURN, 6); }, 0, 0, 1},
      {"wheel back zooms out", [](tw::mapview::ProgramMap& m) { m.Wheel(-120 << 16); }, 0, 0, 1 / 0.75},
      {"wheel forward zooms in", [](tw::mapview::ProgramMap& m) { m.Wheel(120 << 16); }, 0, 0, 1 / 1.25},
      {"middle button pans", [](tw::mapview::ProgramMap& m) { m.MiddleButton(0x10); }, 0, -0.1, 1},
  };
  for (const Case& c : cases) {
    float p0[3], t0[3], w0, h0, p1[3], t1[3], w1, h1;
    view->GetCameraF(p0, t0, &w0, &h0);
    c.move(map);
    view->GetCameraF(p1, t1, &w1, &h1);
    EXPECT_NEAR(t1[0] - t0[0], c.dx * w0, 1e-3 * w0) << c.what;
    EXPECT_NEAR(t1[1] - t0[1], c.dy * h0, 1e-3 * h0) << c.what;
    EXPECT_NEAR(w1 / w0, c.scale, 1e-4) << c.what;
  }
  // Orbit turns the eye off the vertical.
  float p0[3], t0[3], w0, h0;
  map.ArrowKey(VK_UP, 12);
  view->GetCameraF(p0, t0, &w0, &h0);
  EXPECT_GT(std::hypot(p0[0] - t0[0], p0[1] - t0[1]), 1e-3);
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty()) << tw::mapview::KitErrorTrace().front();
}

}  // namespace

namespace {

// The map window's modes through the installed map: the navigation operators and their modes,
// the pick operator put back, and the camera history of ten.
TEST_F(ProgramMapTest, TheMapWindowSwitchesOperatorsAndKeepsTenCameras) {
  tw::mapview::ProgramMap map;
  map.Install();
  CLindquayView window;
  window.SetPanMode(1);  // no map yet: nothing changes
  EXPECT_EQ(window.GetNavigationMode(), 0);
  map.Paint(nullptr, nullptr, CRect(0, 0, 0, 0));
  NDCView* view = map.GetNDCView();
  ASSERT_NE(view, nullptr);

  struct {
    void (CLindquayView::*set)(int);
    const char* op;
    int camera, navigation;
  } modes[] = {{&CLindquayView::SetPanMode, "Realtime 2D Camera Pan", 6, 6},
               {&CLindquayView::SetZoomMode, "Realtime Zoom", 1, 1},
               {&CLindquayView::SetZoomBoxMode, "Zoom Window", 2, 2},
               {&CLindquayView::SetOrbitMode, "Orbit Camera", 12, 2}};  // orbit keeps the mode
  for (const auto& m : modes) {
    (window.*m.set)(1);
    EXPECT_STREQ(view->GetOperator()->GetName(), m.op);
    EXPECT_EQ(view->GetCameraMode(), m.camera) << m.op;
    EXPECT_EQ(window.GetNavigationMode(), m.navigation) << m.op;
    EXPECT_FALSE(view->GetMapMessage().empty()) << m.op;
  }
  EXPECT_EQ(view->GetProjMode(), 1);  // orbiting looks in perspective
  window.SetPanMode(0);
  EXPECT_EQ(view->GetCameraMode(), 0);
  EXPECT_EQ(window.GetNavigationMode(), 4);
  EXPECT_STREQ(view->GetOperator()->GetName(), "Select Aperture");
  window.SetSelectMode(7);
  EXPECT_STREQ(view->GetOperator()->GetName(), "Select By Window");

  // Eleven saves keep the last ten; ten restores step back newest first; one more does nothing.
  float target[3] = {0, 0, 0};
  for (int i = 0; i < 11; ++i) {
    const float position[3] = {static_cast<float>(i), 0, 100};
    view->SetCamera(position, target, 50, 50);
    window.SaveRestoreCamera(1);
  }
  EXPECT_EQ(window.GetCameraHistoryCount(), 9);
  for (int i = 10; i >= 1; --i) {
    window.SaveRestoreCamera(0);
    float p[3], t[3], w, h;
    view->GetCameraF(p, t, &w, &h);
    EXPECT_EQ(p[0], static_cast<float>(i));
  }
  EXPECT_EQ(window.GetCameraHistoryCount(), -1);
  window.SaveRestoreCamera(0);
  EXPECT_EQ(window.GetCameraHistoryCount(), -1);

  // The first plan view of the run keeps no camera, later ones do.
  window.ResetPlanView();
  EXPECT_EQ(window.GetCameraHistoryCount(), -1);
  window.ResetPlanView();
  EXPECT_EQ(window.GetCameraHistoryCount(), 0);
  EXPECT_EQ(view->GetProjectionMode(), 2);
  EXPECT_EQ(view->GetProjMode(), 2);
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty());
}

TEST_F(ProgramMapTest, LeavingThe3DViewLooksAcrossTheModelAndKeepsNoCamera) {
  tw::mapview::ProgramMap map;
  map.Install();
  CgPointsLQ points(nullptr);
  const long seg = map.CreateSegment(&points, L"Demo");
  points.setNDCkey(seg);
  map.InsertMarker(&points, L"", 1000.0, 2000.0, 10.0);
  map.InsertMarker(&points, L"", 1100.0, 2050.0, 30.0);
  CLindquayView window;
  map.Paint(nullptr, nullptr, CRect(0, 0, 0, 0));
  NDCView* view = map.GetNDCView();
  ASSERT_NE(view, nullptr);
  window.ResetPlanView();
  window.ResetPlanView();
  ASSERT_EQ(window.GetCameraHistoryCount(), 0);

  // From the 3D view: orthographic, looking along the y axis with z up, no camera kept.
  view->Set3DView(1);
  window.ResetPlanView();
  EXPECT_EQ(window.GetCameraHistoryCount(), 0);
  EXPECT_EQ(view->GetProjectionMode(), 4);
  EXPECT_EQ(view->GetProjMode(), 2);
  float p[3], t[3], w = 0, h = 0;
  view->GetCameraF(p, t, &w, &h);
  EXPECT_NEAR(p[0], t[0], 1e-3);
  EXPECT_NEAR(p[2], t[2], 1e-3);
  EXPECT_GT(std::fabs(p[1] - t[1]), 1.0f);

  // Back in plan view the camera is kept again.
  view->Set3DView(0);
  window.ResetPlanView();
  EXPECT_EQ(window.GetCameraHistoryCount(), 1);
  EXPECT_EQ(view->GetProjectionMode(), 2);
  map.DeleteSegment(seg);
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty());
}

// Work-area symbols come from the resource library as bitmaps, or as icons (the target mark of
// a computed point), which are drawn on white so they show like the bitmaps do.
TEST_F(ProgramMapTest, SymbolsLoadFromBitmapsAndIcons) {
  if (!tw::res::CurrentModule()) AfxSetResourceHandle(tw::res::LoadDefaultModule());
  struct {
    int id;
    bool red;  // the target mark is drawn in red
  } cases[] = {{2742, false}, {521, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<unsigned char> rgb;
    int w = 0, h = 0;
    ASSERT_TRUE(tw::mapview::host::LoadSymbolBitmap(c.id, &rgb, &w, &h));
    ASSERT_GT(w, 4);
    ASSERT_EQ(rgb.size(), static_cast<std::size_t>(w) * h * 3);
    int red = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) red += rgb[i] > 150 && rgb[i + 1] < 80 && rgb[i + 2] < 80;
    EXPECT_EQ(red > 0, c.red);
  }
  std::vector<unsigned char> rgb;
  int w = 0, h = 0;
  EXPECT_FALSE(tw::mapview::host::LoadSymbolBitmap(1, &rgb, &w, &h));  // no such resource
}

}  // namespace
