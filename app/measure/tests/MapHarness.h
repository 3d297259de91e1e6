#pragma once
// The program's real map for the measuring tests, as the application has it: the map service
// and neighbours installed, the map view made as the map window's first paint makes it (here
// in a map window that is not shown), and the background manager on the map's model. The readers look at
// what the map shows: its message, the setup drawing, sketches, work-area markers and
// construction lines, the camera, and the refreshes the view drew or asked the window for.
// The frame's select-point tool (the map's pick requests) is driven on a real main frame
// (MainFrameHarness) that was given the select-point bar.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/mapview/BackGndMgrDlg.h"
#include "app/mapview/MapScreensProgram.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/NDCView.h"
#include "app/mapview/ProgramMap.h"
#include "app/mapview/SelectPointToolbar.h"
#include "app/shell/LindquayView.h"
#include "app/shell/MainFrm.h"
#include "app/shell/MapService.h"
#include "app/shell/MapScreens.h"
#include "app/shell/MapTools.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/graphics/QtRenderer.h"
#include "platform/graphics/db/Database.h"
#include "platform/graphics/db/HC.h"
#include "platform/graphics/db/tests/SceneSearch.h"
#include "tools/calc/Crds.h"

class MapHarness {
 public:
  // The program's map window (the shell's map view, not shown): it notes the runs the map posts
  // it (a refresh the caller does not wait for) and runs them as the program's window does.
  struct NotingWindow : CLindquayView {
    int runs = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == tw::shell::MapService::kRunPostedMessage) ++runs;
      return CLindquayView::WindowProc(message, wParam, lParam);
    }
  };

  void Start() {
    gk::qt::Install();
    map_ = std::make_unique<tw::mapview::ProgramMap>();
    map_->Install();
    window_ = new NotingWindow;  // deletes itself with its window
    window_->CreateEx(0, L"TwMapWindow", L"map", WS_POPUP, CRect(0, 0, 480, 640), nullptr, 0);
    map_->Paint(window_, nullptr, CRect(0, 0, 0, 0));  // makes the view, as the first paint
    auto screens = std::make_unique<tw::mapview::ProgramMapScreens>();
    screens->BackgroundMgr()->SetModel(map_->Model());
    screens->BackgroundMgr()->SetUnitsPerMetre(1.0);
    TestApp().SetMapScreens(std::move(screens));
    updatesWere_ = TestApp().GetMapUpdateFlag();
    TestApp().SetMapUpdateEnabled(1);  // drawn while the application has a main frame
  }
  void Stop() {
    TestApp().SetMapUpdateEnabled(updatesWere_);
    TestApp().SetMapScreens(std::make_unique<CMapScreens>());
    if (window_ && window_->GetSafeHwnd()) window_->DestroyWindow();
    window_ = nullptr;
    map_.reset();
  }

  NDCView* View() const { return map_ ? map_->GetNDCView() : nullptr; }
  NDCModel* Model() const { return map_ ? map_->Model() : nullptr; }

  // The message over the map.
  CString Message() const { return View() ? CString(View()->GetMapMessage().c_str()) : CString(); }

  // The drawing's extent as the background manager finds it: a line from the south-west to
  // the north-east corner in the view's orientation segment (the manager measures it with the
  // layers and the view's position arrow, which stands at the local origin: the map's first
  // point, here the box's centre unless something was drawn before); Clear leaves no drawing.
  void DrawExtent(double north, double south, double west, double east) {
    ClearExtent();
    PNT centre, sw, ne;
    crds_initPnt(&centre), crds_initPnt(&sw), crds_initPnt(&ne);
    centre.N = (north + south) / 2, centre.E = (west + east) / 2, centre.Z = 0;
    Model()->ToLocalPnt(&centre);
    sw.N = south, sw.E = west, sw.Z = 0, ne.N = north, ne.E = east, ne.Z = 0;
    HC_Open_Segment_By_Key(View()->GetOrientationKey());
    Model()->InsertLinePnts(&sw, &ne, 1);
    HC_Close_Segment();
  }
  void ClearExtent() {
    HC_Open_Segment_By_Key(View()->GetOrientationKey());
    HC_Flush_Contents(".", "everything");
    HC_Close_Segment();
    TestApp().GetBackgroundMgrDlg()->ApplyVisibility();  // the manager measures again
  }

  // The setup drawing: the point names written and the lines drawn in the orientation segment.
  std::vector<std::string> SetupNames() const { return gk::scene::Texts(PathOf(View()->GetOrientationKey())); }
  int SetupLines() const { return CountDeep(PathOf(View()->GetOrientationKey()), "lines,polylines"); }

  // Items in a named sketch (-1 when the sketch is not there), in a work-area marker set
  // (markers are images) and in the construction lines and arcs (group 0: all of them).
  int SketchItems(const char* name) const { return CountDeep(Workarea() + "/sketch/" + name, "geometry"); }
  int Markers(int set) const {
    return std::max(0, CountDeep(Workarea() + "/markers/" + std::to_string(set), "images"));
  }
  int ConstructionItems(int group) const {
    return std::max(0,
                    CountDeep(Workarea() + "/constructionlines" + (group ? "/" + std::to_string(group) : std::string()),
                              "geometry"));
  }
  // The positions of the markers of a set, in the job's frame (northing, easting).
  std::vector<std::pair<double, double>> MarkerPositions(int set) const {
    std::vector<std::pair<double, double>> out;
    for (HC_KEY key : Find(Workarea() + "/markers/" + std::to_string(set), "images")) out.push_back(Centre(key));
    return out;
  }

  // A named sketch as drawn: its markers' positions (a contrast marker on the same spot counts
  // once), its lines' patterns and its symbol images' positions, in the job's frame.
  std::vector<std::pair<double, double>> SketchMarkers(const char* name) const {
    std::vector<std::pair<double, double>> out;
    for (HC_KEY key : Find(Workarea() + "/sketch/" + name, "markers")) {
      double x, y, z;
      HC_Show_Marker(key, &x, &y, &z);
      const std::pair<double, double> at = Job(x, y);
      if (out.empty() || std::abs(out.back().first - at.first) > 1e-9 || std::abs(out.back().second - at.second) > 1e-9)
        out.push_back(at);
    }
    return out;
  }
  std::vector<std::string> SketchLinePatterns(const char* name) const {
    std::vector<std::string> out;
    for (HC_KEY key : Find(Workarea() + "/sketch/" + name, "lines,polylines")) {
      gk::Locked l;
      gk::Segment* owner = l.db().SegmentByKey(HC_Show_Owner_Key(key));
      out.push_back(owner ? l.db().NetByOwners(owner).linePattern : std::string());
    }
    return out;
  }
  std::vector<std::pair<double, double>> SketchSymbols(const char* name) const {
    std::vector<std::pair<double, double>> out;
    for (HC_KEY key : Find(Workarea() + "/sketch/" + name, "images")) out.push_back(Centre(key));
    return out;
  }

  // The camera's target in the job's frame (northing, easting).
  std::pair<double, double> CameraTarget() const {
    HPoint target;
    HC_Open_Segment_By_Key(View()->GetSceneKey());
    HC_Show_Net_Camera_Target(&target);
    HC_Close_Segment();
    double ox = 0, oy = 0, oz = 0;
    Model()->GetOrigin(&ox, &oy, &oz);
    return {target.y + oy, target.x + ox};
  }
  // The camera's field width (a zoom changes it).
  float CameraWidth() const {
    float w = 0, h = 0;
    HC_Open_Segment_By_Key(View()->GetSceneKey());
    HC_Show_Net_Camera_Field(&w, &h);
    HC_Close_Segment();
    return w;
  }

  // Refreshes drawn now (the view's own count).
  long Drawn() const { return View()->DrawnUpdates(); }
  // Refreshes asked for the next turn of the loop so far; the turn is run, so that each later
  // request asks again.
  int Requested() {
    tw::PumpMessages();
    return window_->runs;
  }

  // The frame's select-point bar, which the main frame must make (Tools::makeBar) for the
  // map's picks.
  static std::unique_ptr<CXGToolbar> MakeSelectPointBar(int row) {
    if (row == tw::shell::kSelectPointRow) return std::make_unique<CSelectPointToolbar>();
    return nullptr;
  }
  // A pick is pending: the frame shows the select-point bar (UI mode 9) and hands taps to it.
  static bool PickRequested(CMainFrame* frame) {
    CSelectPointToolbar* bar = tw::mapview::SelectPointBar();
    return bar && frame->GetUIMode() == 9 && frame->GetPickListener() == static_cast<Object*>(bar);
  }
  // No pick request at the frame: no listener, pick mode 1.
  static bool NoPickRequest(CMainFrame* frame) { return !frame->GetPickListener() && frame->GetPickMode() == 1; }
  // A tap on the point, as the map hands it to the frame, then the bar's accept.
  static void Pick(CMainFrame* frame, Object* point) {
    frame->SendPickToRequester(point, 0);
    Click(CSelectPointToolbar::kAccept);
  }
  // The bar's cancel.
  static void CancelPick() { Click(CSelectPointToolbar::kCancel); }

 private:
  static void Click(UINT id) {
    CSelectPointToolbar* bar = tw::mapview::SelectPointBar();
    ASSERT_NE(bar, nullptr);
    bar->SendMessage(WM_COMMAND, id, 0);
  }
  std::string Workarea() const { return PathOf(Model()->GetViewSceneKey()) + "/workarea"; }
  static std::string PathOf(HC_KEY key) { return gk::scene::PathOf(key); }
  static int CountDeep(const std::string& path, const char* kinds) { return gk::scene::CountDeep(path, kinds); }
  // The geometry of the kinds under a segment and its subsegments, in order.
  static std::vector<HC_KEY> Find(const std::string& path, const char* kinds) {
    std::vector<HC_KEY> out;
    if (!HC_QShow_Existence(path.c_str(), "self")) return out;
    char type[64];
    HC_KEY key;
    HC_Begin_Contents_Search(path.c_str(), kinds);
    while (HC_Find_Contents(type, &key)) out.push_back(key);
    HC_End_Contents_Search();
    std::vector<std::string> subs;
    HC_Begin_Contents_Search(path.c_str(), "segments");
    while (HC_Find_Contents(type, &key)) subs.push_back(PathOf(key));
    HC_End_Contents_Search();
    for (const std::string& sub : subs)
      for (HC_KEY k : Find(sub, kinds)) out.push_back(k);
    return out;
  }
  // A local position in the job's frame (northing, easting).
  std::pair<double, double> Job(double x, double y) const {
    double ox = 0, oy = 0, oz = 0;
    Model()->GetOrigin(&ox, &oy, &oz);
    return {y + oy, x + ox};
  }
  std::pair<double, double> Centre(HC_KEY key) const {
    HPoint lo, hi;
    if (!HC_Compute_Circumcuboid_By_Key(key, &lo, &hi)) return {0, 0};
    return Job((lo.x + hi.x) / 2.0, (lo.y + hi.y) / 2.0);
  }

  std::unique_ptr<tw::mapview::ProgramMap> map_;
  NotingWindow* window_ = nullptr;
  int updatesWere_ = 0;
};
