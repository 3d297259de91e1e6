// Flows of the map: what a tap opens (an alignment's road settings, the choice between points on
// top of each other, a line's commands) and the point labels after stake-out.

#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>
#include <array>
#include <filesystem>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"
#include "testing/acceptance/TotalStation.h"
#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include "app/shell/LindquayApp.h"
#include "app/shell/LindquayView.h"
#include "app/mapview/DxfWriter.h"
#include "app/mapview/MapHostCalls.h"
#include "app/mapview/NDCView.h"
#include "app/shell/MainFrm.h"
#include "platform/graphics/WindowSurface.h"
#include "platform/framework/internal/Bridge.h"

using namespace tw::acceptance;

namespace {
// The point tool bar's point name.
constexpr int kPointToolName = 2813;

// A road of one straight line, 100 m north from 1000/2000, as the job's own LandXML file.
const char* const kOneLineRoad = R"(<?xml version="1.0" encoding="UTF-8"?>
<LandXML xmlns="http://www.landxml.org/schema/LandXML-1.2" version="1.2">
  <Units><Metric linearUnit="meter" areaUnit="squareMeter" volumeUnit="cubicMeter" angularUnit="decimal degrees" directionUnit="decimal degrees"/></Units>
  <Alignments name="Demo">
    <Alignment name="RoadA" length="100" staStart="0">
      <CoordGeom>
        <Line length="100"><Start>1000 2000</Start><End>1100 2000</End></Line>
      </CoordGeom>
    </Alignment>
  </Alignments>
</LandXML>
)";

// Four trees: 1 and 2 2 cm apart in the middle of the job's extent, 3 and 4 at its corners.
const std::vector<KeyedPoint> kTreesTwoCentimetresApart{{L"1", L"TREE", L"1000", L"2000", L"100"},
                                                        {L"2", L"TREE", L"1000.02", L"2000", L"100"},
                                                        {L"3", L"TREE", L"1100", L"2100", L"100"},
                                                        {L"4", L"TREE", L"900", L"1900", L"100"}};

// Whether the point tool bar is up on the point.
bool PointToolOn(Driver& d, const std::wstring& name) {
  for (const Control& c : d.Controls())
    if (c.id == kPointToolName) return c.text == name;
  return false;
}

}  // namespace

// An alignment tapped on the map opens the road settings on it, from which its stake-out starts.
TEST(MapPickFlows, ATappedAlignmentOpensItsRoadSettings) {
  DeviceFolder device;
  device.Write(device.Projects() / "Demo" / "Demo.xml", kOneLineRoad);
  const SessionResult r = RunSession(device, [](Driver& d) {
    OpenSampleJob(d);
    TapMapCentre(d);
    d.WaitScreen(L"Road: RoadA");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

// Two points 2 cm apart under one tap: the map asks which one is meant, and the point tool bar
// opens on the one chosen.
TEST(MapPickFlows, OverlappingPointsAreChosenFromAMenu) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [](Driver& d) {
    NewMetricJob(d, L"Near1");
    // The two close points in the middle of the job's extent.
    KeyInPoints(d, L"Near1", kTreesTwoCentimetresApart);
    TapMapCentre(d);
    d.ChoosePopup(L"2 : TREE");
    d.WaitFor([&] { return PointToolOn(d, L"2"); }, "the point tool bar on point 2");
    ClickMapCentre(d);
    d.ChoosePopup(L"1 : TREE");
    d.WaitFor([&] { return PointToolOn(d, L"1"); }, "the point tool bar on point 1");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

namespace {
// The figure-line command bar's divide key; the divide-line bar's division mode and its back key.
constexpr int kLineDivide = 1151, kDivideMode = 2759, kDivideBack = 1501;
}  // namespace

// A line tapped on the map opens its command bar; Divide opens the divide-line bar on the
// segment, and its Back opens the command bar on the line again.
TEST(MapPickFlows, DivideLineGoesBackToTheLineCommands) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [](Driver& d) {
    JobWithALineTapped(d, L"Div1");
    d.TapId(kLineDivide);
    d.WaitFor([&] { return Shows(d, kDivideMode); }, "the divide-line bar");
    d.TapId(kDivideBack);
    d.WaitFor([&] { return Shows(d, kLineDeleteNode) && !Shows(d, kDivideMode); }, "the line command bar again");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

namespace {
// The point labels the map draws over its picture now (none while the model is greyed).
std::vector<std::wstring> MapLabels(Driver& d) {
  std::vector<std::wstring> labels;
  d.OnUi([&] {
    NDCView* view = GetLindquayApp()->GetNDCView();
    if (!view || view->GetModelDisplayMode() != 1) return;
    gk::qt::PictureTexts texts;
    tw::mapview::host::DrawLabels(texts);
    for (const gk::qt::PictureText& t : texts.items) labels.push_back(t.text);
  });
  return labels;
}
bool HasLabel(const std::vector<std::wstring>& labels, const std::wstring& name) {
  for (const std::wstring& l : labels)
    if (l.rfind(name, 0) == 0) return true;
  return false;
}
// The stake bar's end key.
constexpr int kStakeEnd = 2691;
}  // namespace

// A point staked out and the stake bar ended: the map shows the job's point labels again.
TEST(MapPickFlows, PointLabelsComeBackAfterStakeOut) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"Lab1", {{L"10", L"", L"1100", L"1100", L"101"}});
    SetUpOnBacksight(d, instrument, L"Lab1", L"1", L"2", L"1.6");
    d.WaitFor([&] { return HasLabel(MapLabels(d), L"10"); }, "the label of point 10 before stake-out");
    StakePointFromMenu(d, L"10");
    d.TapId(kStakeEnd);
    d.WaitScreen(L"Stake points");
    // Back on the survey screen the staking menu was opened from.
    d.Tap(L"Close");
    d.WaitGone(L"Stake points");
    d.WaitFor([&] { return HasLabel(MapLabels(d), L"10"); }, "the label of point 10 on the map");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

// The main menu's measure modes start the station set-up on the map, where it is seen at once;
// the modes menu cancelled brings the main menu back.
TEST(MapPickFlows, StationSetupFromTheMainMenuIsShownAtOnce) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [](Driver& d) {
    NewMetricJob(d, L"Set1");
    d.Tap(L"Instrument");
    d.WaitScreen(L"Instrument");
    d.Tap(L"Demonstration");
    d.Tap(L"Connect");
    d.WaitScreen(L"Set1");
    d.Tap(L"Measure modes");
    d.WaitScreen(L"Measure modes");
    d.Tap(L"Cancel");
    d.WaitScreen(L"Set1");
    d.Tap(L"Measure modes");
    d.WaitScreen(L"Measure modes");
    d.Tap(L"Station setup");
    d.WaitScreen(L"Station setup");
    d.WaitFor([&] { return Shows(d, kOccupied); }, "the station set-up's occupied point");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

namespace {
// The point tool bar's inverse and stake keys, the inverse tool bar's from point and close key,
// the view control bar's page and display settings keys.
constexpr int kPointInverse = 2683, kPointStake = 1995, kInverseFrom = 2902, kInverseClose = 2691, kViewPage = 1739,
              kDisplaySettings = 3025;

// The screen is the map (the job's main menu has not come back): what was posted before has run.
void StaysOnTheMap(Driver& d, const std::wstring& job) {
  d.OnUi([] {});
  d.OnUi([] {});
  EXPECT_EQ(d.Title(), L"Varnel Layout - " + job);
}
}  // namespace

// The inverse and the display settings started on the map go back to the map when they close.
TEST(MapPickFlows, ToolsStartedOnTheMapGoBackToTheMap) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [](Driver& d) {
    NewMetricJob(d, L"Back1");
    KeyInPoints(d, L"Back1",
                {{L"1", L"TREE", L"1000", L"2000", L"100"},
                 {L"2", L"TREE", L"1100", L"2100", L"100"},
                 {L"3", L"TREE", L"900", L"1900", L"100"}});
    TapMapCentre(d);
    d.WaitFor([&] { return PointToolOn(d, L"1"); }, "the point tool bar on point 1");
    d.TapId(kPointInverse);
    d.WaitFor([&] { return Shows(d, kInverseFrom); }, "the inverse tool bar");
    d.TapId(kInverseClose);
    // Back to the point tool bar it came over.
    d.WaitFor([&] { return !Shows(d, kInverseFrom) && PointToolOn(d, L"1"); }, "the point tool bar again");
    StaysOnTheMap(d, L"Back1");
    d.TapId(kViewPage);
    d.TapId(kDisplaySettings);
    d.WaitScreen(L"Program settings");
    d.Tap(L"Cancel");
    d.WaitGone(L"Program settings");
    StaysOnTheMap(d, L"Back1");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

// Point stake-out started from a point tapped on the map goes back to the map when its screen
// closes.
TEST(MapPickFlows, StakePointsStartedOnTheMapGoBackToTheMap) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    NewMetricJob(d, L"Stk2");
    ConnectInstrument(d, L"Stk2");
    // Point 10 halfway between the station and its backsight: the middle of the map.
    KeyInStationPoints(d, L"Stk2", {{L"10", L"", L"1050", L"1000", L"100"}});
    OpenSurveyScreen(d, L"Stk2");
    SetUpOnBacksight(d, instrument, L"Stk2", L"1", L"2", L"1.6");
    ClickMapCentre(d);
    d.WaitFor([&] { return PointToolOn(d, L"10"); }, "the point tool bar on point 10");
    d.TapId(kPointStake);
    d.WaitScreen(L"Stake points");
    d.Tap(L"Close");
    d.WaitGone(L"Stake points");
    StaysOnTheMap(d, L"Stk2");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

// Pictures of the screens above, portrait and landscape, into TW_SHOT_DIR (not a check: run by
// hand with --gtest_also_run_disabled_tests).
TEST(MapPickFlows, DISABLED_Pictures) {
  const char* dir = std::getenv("TW_SHOT_DIR");
  ASSERT_TRUE(dir);
  for (const std::string screen : {"480x640", "640x480"}) {
    DeviceFolder device;
    device.Write(device.Projects() / "Demo" / "Demo.xml", kOneLineRoad);
    SessionOptions options;
    options.screen = screen;
    const auto shot = [&](Driver& d, const std::string& name) { SavePicture(d, name + "-" + screen); };
    const SessionResult r = RunSession(
        device,
        [&](Driver& d) {
          OpenSampleJob(d);
          TapMapCentre(d);
          d.WaitScreen(L"Road: RoadA");
          shot(d, "road-settings-from-map");
          d.Terminate();
        },
        options);
    EXPECT_TRUE(r.flowPassed);
    DeviceFolder second;
    const SessionResult r2 = RunSession(
        second,
        [&](Driver& d) {
          NewMetricJob(d, L"Pic2");
          KeyInPoints(d, L"Pic2",
                      {{L"1", L"TREE", L"1000", L"2000", L"100"},
                       {L"2", L"TREE", L"1000.02", L"2000", L"100"},
                       {L"3", L"EP", L"1100", L"2100", L"100"},
                       {L"4", L"EP", L"900", L"1900", L"100"}});
          TapMapCentre(d);
          d.WaitFor([] { return QApplication::activePopupWidget() != nullptr; }, "the menu");
          shot(d, "multiple-points-menu");
          d.ChoosePopup(L"2 : TREE");
          d.WaitFor([&] { return PointToolOn(d, L"2"); }, "the point tool bar on point 2");
          shot(d, "point-tool-after-menu");
          d.TapId(2691);  // the point tool bar closed
          d.Tap(L"Menu");
          d.WaitScreen(L"Pic2");
          d.Tap(L"Instrument");
          d.WaitScreen(L"Instrument");
          d.Tap(L"Demonstration");
          d.Tap(L"Connect");
          d.WaitScreen(L"Pic2");
          d.Tap(L"Measure modes");
          d.WaitScreen(L"Measure modes");
          d.Tap(L"Station setup");
          d.WaitScreen(L"Station setup");
          d.WaitFor([&] { return Shows(d, kOccupied); }, "the station set-up");
          shot(d, "station-setup-from-main-menu");
          d.Terminate();
        },
        options);
    EXPECT_TRUE(r2.flowPassed);
  }
}

namespace {
// The entities of a DXF drawing on its one layer "SURVEY", in the file's order: a point (one
// vertex) or a 3D polyline (more), written by the program's DXF writer.
using DxfEntities = std::vector<std::vector<tw::mapview::DxfWriter::Xyz>>;
DxfEntities DxfPoint(double x, double y, double z) { return {{{x, y, z}}}; }
DxfEntities DxfPolyline(const std::vector<tw::mapview::DxfWriter::Xyz>& vertices) { return {vertices}; }
DxfEntities operator+(DxfEntities a, const DxfEntities& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::string DxfDrawing(const DxfEntities& entities) {
  tw::mapview::DxfWriter drawing;
  drawing.Layer(L"SURVEY");
  for (const auto& e : entities) {
    if (e.size() == 1) drawing.Point(L"SURVEY", e[0]);
    else drawing.Polyline3D(L"SURVEY", 256, e);
  }
  return drawing.Finish();
}
// The drawing as an independent DXF reader (ezdxf) sees its model space: one line an entity,
// "TYPE LAYER x,y,z ...".
std::string ReadBack(const std::filesystem::path& file) {
  int status = 0;
  const std::string out = RunCommand(
      "/usr/bin/python3 -c \"import ezdxf,sys\n"
      "for e in ezdxf.readfile(sys.argv[1]).modelspace():\n"
      "  pts = [e.dxf.location] if e.dxftype() == 'POINT' else [v.dxf.location for v in e.vertices]\n"
      "  print(e.dxftype(), e.dxf.layer, ' '.join('%g,%g,%g' % tuple(p) for p in pts))\" '" +
          file.string() + "'",
      &status);
  return status == 0 ? out : "ezdxf failed: " + out;
}
// Places the drawing beside the sample job and names it in the job's settings file.
void PlaceDxfBackground(const DeviceFolder& device, const DxfEntities& entities) {
  const std::filesystem::path job = device.Projects() / "Demo";
  device.Write(job / "bg.dxf", DxfDrawing(entities));
  std::string ini = device.Read(job / "Demo.ini");
  ini += "File00=bg.dxf\r\nConf00=\r\n";
  device.Write(job / "Demo.ini", ini);
}
}  // namespace

// A point of a DXF background tapped on the map is offered as a point to store; stored, it is a
// job point at the DXF point's place.
TEST(MapPickFlows, ADxfPointBecomesAJobPoint) {
  DeviceFolder device;
  // The point in the middle of the drawing, a square around it.
  PlaceDxfBackground(
      device, DxfPoint(1000.25, 2000.5, 12.75) +
                  DxfPolyline({{950, 1950, 0}, {1050, 1950, 0}, {1050, 2050, 0}, {950, 2050, 0}, {950, 1950, 0}}));
  const std::string drawing = ReadBack(device.Projects() / "Demo" / "bg.dxf");
  ASSERT_NE(drawing.find("POINT SURVEY 1000.25,2000.5,12.75\n"), std::string::npos) << drawing;
  ASSERT_NE(drawing.find("POLYLINE SURVEY 950,1950,0 1050,1950,0"), std::string::npos) << drawing;
  const SessionResult r = RunSession(device, [](Driver& d) {
    OpenSampleJob(d);
    TapMapCentre(d);
    d.Tap(L"Store as job point");
    d.WaitScreen(L"Store point");
    d.Tap(L"Store");
    d.WaitGone(L"Store point");
    d.WaitFor([&] { return PointToolOn(d, L"1"); }, "the point tool bar on the stored point 1");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  const std::vector<TablePoint> points = ReadPointsTable(device.Projects() / "Demo" / "Demo.dbf");
  ASSERT_EQ(points.size(), 1u) << PointsTable(device.Projects() / "Demo" / "Demo.dbf");
  EXPECT_EQ(points[0].name, "1");
  EXPECT_NEAR(points[0].east, 1000.25, 1e-6);
  EXPECT_NEAR(points[0].north, 2000.5, 1e-6);
  EXPECT_NEAR(points[0].elevation, 12.75, 1e-6);
}

// A polyline of a DXF background tapped on the map becomes a line whose command bar opens on
// it; its vertices stored as points are job points at the vertices' places.
TEST(MapPickFlows, ADxfLineBecomesAFigure) {
  DeviceFolder device;
  // The line across the middle of the drawing, a point above and below it.
  PlaceDxfBackground(device, DxfPolyline({{950, 2000, 10}, {1000, 2000, 11}, {1050, 2000, 12}}) +
                                 DxfPoint(1000, 2050, 0) + DxfPoint(1000, 1950, 0));
  const std::string drawing = ReadBack(device.Projects() / "Demo" / "bg.dxf");
  ASSERT_NE(drawing.find("POLYLINE SURVEY 950,2000,10 1000,2000,11 1050,2000,12\n"), std::string::npos) << drawing;
  const SessionResult r = RunSession(device, [](Driver& d) {
    OpenSampleJob(d);
    TapMapCentre(d);
    d.WaitFor([&] { return Shows(d, kLineDeleteNode); }, "the line command bar");
    std::wstring message;
    d.WaitFor(
        [&] {
          d.OnUi([&] {
            NDCView* view = GetLindquayApp()->GetNDCView();
            message = view ? view->GetMapMessage() : std::wstring();
          });
          return message == L"Imported line SURVEY: straight segment";
        },
        "the map message on the imported line of layer SURVEY");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

// Points 2 cm apart get one set of labels between them, and the labels of the points at the
// corners of the fitted view stay inside the map.
TEST(MapPickFlows, LabelsOfPointsOnTopOfEachOtherAreThinnedAndStayInTheMap) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [](Driver& d) {
    NewMetricJob(d, L"Thin1");
    KeyInPoints(d, L"Thin1", kTreesTwoCentimetresApart);
    d.Tap(L"Map");
    d.WaitText(L"Menu");
    gk::qt::PictureTexts texts;
    QSize size;
    auto labels = [&] {
      d.OnUi([&] {
        texts = {};
        NDCView* view = GetLindquayApp()->GetNDCView();
        QWidget* map = tw::detail::WidgetOf(GetLindquayApp()->GetMainFrame()->GetMapView());
        if (!view || !map || view->GetModelDisplayMode() != 1) return;
        size = map->size();
        tw::mapview::host::DrawLabels(texts);
      });
      std::vector<std::wstring> names;
      for (const gk::qt::PictureText& t : texts.items) names.push_back(t.text);
      return names;
    };
    d.WaitFor([&] { return HasLabel(labels(), L"3") && HasLabel(labels(), L"4"); }, "the labels of points 3 and 4");
    std::vector<std::wstring> names = labels();
    int near = 0;
    for (const std::wstring& n : names) near += n == L"1" || n == L"2";
    EXPECT_EQ(near, 1) << "one name label between points 1 and 2";
    for (const gk::qt::PictureText& t : texts.items) {
      EXPECT_GE(t.x, 0.0);
      EXPECT_LE(t.x, size.width());
      EXPECT_GE(t.y, 0.0);
      EXPECT_LE(t.y + texts.pixelHeight, size.height());
    }
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

// Pictures of the DXF picks and the thinned labels, portrait and landscape, into TW_SHOT_DIR
// (not a check: run by hand with --gtest_also_run_disabled_tests).
TEST(MapPickFlows, DISABLED_DxfAndLabelPictures) {
  const char* dir = std::getenv("TW_SHOT_DIR");
  ASSERT_TRUE(dir);
  for (const std::string screen : {"480x640", "640x480"}) {
    SessionOptions options;
    options.screen = screen;
    const auto shot = [&](Driver& d, const std::string& name) { SavePicture(d, name + "-" + screen); };
    struct Case {
      std::string name;
      DxfEntities entities;
    } cases[] = {
        {"dxf-point",
         DxfPoint(1000.25, 2000.5, 12.75) +
             DxfPolyline({{950, 1950, 0}, {1050, 1950, 0}, {1050, 2050, 0}, {950, 2050, 0}, {950, 1950, 0}})},
        {"dxf-line", DxfPolyline({{950, 2000, 10}, {1000, 2000, 11}, {1050, 2000, 12}}) + DxfPoint(1000, 2050, 0) +
                         DxfPoint(1000, 1950, 0)},
    };
    for (const Case& c : cases) {
      DeviceFolder device;
      PlaceDxfBackground(device, c.entities);
      const SessionResult r = RunSession(
          device,
          [&](Driver& d) {
            OpenSampleJob(d);
            d.Tap(L"Map");
            d.WaitText(L"Menu");
            for (int i = 0; i < 5; ++i) d.OnUi([] { QApplication::processEvents(); });
            shot(d, c.name + "-before-tap");
            ClickMapCentre(d);
            if (c.name == "dxf-point") d.WaitText(L"Store as job point");
            else d.WaitFor([&] { return Shows(d, kLineDeleteNode); }, "the line command bar");
            // The map repainted after the pick.
            for (int i = 0; i < 5; ++i) d.OnUi([] { QApplication::processEvents(); });
            shot(d, c.name);
            d.Terminate();
          },
          options);
      EXPECT_TRUE(r.flowPassed);
    }
    DeviceFolder device;
    const SessionResult r = RunSession(
        device,
        [&](Driver& d) {
          NewMetricJob(d, L"Thin2");
          KeyInPoints(d, L"Thin2", kTreesTwoCentimetresApart);
          d.Tap(L"Map");
          d.WaitText(L"Menu");
          d.WaitFor([&] { return HasLabel(MapLabels(d), L"3"); }, "the labels");
          shot(d, "labels-thinned");
          d.Terminate();
        },
        options);
    EXPECT_TRUE(r.flowPassed);
  }
}
