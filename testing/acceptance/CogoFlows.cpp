// Flows of coordinate geometry on a job's points: inverse, traverse, area and the local
// transformation.

#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>
#include <cstdio>
#include <array>
#include <string>
#include <vector>

#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"

using namespace tw::acceptance;

namespace {
// A new job with the points keyed in from the coordinate database; ends on its main menu.
void JobWithPoints(Driver& d, const std::wstring& job,
                   const std::vector<std::array<std::wstring, 4>>& points) {
  NewMetricJob(d, job);
  OpenCoordinateDatabase(d);
  d.Tap(L"Add");
  for (const auto& p : points) KeyInPoint(d, p[0], L"", p[1], p[2], p[3]);
  d.WaitText(L"Point ID");
  d.Tap(L"Cancel");
  d.WaitScreen(L"Coordinate database");
  BackToMainMenu(d, job);
}
}  // namespace

TEST(CogoFlows, Probe) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [&](Driver& d) {
    JobWithPoints(d, L"Cogo1", {{L"1", L"1000", L"1000", L"100"}, {L"2", L"1100", L"1100", L"110"}});
    d.Tap(L"Calculations");
    d.WaitScreen(L"Calculations");
    d.Tap(L"Inverse");
    d.WaitText(L"From");
    d.Fill(2902, L"1");
    d.Fill(2903, L"2");
    d.Key(Qt::Key_Return);
    std::fprintf(stderr, "%s\n", d.Describe().c_str());
    d.Terminate();
  });
  EXPECT_TRUE(r.flowPassed);
}
