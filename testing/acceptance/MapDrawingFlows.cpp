// Flows of what the map draws: the job's roads as they are built, DXF drawings of kinds the
// reader does not draw, the figure-line command bar's drawing tools and the stake-out map.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QtCore/qnamespace.h>
#include <string>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/mapview/BackGndMgrDlg.h"
#include "app/mapview/NDCDxf.h"
#include "app/mapview/NDCView.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/LindquayView.h"
#include "app/shell/MainFrm.h"
#include "platform/framework/internal/Bridge.h"
#include "platform/framework/TreeList.h"
#include "platform/framework/Wnd.h"
#include "platform/system/TextCodec.h"
#include "platform/graphics/WindowSurface.h"
#include "platform/graphics/db/Database.h"
#include "platform/graphics/db/DrawList.h"
#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"
#include "testing/acceptance/TotalStation.h"

using namespace tw::acceptance;

namespace {

// Whether segment s lies below (or is) the segment with the key.
bool Below(const gk::Segment* s, HC_KEY key) {
  for (; s; s = s->parent)
    if (s->key == key) return true;
  return false;
}

// Lines the map's picture holds now inside its window, drawn in the segment with the key or
// below it (what the renderer paints, as it paints it).
int LinesDrawnUnder(HC_KEY key) {
  NDCView* view = GetLindquayApp()->GetNDCView();
  if (!view || !key) return 0;
  gk::Locked locked;
  gk::DrawList list;
  if (!list.Build(locked.db(), view->GetViewKey(), {})) return 0;
  int lines = 0;
  for (const gk::Layer& layer : list.layers)
    for (const gk::Prim& p : layer.prims)
      if (p.kind == gk::PrimKind::Polyline && p.geometry && Below(p.geometry->owner, key)) {
        bool inside = false;
        for (std::uint32_t i = p.first; i < p.first + p.count; ++i) {
          const gk::Vec3& px = list.pixels[i];
          inside = inside || (px.x >= 0 && px.y >= 0 && px.x <= list.width && px.y <= list.height);
        }
        lines += inside;
      }
  return lines;
}

// Lines of the road's alignment on the map now (0 when the job has no such road).
int RoadLinesOnTheMap(Driver& d, const std::wstring& road) {
  int lines = 0;
  d.OnUi([&] {
    auto* alignment = dynamic_cast<AlignmentLQ*>(theLXDoc().FindAlignment(road.c_str()));
    if (alignment) lines = LinesDrawnUnder(static_cast<HC_KEY>(alignment->getNDCkey()));
  });
  return lines;
}

}  // namespace

// A road built in the road editors is drawn on the map once it is confirmed: the map shows its
// line when the road list closes onto it.
TEST(MapDrawingFlows, ARoadBuiltInTheEditorsIsDrawnOnTheMap) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [](Driver& d) {
    NewMetricJob(d, L"Road1");
    NewStraightRoad(d, L"RoadA", L"1000", L"2000", L"45", L"100");
    d.Tap(L"Close");
    d.WaitGone(L"Roads");
    d.WaitText(L"Menu");
    d.WaitFor([&] { return RoadLinesOnTheMap(d, L"RoadA") > 0; }, "the line of RoadA on the map");
    SavePicture(d, "road-on-the-map");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

namespace {
// The figure-line command bar's draw command (a command of the bar without a key of its own on
// the bar's face); the drawing tool bar's start point, distance and store key.
constexpr int kLineDraw = 50, kDrawStart = 2939, kDrawDistance = 1238, kDrawStore = 2837;

// Gives the bar that holds the control with the id one of its commands, as its key would.
void PostBarCommand(Driver& d, int controlId, int command) {
  void* hwnd = nullptr;
  for (const Control& c : d.Controls())
    if (c.id == controlId) hwnd = c.hwnd;
  ASSERT_NE(hwnd, nullptr);
  d.OnUi([&] {
    CWnd* bar = CWnd::FromHandle(static_cast<HWND>(hwnd))->GetParent();
    ASSERT_NE(bar, nullptr);
    bar->PostMessage(WM_COMMAND, static_cast<WPARAM>(command), 0);
  });
}
}  // namespace

// The figure-line command bar's Draw opens the drawing tool at the figure's end: the next step
// drawn goes on the same figure.
TEST(MapDrawingFlows, DrawOnAFigureGoesOnFromItsEnd) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [](Driver& d) {
    JobWithALineTapped(d, L"Draw1");
    PostBarCommand(d, kLineDeleteNode, kLineDraw);
    d.WaitFor([&] { return Shows(d, kDrawStart) && d.TextOf(kDrawStart) == L"2"; },
              "the drawing tool starting at point 2, the figure's end");
    SavePicture(d, "draw-on-a-figure");
    d.Fill(kDrawDistance, L"25");
    d.TapId(kDrawStore);
    d.WaitFor([&] { return d.TextOf(kDrawStart) == L"3"; }, "the drawing tool going on from the new point 3");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  // The new point ends the figure of points 1 and 2, in line with them.
  const std::string figures = FiguresTable(device.Projects() / "Draw1" / "Draw1_figures.dbf");
  EXPECT_NE(figures.find(" 3 EP"), std::string::npos) << figures;
  const std::vector<TablePoint> points = ReadPointsTable(device.Projects() / "Draw1" / "Draw1.dbf");
  ASSERT_EQ(points.size(), 3u) << PointsTable(device.Projects() / "Draw1" / "Draw1.dbf");
  EXPECT_NEAR(points[2].north, 1125.0, 1e-6);
  EXPECT_NEAR(points[2].east, 2000.0, 1e-6);
}

namespace {
// A small drawing as programs since R2000 write it (AC1015: handles, subclass markers, a block
// definition): a LINE the map draws, and beside it two LWPOLYLINEs, an INSERT of the block, an
// MTEXT, an ELLIPSE and a SPLINE, which it does not. The layer's name holds characters outside
// the drawing's code page as \U+XXXX escapes ("Straße Ω").
std::string R2000Drawing() {
  int handle = 0x20;
  std::string s;
  auto g = [&](int code, const std::string& value) { s += std::to_string(code) + "\n" + value + "\n"; };
  auto h = [&] {
    char text[16];
    std::snprintf(text, sizeof text, "%X", handle++);
    g(5, text);
  };
  auto entity = [&](const char* kind, const char* layer, const char* subclass) {
    g(0, kind);
    h();
    g(100, "AcDbEntity");
    g(8, layer);
    g(100, subclass);
  };
  const char* const layer = "Stra\\U+00DFe \\U+03A9";
  g(0, "SECTION"), g(2, "HEADER"), g(9, "$ACADVER"), g(1, "AC1015"), g(9, "$DWGCODEPAGE"), g(3, "ANSI_1252");
  g(9, "$HANDSEED"), g(5, "FFF"), g(0, "ENDSEC");
  g(0, "SECTION"), g(2, "TABLES"), g(0, "TABLE"), g(2, "LAYER"), h(), g(100, "AcDbSymbolTable"), g(70, "2");
  for (const char* name : {"0", layer}) {
    g(0, "LAYER"), h(), g(100, "AcDbSymbolTableRecord"), g(100, "AcDbLayerTableRecord"), g(2, name), g(70, "0");
    g(62, "3"), g(6, "CONTINUOUS");
  }
  g(0, "ENDTAB"), g(0, "ENDSEC");
  g(0, "SECTION"), g(2, "BLOCKS");
  entity("BLOCK", "0", "AcDbBlockBegin");
  g(2, "TREE"), g(70, "0"), g(10, "0"), g(20, "0"), g(30, "0"), g(3, "TREE");
  entity("CIRCLE", "0", "AcDbCircle");
  g(10, "0"), g(20, "0"), g(30, "0"), g(40, "1");
  entity("ENDBLK", "0", "AcDbBlockEnd");
  g(0, "ENDSEC");
  g(0, "SECTION"), g(2, "ENTITIES");
  entity("LWPOLYLINE", layer, "AcDbPolyline");
  g(90, "4"), g(70, "1");
  for (const char* xy : {"950 1950", "1050 1950", "1050 2050", "950 2050"}) {
    const std::string v(xy);
    g(10, v.substr(0, v.find(' '))), g(20, v.substr(v.find(' ') + 1));
  }
  entity("LWPOLYLINE", layer, "AcDbPolyline");
  g(90, "2"), g(70, "0"), g(10, "900"), g(20, "2000"), g(10, "1100"), g(20, "2000");
  entity("LINE", layer, "AcDbLine");
  g(10, "1000"), g(20, "1900"), g(30, "0"), g(11, "1000"), g(21, "2100"), g(31, "0");
  entity("INSERT", "0", "AcDbBlockReference");
  g(2, "TREE"), g(10, "1010"), g(20, "2010"), g(30, "0");
  entity("MTEXT", layer, "AcDbMText");
  g(10, "960"), g(20, "2040"), g(30, "0"), g(40, "2.5"), g(1, "North gate");
  entity("ELLIPSE", layer, "AcDbEllipse");
  g(10, "1000"), g(20, "2000"), g(30, "0"), g(11, "20"), g(21, "0"), g(31, "0"), g(210, "0"), g(220, "0");
  g(230, "1"), g(40, "0.5"), g(41, "0"), g(42, "6.283185307179586");
  entity("SPLINE", layer, "AcDbSpline");
  g(210, "0"), g(220, "0"), g(230, "1"), g(70, "8"), g(71, "3"), g(72, "8"), g(73, "4"), g(74, "0");
  for (const char* k : {"0", "0", "0", "0", "1", "1", "1", "1"}) g(40, k);
  for (const char* x : {"950", "980", "1020", "1050"}) g(10, x), g(20, "1970"), g(30, "0");
  g(0, "ENDSEC"), g(0, "EOF");
  return s;
}

// The drawing as ezdxf reads it: its version and the kinds of its model space with their counts
// ("AC1015 ELLIPSE:1 INSERT:1 ..."), then what its audit finds beyond the layer names (ezdxf
// keeps the \U+ escapes as they stand and its name check refuses the backslash).
std::string EzdxfReads(const std::filesystem::path& file) {
  int status = 0;
  const std::string out = RunCommand(
      "/usr/bin/python3 -c \"import ezdxf,sys,collections\n"
      "d = ezdxf.readfile(sys.argv[1])\n"
      "c = collections.Counter(e.dxftype() for e in d.modelspace())\n"
      "a = d.audit()\n"
      "print(d.dxfversion, ' '.join('%s:%d' % k for k in sorted(c.items())))\n"
      "for e in a.errors:\n"
      "  if e.code != ezdxf.audit.AuditError.INVALID_LAYER_NAME: print('audit:', e.message)\" '" +
          file.string() + "' 2>&1",
      &status);
  return status == 0 ? out : "ezdxf failed: " + out;
}

// The file browser's list of files.
constexpr int kFileList = 2825;

// Taps the row of the list control with the id that shows the text in its first column.
void TapListRow(Driver& d, int id, const std::wstring& text) {
  void* hwnd = nullptr;
  d.WaitFor(
      [&] {
        for (const Control& c : d.Controls())
          if (c.id == id) hwnd = c.hwnd;
        return hwnd != nullptr;
      },
      "the list");
  int x = -1, y = -1;
  d.OnUi([&] {
    auto* list = dynamic_cast<CListCtrl*>(CWnd::FromHandle(static_cast<HWND>(hwnd)));
    if (!list) return;
    for (int row = 0; row < list->GetItemCount(); ++row) {
      if (list->GetItemText(row, 0) != CString(text.c_str())) continue;
      RECT rc{};
      if (!list->GetItemRect(row, &rc, LVIR_BOUNDS)) return;
      x = (rc.left + rc.right) / 2, y = (rc.top + rc.bottom) / 2;
    }
  });
  if (x < 0) d.Fail("no row " + std::string(text.begin(), text.end()) + " in the list");
  d.TapAt(id, x, y);
}
}  // namespace

// A drawing of a newer DXF version added as a background map: the map draws its LINE and says
// which kinds it left out, how many of each, and that the drawing saved as R12 DXF keeps them;
// the layer is named as the drawing means it.
TEST(MapDrawingFlows, ABackgroundDrawingSaysWhatTheMapLeavesOut) {
  DeviceFolder device;
  device.Write(device.Projects() / "plan2000.dxf", R2000Drawing());
  EXPECT_EQ(EzdxfReads(device.Projects() / "plan2000.dxf"),
            "AC1015 ELLIPSE:1 INSERT:1 LINE:1 LWPOLYLINE:2 MTEXT:1 SPLINE:1\n");
  const SessionResult r = RunSession(device, [](Driver& d) {
    OpenSampleJob(d);
    d.Tap(L"Data");
    d.WaitScreen(L"Data management");
    d.Tap(L"Background maps");
    d.WaitScreen(L"Background maps");
    d.Tap(L"Add");
    d.WaitScreen(L"Add background map");
    TapListRow(d, kFileList, L"plan2000.dxf");
    d.Tap(L"Open");
    d.WaitText(L"Not drawn on the map");
    SavePicture(d, "dxf-kinds-not-drawn");
    for (const wchar_t* line : {L"LWPOLYLINE: 2", L"INSERT: 1", L"MTEXT: 1", L"ELLIPSE: 1", L"SPLINE: 1",
                                L"Saved as R12 DXF, the drawing keeps them"})
      EXPECT_TRUE(d.ShowsText(line)) << tw::WideToUtf8(line) << "\n" << d.Describe();
    d.Tap(L"OK");
    d.WaitScreen(L"Background maps");
    // The line is drawn, on the layer named as the drawing means it.
    std::vector<std::string> layers;
    long lines = 0;
    d.OnUi([&] {
      for (const auto& l : tw::mapview::JobDxf().Layers()) layers.push_back(l.name);
      lines = tw::mapview::JobDxf().Counts().lines;
    });
    EXPECT_EQ(layers, (std::vector<std::string>{"0", "Stra\u00dfe \u03a9"}));
    EXPECT_EQ(lines, 1);
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

namespace {
// The stake bar's zoom key; the room its zoom leaves around the target and the prism for their
// marks (the target's marker is 28 pixels across, the prism's arrow 15 pixels long).
constexpr int kStakeZoom = 2797;
constexpr double kMarkRoom = 24.0;

// Where the stake-out marks stand in the map's picture now, in window pixels: the target's
// markers (of the "staking" sketch), the prism's mark and the points of its arrow (the live
// position), and the window's size.
struct StakeMarks {
  int width = 0, height = 0;
  std::vector<gk::Vec3> target, prism, arrow;
};
StakeMarks ReadStakeMarks(Driver& d) {
  StakeMarks m;
  d.OnUi([&] {
    NDCView* view = GetLindquayApp()->GetNDCView();
    if (!view) return;
    gk::Locked locked;
    gk::DrawList list;
    if (!list.Build(locked.db(), view->GetViewKey(), {})) return;
    m.width = list.width, m.height = list.height;
    for (const gk::Layer& layer : list.layers)
      for (const gk::Prim& p : layer.prims) {
        if (!p.geometry) continue;
        const std::string path = locked.db().PathOf(p.geometry->owner);
        const bool prism = Below(p.geometry->owner, view->GetTargetKey());
        std::vector<gk::Vec3>* into = nullptr;
        if (p.kind == gk::PrimKind::Marker && path.find("/sketch/staking") != std::string::npos) into = &m.target;
        else if (prism && p.kind == gk::PrimKind::Marker) into = &m.prism;
        else if (prism && path.find("/arrow") != std::string::npos) into = &m.arrow;
        if (into) into->insert(into->end(), list.pixels.begin() + p.first, list.pixels.begin() + p.first + p.count);
      }
  });
  return m;
}
// Whether every point lies at least `room` pixels inside the window.
bool Inside(const std::vector<gk::Vec3>& points, const StakeMarks& m, double room) {
  for (const gk::Vec3& p : points)
    if (p.x < room || p.y < room || p.x > m.width - room || p.y > m.height - room) return false;
  return !points.empty();
}
// The point labels the map draws over its picture now.
std::vector<std::wstring> MapLabels(Driver& d) {
  std::vector<std::wstring> labels;
  d.OnUi([&] {
    NDCView* view = GetLindquayApp()->GetNDCView();
    if (!view) return;
    gk::qt::PictureTexts texts;
    view->DrawLabelsInto(texts);
    for (const gk::qt::PictureText& t : texts.items) labels.push_back(t.text);
  });
  return labels;
}
}  // namespace

// Staking a point out with the total station, portrait and landscape: after a shot the map marks
// the prism's position, the stake bar's zoom frames the prism and the target with room for their
// marks (the target's marker and the prism's arrow stay whole inside the map), and the job's
// points keep their labels on the stake-out map.
class StakeOutMap : public ::testing::TestWithParam<std::string> {};
TEST_P(StakeOutMap, TheZoomShowsThePrismAndTheTargetWithTheirLabels) {
  const std::string screen = GetParam();
  DeviceFolder device;
  WriteTotalStationProfile(device);
  SessionOptions options;
  options.screen = screen;
  const SessionResult r = RunWithInstrument(
      device,
      [&](Driver& d, Instrument& instrument) {
        StartSurvey(d, L"Zoom1", {{L"10", L"", L"1100", L"1100", L"101"}, {L"11", L"TREE", L"1080", L"1085", L"101"}});
        SetUpOnBacksight(d, instrument, L"Zoom1", L"1", L"2", L"1.6");
        StakePointFromMenu(d, L"10");
        // The prism 41 m short of the target, south-west of it.
        MeasureOnStakeBar(d, instrument, ShotTo(1000, 1000, 100, 1.6, 1.5, 1060, 1090, 100.5));
        d.WaitFor([&] { return !ReadStakeMarks(d).prism.empty(); }, "the prism's mark on the map");
        d.TapId(kStakeZoom);
        StakeMarks marks;
        d.WaitFor(
            [&] {
              marks = ReadStakeMarks(d);
              return Inside(marks.target, marks, kMarkRoom) && Inside(marks.prism, marks, kMarkRoom) &&
                     Inside(marks.arrow, marks, 1.0);
            },
            "the target and the prism whole inside the map");
        // The zoom frames the two: the 41 m between them fill most of the map's height.
        const double run = std::hypot(marks.target[0].x - marks.prism[0].x, marks.target[0].y - marks.prism[0].y);
        EXPECT_GT(run, 0.6 * marks.height);
        SavePicture(d, "stake-zoom-" + screen);
        const std::vector<std::wstring> labels = MapLabels(d);
        for (const wchar_t* name : {L"10", L"11"})
          EXPECT_NE(std::find(labels.begin(), labels.end(), name), labels.end()) << tw::WideToUtf8(name);
        d.Terminate();
      },
      {}, options);
  EXPECT_TRUE(r.flowPassed);
}
INSTANTIATE_TEST_SUITE_P(MapDrawingFlows, StakeOutMap, ::testing::Values("480x640", "640x480"),
                         [](const auto& info) { return info.param == "480x640" ? "Portrait" : "Landscape"; });
