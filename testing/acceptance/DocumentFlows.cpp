// Flows of what a job keeps beside its points: the store-point records of points keyed in, the
// job's LandXML export, its roads across a restart and the messages of the surface engine.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/framework/Wnd.h"
#include "platform/system/TextCodec.h"
#include "platform/grid/GridCtrl.h"
#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"

using namespace tw::acceptance;

namespace {

// The lines of a text that start with the prefix.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

std::string Schema(const char* name) { return std::string(TW_SHARED_DATA_DIR) + "/landxml/schema/" + name; }

// xmllint's verdict on the file against the LandXML 1.0 schema it declares, and against the 1.2
// schema with the same content declared as 1.2: "" when valid under both.
std::string SchemaErrors(const std::filesystem::path& file) {
  std::string errors;
  int status = 0;
  std::string out =
      RunCommand("xmllint --noout --schema '" + Schema("LandXML-1.0.xsd") + "' '" + file.string() + "' 2>&1", &status);
  if (status != 0) errors += out;
  out = RunCommand("sed 's/LandXML-1\\.0/LandXML-1.2/g' '" + file.string() + "' | xmllint --noout --schema '" +
                       Schema("LandXML-1.2.xsd") + "' - 2>&1",
                   &status);
  if (status != 0) errors += out;
  return errors;
}

}  // namespace

// Points keyed in through Data → Points → Add are logged in the raw file, one SP record each,
// with the coordinates and the code as stored.
TEST(DocumentFlows, PointsKeyedInAreLoggedAsStorePointRecords) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [](Driver& d) {
    OpenSampleJob(d);
    OpenCoordinateDatabase(d);
    d.Tap(L"Add");
    KeyInPoint(d, L"501", L"", L"1000.5", L"2000.25", L"100.125");
    KeyInPoint(d, L"502", L"", L"1010", L"2010", L"101");
    d.WaitText(L"Point ID");
    d.Tap(L"Cancel");
    d.WaitScreen(L"Coordinate database");
    BackToMainMenu(d, L"Demo");
    ExitProgram(d);
  });
  ASSERT_TRUE(r.flowPassed);
  EXPECT_EQ(r.exitCode, 0);
  const std::string raw = device.Read(device.Projects() / "Demo" / "Demo.raw");
  EXPECT_EQ(LinesStartingWith(raw, "SP,"), (std::vector<std::string>{"SP,PN501,N 1000.5000,E 2000.2500,EL100.1250,--",
                                                                     "SP,PN502,N 1010.0000,E 2010.0000,EL101.0000,--"}))
      << raw;
}

// Job → Import / export → Export LandXML writes the job to the file the user names: the points
// keyed in are there, and the file is valid against the LandXML 1.2 schema.
TEST(DocumentFlows, TheJobIsExportedAsASchemaValidLandXmlFile) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [](Driver& d) {
    OpenSampleJob(d);
    OpenCoordinateDatabase(d);
    d.Tap(L"Add");
    KeyInPoint(d, L"601", L"", L"1000", L"2000", L"100");
    KeyInPoint(d, L"602", L"", L"1020", L"2015", L"101.5");
    d.WaitText(L"Point ID");
    d.Tap(L"Cancel");
    d.WaitScreen(L"Coordinate database");
    BackToMainMenu(d, L"Demo");
    d.Tap(L"Job");
    d.WaitText(L"Import / export");
    d.Tap(L"Import / export");
    d.WaitText(L"Export LandXML");
    d.Tap(L"Export LandXML");
    d.WaitScreen(L"Export LandXML");
    d.Fill(2822, L"Handover");
    d.Tap(L"Save");
    d.WaitText(L"Handover.xml was saved");
    d.Tap(L"OK");
    d.WaitText(L"Export LandXML");
    BackToMainMenu(d, L"Demo");
    ExitProgram(d);
  });
  ASSERT_TRUE(r.flowPassed);
  EXPECT_EQ(r.exitCode, 0);
  const std::filesystem::path file = device.Projects() / "Demo" / "Handover.xml";
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(SchemaErrors(file), "");
  // An independent XML reader finds the points with their coordinates (north east elevation).
  int status = 0;
  const std::string points = RunCommand(
      "/usr/bin/python3 -c \"import sys; from lxml import etree; t = etree.parse(sys.argv[1]); "
      "[print(p.get('name'), ' '.join(p.text.split())) for p in t.iter('{*}CgPoint')]\" '" +
          file.string() + "'",
      &status);
  EXPECT_EQ(status, 0) << points;
  EXPECT_NE(points.find("601 1000.000"), std::string::npos) << points;
  EXPECT_NE(points.find("602 1020.000"), std::string::npos) << points;
}

namespace {

constexpr int kRoadGrid = 1150;
// The road editors' grids and keys.
constexpr int kEditorGrid = 1150, kAddElement = 1718, kDeleteElement = 1721, kProfileMenu = 2796;
constexpr int kDeletePvi = 1188, kRoadLength = 747;

// The road settings' profile editor.
void OpenProfileEditor(Driver& d) {
  d.TapId(kProfileMenu);
  d.ChoosePopup(L"Edit vertical profile");
  d.WaitScreen(L"Profile: ProfA");
}

}  // namespace

// A road made in a new job is written to the job's own LandXML file as it is edited, and the
// job shows it again after a restart: its start, its line and curve and its profile. The road
// editors open again over the same road after they were closed; deleting an element or a PVI
// asks first, No keeps it and Yes deletes it.
TEST(DocumentFlows, ARoadMadeInANewJobSurvivesARestart) {
  const std::vector<std::wstring> elements{L"Line|100.0000|200.000m", L"Curve|40.0000|240.000m"};
  const std::vector<std::wstring> pvis{L"PVI|100.000m|50.000m|||", L"PVI|170.000m|52.000m|2.8571||",
                                       L"PVI|240.000m|51.000m|-1.4286||"};
  DeviceFolder device;
  const SessionResult first = RunSession(device, [&](Driver& d) {
    NewMetricJob(d, L"Site1");
    OpenRoadList(d);
    NewRoad(d, L"RoadA", L"100", L"1000", L"2000");
    // The horizontal alignment: a line, then a curve.
    OpenAlignmentEditor(d, L"RoadA");
    EXPECT_TRUE(d.GridRows(kEditorGrid).empty());
    AddAlignmentLine(d, L"RoadA", L"45", L"100");
    TapGridCell(d, kEditorGrid, 0, 0);
    AddAlignmentCurve(d, L"RoadA", L"50", L"40");
    EXPECT_EQ(d.GridRows(kEditorGrid), elements);
    // A third element, to be deleted: No keeps it, Yes deletes it.
    TapGridCell(d, kEditorGrid, 1, 0);
    AddAlignmentLine(d, L"RoadA", L"", L"10");
    ASSERT_EQ(d.GridRows(kEditorGrid).size(), 3u);
    AnswerNoThenYes(
        d,
        [&] {
          TapGridCell(d, kEditorGrid, 2, 0);
          d.TapId(kDeleteElement);
        },
        L"Delete element 3 of the alignment?", L"Alignment: RoadA",
        [&] { EXPECT_EQ(d.GridRows(kEditorGrid).size(), 3u); });
    EXPECT_EQ(d.GridRows(kEditorGrid), elements);
    d.Tap(L"OK");
    d.WaitScreen(L"Road: RoadA");
    // The vertical profile, with a fourth PVI to be deleted the same way.
    NewProfile(d, L"ProfA", {{L"100", L"50"}, {L"170", L"52"}, {L"240", L"51"}, {L"300", L"49"}});
    AnswerNoThenYes(
        d,
        [&] {
          TapGridCell(d, kEditorGrid, 3, 0);
          d.TapId(kDeletePvi);
        },
        L"Delete the element at station 300.000m", L"Profile: ProfA",
        [&] { EXPECT_EQ(d.GridRows(kEditorGrid).size(), 4u); });
    EXPECT_EQ(d.GridRows(kEditorGrid), pvis);
    d.Tap(L"OK");
    d.WaitScreen(L"Road: RoadA");
    // Both editors open again over the same road.
    OpenAlignmentEditor(d, L"RoadA");
    EXPECT_EQ(d.GridRows(kEditorGrid), elements);
    d.Tap(L"OK");
    d.WaitScreen(L"Road: RoadA");
    OpenProfileEditor(d);
    EXPECT_EQ(d.GridRows(kEditorGrid), pvis);
    d.Tap(L"OK");
    d.WaitScreen(L"Road: RoadA");
    EXPECT_EQ(d.TextOf(kRoadLength), L"140.000m");
    d.Tap(L"OK");
    d.WaitScreen(L"Roads");
    d.Tap(L"Close");
    d.WaitGone(L"Roads");
    // From the map back to the main menu, and the program's exit.
    d.Tap(L"Menu");
    d.WaitScreen(L"Site1");
    ExitProgram(d);
  });
  ASSERT_TRUE(first.flowPassed);
  EXPECT_EQ(first.exitCode, 0);
  // The job's LandXML file, as the schema and an independent reader see it.
  const std::filesystem::path file = device.Projects() / "Site1" / "Site1.xml";
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(SchemaErrors(file), "");
  int status = 0;
  const std::string road = RunCommand(
      "/usr/bin/python3 -c \"import sys; from lxml import etree; t = etree.parse(sys.argv[1]); "
      "a = next(t.iter('{*}Alignment')); print(a.get('name'), a.get('staStart').strip()); "
      "[print(etree.QName(e).localname) for e in a.find('{*}CoordGeom')]; "
      "[print(etree.QName(p).localname, p.get('name'), len(p.findall('{*}PVI'))) for p in a.iter('{*}ProfAlign')]\" '" +
          file.string() + "'",
      &status);
  EXPECT_EQ(status, 0) << road;
  EXPECT_EQ(road, "RoadA 100.00000000\nLine\nCurve\nProfAlign ProfA 3\n");

  const SessionResult second = RunSession(device, [&](Driver& d) {
    OpenJob(d, L"Site1");
    OpenRoadList(d);
    // The job's group of roads, then the road.
    EXPECT_EQ(d.GridRows(kRoadGrid), (std::vector<std::wstring>{L"Site1", L"RoadA"}));
    d.TapGridRow(kRoadGrid, 1);
    d.Tap(L"Settings");
    d.WaitScreen(L"Road: RoadA");
    EXPECT_EQ(d.TextOf(kStartStation), L"100.000m");
    EXPECT_EQ(d.TextOf(kStartNorth), L"1000.000m");
    EXPECT_EQ(d.TextOf(kStartEast), L"2000.000m");
    EXPECT_EQ(d.TextOf(kRoadLength), L"140.000m");
    OpenAlignmentEditor(d, L"RoadA");
    EXPECT_EQ(d.GridRows(kEditorGrid), elements);
    d.Tap(L"Cancel");
    d.WaitScreen(L"Road: RoadA");
    OpenProfileEditor(d);
    EXPECT_EQ(d.GridRows(kEditorGrid), pvis);
    d.Tap(L"Cancel");
    d.WaitScreen(L"Road: RoadA");
    d.Terminate();
  });
  EXPECT_TRUE(second.flowPassed);
  EXPECT_EQ(second.exitCode, 0);
}

// Pictures of the surfaces screen reached from a new road's settings, portrait and landscape,
// into TW_SHOT_DIR (not a check: run by hand with --gtest_also_run_disabled_tests).
TEST(DocumentFlows, DISABLED_SurfacesPictures) {
  ASSERT_TRUE(std::getenv("TW_SHOT_DIR"));
  for (const std::string screen : {"480x640", "640x480"}) {
    DeviceFolder device;
    SessionOptions options;
    options.screen = screen;
    const SessionResult r = RunSession(
        device,
        [&](Driver& d) {
          NewMetricJob(d, L"Surf1");
          OpenRoadList(d);
          NewRoad(d, L"RoadA", L"100", L"1000", L"2000");
          d.Tap(L"Surfaces");
          d.ChoosePopup(L"Surface manager");
          d.WaitScreen(L"Surfaces");
          SavePicture(d, "surfaces-" + screen);
          d.Terminate();
        },
        options);
    EXPECT_TRUE(r.flowPassed);
  }
}
