// Flows of coordinate geometry on a job's points: inverse, traverse, area and the local
// transformation.

#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>
#include <cmath>
#include <cstdio>
#include <array>
#include <string>
#include <vector>

#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"

using namespace tw::acceptance;

// Inverse from the calculations menu between two keyed-in points: the bar shows the horizontal
// distance and direction the test computes.
TEST(CogoFlows, InverseBetweenTwoPointsShowsTheirDistanceAndDirection) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [&](Driver& d) {
    NewMetricJob(d, L"Cogo1");
    KeyInPoints(d, L"Cogo1", {{L"1", L"", L"1000", L"1000", L"100"}, {L"2", L"", L"1100", L"1100", L"110"}});
    d.Tap(L"Calculations");
    d.WaitScreen(L"Calculations");
    d.Tap(L"Inverse");
    d.WaitText(L"From");
    d.Fill(2902, L"1");
    d.Fill(2903, L"2");
    d.Key(Qt::Key_Return);
    // 141.421 = 100 * sqrt(2); north-east.
    d.WaitText(L"1-2  HD 141.421m  Dir 45°00'00\"");
    d.Tap(L"Close");
    d.WaitScreen(L"Cogo1");
    ExitProgram(d);
  });
  EXPECT_TRUE(r.flowPassed);
  EXPECT_EQ(r.exitCode, 0);
}

// A new metric job with point 1 at N 1000, E 1000, elevation 100, and the traverse bar opened
// from the calculations menu.
static void OpenTraverseOnPoint1(Driver& d, const std::wstring& job) {
  NewMetricJob(d, job);
  KeyInPoints(d, job, {{L"1", L"", L"1000", L"1000", L"100"}});
  d.Tap(L"Calculations");
  d.WaitScreen(L"Calculations");
  d.Tap(L"Traverse / intersection");
  d.WaitText(L"Azimuth");
}

// A traverse leg from a keyed-in point by azimuth and distance, stored: the new point stands
// where the test's own computation puts it, in the store dialog and in the points table.
TEST(CogoFlows, ATraverseLegStoresThePointItReaches) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [&](Driver& d) {
    OpenTraverseOnPoint1(d, L"Cogo3");
    d.Fill(2753, L"1");
    d.Fill(2751, L"30");
    d.Fill(2752, L"100");
    d.Key(Qt::Key_Return);
    // Enter after the last field lands on no key that throws the leg away: a second Enter
    // leaves the bar open.
    for (const Control& c : d.Controls()) EXPECT_FALSE(c.focused && c.id == 2691) << "Close has the focus";
    d.Key(Qt::Key_Return);
    d.WaitText(L"Azimuth");
    EXPECT_EQ(d.TextOf(2752), L"100.000m");
    d.Tap(L"Store");
    d.WaitScreen(L"Store point");
    // 100 m at 30 degrees: north 100 cos 30, east 100 sin 30.
    EXPECT_EQ(d.TextOf(kNorth), L"1086.603m");
    EXPECT_EQ(d.TextOf(kEast), L"1050.000m");
    EXPECT_EQ(d.TextOf(kPointName), L"2");
    d.Tap(L"Store");
    d.WaitGone(L"Store point");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  const std::vector<TablePoint> points = ReadPointsTable(device.Projects() / "Cogo3" / "Cogo3.dbf");
  ASSERT_EQ(points.size(), 2u);
  EXPECT_NEAR(points[1].north, 1000 + 100 * std::cos(30 * 3.14159265358979323846 / 180), 1e-3);
  EXPECT_NEAR(points[1].east, 1050, 1e-3);
}

// A distance that names a point the job does not have: the input error says why, its help
// icon opens the recall help page, and the surveyor gets back to the traverse with the leg kept.
TEST(CogoFlows, TheRecallErrorsHelpIconOpensTheRecallPage) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [&](Driver& d) {
    OpenTraverseOnPoint1(d, L"Cogo9");
    d.Fill(2753, L"1");
    d.Fill(2751, L"30");
    d.Fill(2752, L"999..1");
    d.Key(Qt::Key_Return);
    d.WaitScreen(L"Input error");
    d.WaitText(L"two point names joined by two dots");
    d.TapHelpIcon();
    d.WaitScreen(L"Help");
    d.WaitText(L"the field then takes the distance or the direction from the first point to the second");
    d.Tap(L"OK");
    d.WaitScreen(L"Input error");
    d.Tap(L"OK");
    d.WaitGone(L"Input error");
    d.WaitText(L"Azimuth");
    EXPECT_EQ(d.TextOf(2753), L"1");
    d.Terminate();
  });
  EXPECT_TRUE(r.flowPassed);
}

// The job's points exported as ASCII coordinates and as DXF from Job → Import / export, each
// read back by an independent reader (Python's csv module, ezdxf).
TEST(ExportFlows, CoordinatesAndDxfReadBackByIndependentReaders) {
  DeviceFolder device;
  const auto exportMenu = [](Driver& d, const std::wstring& entry) {
    d.Tap(L"Job");
    d.WaitScreen(L"Varnel Layout");
    d.Tap(L"Import / export");
    d.WaitScreen(L"Import / export");
    d.Tap(entry);
    d.WaitGone(L"Import / export");
  };
  const SessionResult r = RunSession(device, [&](Driver& d) {
    NewMetricJob(d, L"Site9");
    KeyInPoints(d, L"Site9",
                {{L"1", L"", L"1000.1234", L"2000.5678", L"100.25"}, {L"2", L"", L"1100", L"1100", L"110"}});
    exportMenu(d, L"Export coordinates");
    d.Fill(2822, L"points.csv");
    d.Tap(L"Save");
    d.WaitText(L"Points exported: 2");
    d.Tap(L"OK");
    BackToMainMenu(d, L"Site9");
    exportMenu(d, L"Export DXF");
    d.WaitScreen(L"Exporting DXF");
    d.Tap(L"OK");
    d.WaitGone(L"Exporting DXF");
    d.WaitScreen(L"Import / export");
    BackToMainMenu(d, L"Site9");
    ExitProgram(d);
  });
  ASSERT_TRUE(r.flowPassed);
  int status = 0;
  const std::string csv = RunCommand(
      "/usr/bin/python3 -c \"import csv,sys; [print('|'.join(row)) for row in csv.reader(open(sys.argv[1]))]\" '" +
          (device.Projects() / "Site9" / "points.csv").string() + "'",
      &status);
  EXPECT_EQ(status, 0) << csv;
  EXPECT_EQ(csv,
            "Name|Northing|Easting|Elevation|Code\n1|1000.1234|2000.5678|100.2500|\n2|1100.0000|1100.0000|110.0000|\n");
  const std::string dxf = RunCommand(
      "/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
      "[print(e.dxftype(), e.dxf.layer, '%.4f %.4f %.4f' % tuple(e.dxf.location)) for e in d.modelspace() "
      "if e.dxftype()=='POINT']\" '" +
          (device.Projects() / "Site9" / "Site9.dxf").string() + "'",
      &status);
  EXPECT_EQ(status, 0) << dxf;
  // DXF points stand at (east, north, elevation).
  EXPECT_EQ(dxf, "POINT DEFAULT 2000.5678 1000.1234 100.2500\nPOINT DEFAULT 1100.0000 1100.0000 110.0000\n");
}

// The area of four keyed-in corners from the calculations menu: the boundary typed point by point
// on the area bar, the area dialog showing the area in square metres and hectares and the
// perimeter the test computes (a 100 m by 50 m rectangle).
TEST(CogoFlows, AreaOfFourCornersTypedOnTheAreaBar) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [&](Driver& d) {
    NewMetricJob(d, L"Cogo2");
    KeyInPoints(d, L"Cogo2",
                {{L"1", L"", L"1000", L"1000", L"100"},
                 {L"2", L"", L"1000", L"1100", L"100"},
                 {L"3", L"", L"1050", L"1100", L"100"},
                 {L"4", L"", L"1050", L"1000", L"100"}});
    d.Tap(L"Calculations");
    d.WaitScreen(L"Calculations");
    d.Tap(L"Area");
    d.WaitScreen(L"Area");
    d.Tap(L"Boundary");
    d.WaitGone(L"Area");
    for (const wchar_t* p : {L"1", L"2", L"3", L"4"}) {
      d.Fill(2654, p);
      d.Key(Qt::Key_Return);
    }
    d.TapId(2691);  // the bar's close key: the results
    d.WaitScreen(L"Area");
    EXPECT_EQ(d.TextOf(2766), L"5000.000m²");
    EXPECT_EQ(d.TextOf(2767), L"0.500ha");
    EXPECT_EQ(d.TextOf(2768), L"300.000m");
    d.Tap(L"Close");
    d.WaitGone(L"Area");
    d.Terminate();
  });
  EXPECT_TRUE(r.flowPassed);
  EXPECT_EQ(r.exitCode, 0);
}
