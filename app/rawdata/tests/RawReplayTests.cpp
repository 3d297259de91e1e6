// A job written by the writers and read back: the state it restores and the points it
// recomputes.

#include <gtest/gtest.h>

#include <cmath>

#include "app/rawdata/TDSRaw.h"
#include "app/rawdata/tests/FakeRawHost.h"
#include "testing/TempDeviceRoot.h"
#include "tools/calc/DCalc.h"
#include "tools/calc/TsCalc.h"

using tw::rawdata::testing::FakeRawHost;
using tw::rawdata::testing::MakePnt;

namespace {

class RawReplay : public tw::testing::TempDeviceRoot {
 protected:
  void SetUp() override {
    TempDeviceRoot::SetUp();
    raw.SetFilePath(L"\\job.raw");
    double one = 1.0;
    cogoCalc_setScaleFactor(&one);
  }
  void TearDown() override {
    double one = 1.0;
    cogoCalc_setScaleFactor(&one);
    TempDeviceRoot::TearDown();
  }
  FakeRawHost host;
  CTDSRaw raw{&host};
};

TEST_F(RawReplay, ModeOneRestoresTransformationSetupTraverseAndNextName) {
  TSC_STAT st;
  svstate_init(&st);
  st.LocalTransform = TSC_LTPARAMS{1000.5, 5000.25, 1001.0, 5001.0, 0.5, 1.00002, 0.125, 0.0001234567891, -0.00002};
  const PNT a = MakePnt(L"1", 1000.0, 1000.0, 50.0, L"CP");
  const PNT b = MakePnt(L"2", 1100.0, 1000.0, 51.0, L"CP");
  const PNT c = MakePnt(L"3", 1000.0, 1050.0, 50.0, L"TRAV");
  const PNT d = MakePnt(L"4", 0, 0, 0, L"TRAV");
  host.hi = 1.6;
  raw.WriteCoordSystem(L"UTM", L"32N");
  raw.WriteVertTransform(&st, L"EGM2008");
  raw.WriteHorizTransform(&st);
  raw.WriteTransformPair(L"CP1", 3, 0.01, 0.02);
  raw.WriteTransformRefPoint(L"CP1", 10.0, 20.0, 3.0);
  raw.WriteStorePoint(&a);
  raw.WriteStorePoint(&b);
  raw.WriteOccupyBacksight(a, &b, 0.0, TSObservation{0.0, 90.0, 100.0, 1.7}, 0);
  raw.WriteTraverse(a, c, TSObservation{90.0, 90.0, 50.0, 1.7}, 1);
  raw.WriteOccupyBacksight(c, &a, 270.0, TSObservation{0.0, 90.0, 50.0, 1.7}, 0);
  raw.WriteTraverse(c, d, TSObservation{90.0, 90.0, 40.0, 1.7}, 1);
  raw.WriteSideShot(c, MakePnt(L"57", 0, 0, 0, L"TREE"), TSObservation{45.0, 90.0, 10.0, 1.7});
  // Last, so the legs above are reduced without a grid scale.
  raw.WriteMode(0, 1, 10, 0.9996, 0);

  host.state.ScaleFactor = 1.0;
  ASSERT_EQ(raw.ProcessFile(1, L"", 1), 1);
  EXPECT_EQ(raw.LastReport().skipped, 0);
  EXPECT_EQ(host.coordSystem.str(), L"UTM|32N");
  EXPECT_EQ(host.geoid.str(), L"EGM2008");
  EXPECT_EQ(host.systemLoads, 1);
  const TSC_LTPARAMS& lt = host.state.LocalTransform;
  EXPECT_DOUBLE_EQ(lt.OriginNorthing, 5000.25);
  EXPECT_DOUBLE_EQ(lt.TargetEasting, 1001.0);
  EXPECT_DOUBLE_EQ(lt.Rotation, 0.5);
  EXPECT_DOUBLE_EQ(lt.Scale, 1.00002);
  EXPECT_NEAR(lt.NorthSlope, -0.00002, 1e-10);
  EXPECT_NEAR(lt.EastSlope, 0.0001234567891, 1e-10);
  EXPECT_DOUBLE_EQ(host.state.ScaleFactor, 0.9996);
  EXPECT_EQ(host.pairUse[L"CP1"], 3);
  EXPECT_EQ(host.pairLocal[L"CP1"], (std::vector<double>{10.0, 20.0, 3.0}));
  // Mode 1 never stores points.
  EXPECT_TRUE(host.points.empty());
  // The traverse: started at 1, one leg 1-3 added when the next leg left from 3.
  EXPECT_EQ(host.traverseResets, 1);
  EXPECT_EQ(host.traverseStarts, 1);
  ASSERT_EQ(host.traverseStations.size(), 1u);
  EXPECT_EQ(host.traverseStations[0].str(), L"3");
  EXPECT_EQ(host.state.TravLegCount, 1);
  EXPECT_NEAR(host.state.TravLength, 50.0, 1e-9);
  EXPECT_EQ(CString(host.state.TravOccupied.name).str(), L"3");
  EXPECT_EQ(CString(host.state.TravForesight.name).str(), L"4");
  EXPECT_NEAR(host.state.TravSetupBsAzimuth, 270.0, 1e-9);
  EXPECT_NEAR(host.state.TravSetupHI, 1.6, 1e-9);
  // Point 3 lies 50 east of 1 (backsight north, circle 90); from 3, backsight west, 4 lies
  // 40 north.
  EXPECT_NEAR(host.state.TravForesight.N, 1040.0, 1e-6);
  EXPECT_NEAR(host.state.TravForesight.E, 1050.0, 1e-6);

  raw.RestoreNextPointId();
  EXPECT_EQ(host.nextId.str(), L"57");
}

// The job opened again goes on from the setup the file ends with: the last oriented one, with
// its backsight (a point, or none by azimuth), circle reading, backsight reading and the last
// instrument height; a file that ends on an occupied point without its backsight hands none.
TEST_F(RawReplay, TheSetupTheFileEndsWithIsHandedBack) {
  const PNT a = MakePnt(L"1", 1000.0, 1000.0, 50.0, L"CP");
  const PNT b = MakePnt(L"2", 1100.0, 1000.0, 51.0, L"CP");
  const PNT c = MakePnt(L"3", 1000.0, 1050.0, 50.0, L"CP");
  raw.WriteStorePoint(&a);
  raw.WriteStorePoint(&b);
  raw.WriteStorePoint(&c);
  host.hi = 1.6;
  raw.WriteLineOfSight(1.6, 1.7, 1);
  raw.WriteOccupyBacksight(a, &b, 0.0, TSObservation{12.5, 89.5, 100.0, 1.7}, 0);
  raw.WriteSideShot(a, MakePnt(L"10", 0, 0, 0, L""), TSObservation{45.0, 90.0, 10.0, 1.7});
  ASSERT_EQ(raw.ProcessFile(CTDSRaw::kReplay, CString(), 1), 1);
  ASSERT_TRUE(raw.RestoreSetup());
  ASSERT_EQ(host.restored.size(), 1u);
  const tw::rawdata::RawSetup& s = host.restored.back();
  EXPECT_EQ(s.occupied, L"1");
  EXPECT_EQ(s.backsight, L"2");
  EXPECT_NEAR(s.backsightAzimuth, 0.0, 1e-9);
  EXPECT_NEAR(s.backsightObs.HorizAngle, 12.5, 1e-9);
  EXPECT_NEAR(s.backsightObs.Zenith, 89.5, 1e-9);
  EXPECT_NEAR(s.backsightObs.SlopeDist, 100.0, 1e-9);
  EXPECT_NEAR(s.instrumentHeight, 1.6, 1e-9);

  // A second station by azimuth, its height changed on the way.
  host.hi = 1.45;
  raw.WriteLineOfSight(1.45, 1.7, 1);
  raw.WriteOccupyBacksight(c, nullptr, 135.25, TSObservation{0.0, 90.0, kNullValue, 1.7}, 0);
  ASSERT_EQ(raw.ProcessFile(CTDSRaw::kReplay, CString(), 1), 1);
  ASSERT_TRUE(raw.RestoreSetup());
  EXPECT_EQ(host.restored.back().occupied, L"3");
  EXPECT_EQ(host.restored.back().backsight, L"");
  EXPECT_NEAR(host.restored.back().backsightAzimuth, 135.25, 1e-9);
  EXPECT_NEAR(host.restored.back().instrumentHeight, 1.45, 1e-9);

  // A survey that cannot take it is told in the trace; a file ending on an occupied point
  // without its backsight has no setup to hand.
  host.restoreTaken = false;
  EXPECT_FALSE(raw.RestoreSetup());
  host.restoreTaken = true;
  Write("job.raw", Read("job.raw") + "OC,OP2,N 1100.0000,E 1000.0000,EL51.0000,--\n");
  const std::size_t handed = host.restored.size();
  ASSERT_EQ(raw.ProcessFile(CTDSRaw::kReplay, CString(), 1), 1);
  EXPECT_FALSE(raw.RestoreSetup());
  EXPECT_EQ(host.restored.size(), handed);
}

// Another field program's angle set: its direct and reverse readings (BD, BR, FD, FR, each to
// an "FP" point) are counted and named as not read; its reverse backsight BR is not taken for
// this program's backsight reading (which names the backsight "BP").
TEST_F(RawReplay, AngleSetReadingsOfAnotherProgramAreCountedNotRead) {
  Write("job.raw",
        "SP,PN104,N 50000.0000,E 21085.8600,EL0.0000,--\n"
        "SP,PN103,N 50000.0000,E 20000.0000,EL500.0000,--\n"
        "OC,OP104,N 50000.00000,E 21085.86000,EL0.000,--\n"
        "LS,HI5.330,HR5.690\n"
        "BK,OP104,BP103,BS,BC0.0000\n"
        "BR,OP104,BP103,AR0.0000,ZE90.5410,SD1085.996\n"
        "BD,OP104,FP103,AR0.0000,ZE90.5408,SD1085.995,--\n"
        "FD,OP104,FP105,AR189.1420,ZE89.2229,SD619.476,--\n"
        "FR,OP104,FP105,AR9.1418,ZE270.3719,SD619.474,--\n"
        "BR,OP104,FP103,AR179.5958,ZE269.0541,SD1085.995,--\n");
  host.angleUnit = 10;
  ASSERT_EQ(raw.ProcessFile(CTDSRaw::kReplay, CString(), 1), 1);
  const CTDSRaw::ProcessReport& r = raw.LastReport();
  EXPECT_EQ(r.skipped, 0);
  const std::map<CString, int> notRead{{L"BD", 1}, {L"BR", 1}, {L"FD", 1}, {L"FR", 1}};
  EXPECT_EQ(r.notRead, notRead);
  EXPECT_EQ(r.replayed.at(L"BR"), 1);  // this program's own
  for (const auto& [code, n] : notRead) EXPECT_FALSE(CTDSRaw::RecordMeaning(code).IsEmpty()) << code.str();
  ASSERT_TRUE(raw.RestoreSetup());
  // The setup's backsight reading is the program's own (face 1), not the set's face 2.
  const tw::rawdata::RawSetup& s = host.restored.back();
  EXPECT_NEAR(s.backsightObs.Zenith, 90 + 54 / 60.0 + 10 / 3600.0, 1e-9);
  EXPECT_NEAR(s.backsightObs.SlopeDist, 1085.996, 1e-9);
}

TEST_F(RawReplay, NextNameIsRaisedToTheRangeMinimumUnlessNamesAreFree) {
  raw.WriteStorePoint(&static_cast<const PNT&>(MakePnt(L"12", 1, 1, 1)));
  ASSERT_EQ(raw.ProcessFile(1, L"", 1), 1);
  host.rangeMin = 1000;
  raw.RestoreNextPointId();
  EXPECT_EQ(host.nextId.str(), L"1000");
  host.alphaNumeric = 1;
  raw.RestoreNextPointId();
  EXPECT_EQ(host.nextId.str(), L"12");
}

TEST_F(RawReplay, ModeThreeRecomputesWithAdjustedPointsWinningAndDeletesRemoving) {
  const PNT a = MakePnt(L"1", 1000.0, 1000.0, 50.0, L"CP");
  const PNT b = MakePnt(L"2", 1100.0, 1000.0, 51.0, L"CP");
  host.hi = 1.5;
  raw.WriteStorePoint(&a);
  raw.WriteStorePoint(&b);
  raw.WriteOccupyBacksight(a, &b, 0.0, TSObservation{0.0, 90.0, 100.0, 1.5}, 0);
  raw.WriteSideShot(a, MakePnt(L"10", 0, 0, 0, L"FENCE, WOOD"), TSObservation{90.0, 80.0, 20.0, 1.5});
  raw.WriteSideShot(a, MakePnt(L"11", 0, 0, 0, L"X"), TSObservation{180.0, 90.0, 30.0, 1.5});
  raw.WriteDeletePoint(L"11");
  raw.WriteBearingObservation(&a, &static_cast<const PNT&>(MakePnt(L"12", 0, 0, 0, L"OB")),
                              TSObservation{45.0, 90.0, 10.0, 0.0});
  // Adjusted after the shot: the recompute puts 10 where the adjustment put it.
  const PNT adjusted = MakePnt(L"10", 1000.01, 1019.7, 53.5, L"FENCE, WOOD");
  raw.WriteAdjustedPoint(&adjusted);

  ASSERT_EQ(raw.ProcessFile(3, L"", 1), 1);
  EXPECT_EQ(raw.LastReport().skipped, 0);
  ASSERT_TRUE(host.points.count(L"10"));
  EXPECT_DOUBLE_EQ(host.points[L"10"].N, 1000.01);
  EXPECT_DOUBLE_EQ(host.points[L"10"].E, 1019.7);
  EXPECT_EQ(CString(host.points[L"10"].code).str(), L"FENCE, WOOD");
  EXPECT_FALSE(host.points.count(L"11"));
  ASSERT_TRUE(host.points.count(L"12"));
  EXPECT_NEAR(host.points[L"12"].N, 1000.0 + 10.0 * std::sqrt(0.5), 1e-4);
  EXPECT_NEAR(host.points[L"12"].E, 1000.0 + 10.0 * std::sqrt(0.5), 1e-4);

  // The map layer gets one sight line per shot, from the setup, and stores nothing.
  host.points.clear();
  ASSERT_EQ(raw.ProcessFile(4, L"", 1), 1);
  ASSERT_EQ(host.sightLines.size(), 2u);
  EXPECT_EQ(CString(host.sightLines[0].first.name).str(), L"1");
  EXPECT_EQ(CString(host.sightLines[1].second.name).str(), L"11");
  EXPECT_TRUE(host.points.empty());
  // Drawn again, the layer is emptied first and holds each line once.
  ASSERT_EQ(raw.ProcessFile(4, L"", 1), 1);
  EXPECT_EQ(host.sightLines.size(), 2u);
  EXPECT_EQ(host.sightLineClears, 2);
}

TEST_F(RawReplay, ModeThreeReducesShotsToTheWrittenPrecision) {
  const PNT a = MakePnt(L"1", 1000.0, 1000.0, 50.0);
  const PNT b = MakePnt(L"2", 1000.0, 1100.0, 51.0);
  host.hi = 1.523;
  raw.WriteStorePoint(&a);
  raw.WriteStorePoint(&b);
  raw.WriteOccupyBacksight(a, &b, 90.0, TSObservation{10.0, 90.0, 100.0, 1.5}, 0);
  const TSObservation shot{133.123456, 87.654321, 123.45678, 1.8};
  raw.WriteSideShot(a, MakePnt(L"20", 0, 0, 0), shot);
  ASSERT_EQ(raw.ProcessFile(3, L"", 1), 1);
  PNT expected;
  calc_pt(&shot, 270.0, 10.0, &a, 1.523, &expected);
  // Angles are kept to a tenth of a second, distances to 0.1 mm.
  EXPECT_NEAR(host.points[L"20"].N, expected.N, 0.0002);
  EXPECT_NEAR(host.points[L"20"].E, expected.E, 0.0002);
  EXPECT_NEAR(host.points[L"20"].Z, expected.Z, 0.0002);
}

TEST_F(RawReplay, GnssPointsAreConvertedAgainFromTheirGeodeticPosition) {
  host.converter = [](double lat, double lon, double h, double& n, double& e, double& z) {
    n = lat * 1000.0, e = lon * 1000.0, z = h - 10.0;
    return true;
  };
  GnssRoverRaw r;
  r.pnt = MakePnt(L"G1", 1.0, 2.0, 3.0, L"GPS");
  r.latitude = 47.123456789, r.longitude = 8.987654321, r.height = 456.789;
  r.solutionCode = 4;
  raw.WriteGnssRover(r);
  ASSERT_EQ(raw.ProcessFile(3, L"", 1), 1);
  ASSERT_TRUE(host.points.count(L"G1"));
  EXPECT_NEAR(host.points[L"G1"].N, 47123.456789, 1e-6);
  EXPECT_NEAR(host.points[L"G1"].E, 8987.654321, 1e-6);
  EXPECT_NEAR(host.points[L"G1"].Z, 446.789, 1e-9);
}

TEST_F(RawReplay, DamagedLinesAreSkippedAndCountedAndNothingStoredIsLost) {
  host.points[L"99"] = MakePnt(L"99", 1, 2, 3);
  Write("job.raw", std::string("SP,PN1,N 10.0,E 20.0,EL5.0,--A\n") + "SP,PN2,N 1O.0,E 20.0,EL5.0,--broken number\n" +
                       "XX,PN3\n" + std::string(10000, 'A') + "\n" + std::string("SP,\0\x01\x02PN4", 9) + "\n" +
                       "SP,PN5,N nan,E 1,EL1\n" + "DP,PN77\n" + "garbage\r\n" + "SP,PN6,N 1.0,E 2.0,EL3.0,--\r\n");
  ASSERT_EQ(raw.ProcessFile(3, L"", 1), 1);
  const CTDSRaw::ProcessReport& r = raw.LastReport();
  EXPECT_EQ(r.skipped, 6);
  EXPECT_TRUE(host.points.count(L"1"));
  EXPECT_TRUE(host.points.count(L"6"));
  EXPECT_TRUE(host.points.count(L"99"));
  EXPECT_EQ(host.points.size(), 3u);
}

TEST_F(RawReplay, MissingFileAnswersZero) {
  raw.SetFilePath(L"\\nothing.raw");
  EXPECT_EQ(raw.ProcessFile(1, L"", 1), 0);
}

}  // namespace
