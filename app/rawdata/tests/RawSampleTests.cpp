// A traverse written by another field program, read in place: its setups, side shots and
// stored points are replayed, its notes are not, and its angle sets' readings are counted and
// named as not read.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "app/rawdata/TDSRaw.h"
#include "app/rawdata/tests/FakeRawHost.h"
#include "platform/system/DevicePath.h"
#include "tools/calc/DCalc.h"

using tw::rawdata::testing::FakeRawHost;

namespace {

class RawSample : public ::testing::Test {
 protected:
  void SetUp() override {
    tw::SetDeviceRoot(std::string(TW_SHARED_DATA_DIR) + "/rawfile");
    raw.SetFilePath(L"\\tops_Trav_19leg.rw5");
    host.angleUnit = 10;  // degrees, minutes and seconds
    double one = 1.0;
    cogoCalc_setScaleFactor(&one);
  }
  void TearDown() override { tw::SetDeviceRoot(""); }
  FakeRawHost host;
  CTDSRaw raw{&host};
};

// Packed D.MMSS to degrees, written out here apart from the reader's own parsing.
double Dms(int d, int m, int s) { return d + m / 60.0 + s / 3600.0; }

TEST_F(RawSample, ReplaysSetupsShotsAndPointsAndSkipsTheRest) {
  for (int mode : {1, 3}) {
    SCOPED_TRACE(mode);
    host.points.clear();
    ASSERT_EQ(raw.ProcessFile(mode, L"", 1), 1);
    const CTDSRaw::ProcessReport& r = raw.LastReport();
    auto replayed = [&](const wchar_t* code) {
      auto it = r.replayed.find(CString(code));
      return it == r.replayed.end() ? 0 : it->second;
    };
    EXPECT_EQ(replayed(L"OC"), 81);
    EXPECT_EQ(replayed(L"SP"), 3);
    EXPECT_EQ(replayed(L"BK"), 81);
    // Two setups on 1087 sight 1093, a point the file derives only from set readings, with an
    // empty azimuth: their two shots are named but cannot be reduced, so mode 3 skips them.
    EXPECT_EQ(r.unoriented, 2);
    EXPECT_EQ(replayed(L"SS"), mode == 1 ? 77 : 75);
    // The angle sets' readings BD, BR, FD and FR are records of that program's own; its BR is no
    // backsight reading of this one.
    const std::map<CString, int> notRead{{L"BD", 119}, {L"BR", 76}, {L"FD", 76}, {L"FR", 76}};
    EXPECT_EQ(r.notRead, notRead);
    EXPECT_EQ(replayed(L"BR"), 0);
    EXPECT_EQ(r.skipped, mode == 1 ? 0 : 2);
    EXPECT_EQ(r.notes, 579);
    EXPECT_EQ(raw.LastPointName().str(), L"1097");
  }
  // Mode 3 stored the side shots; a note shaped like "SP104,..." moved nothing.
  EXPECT_EQ(host.points.size(), 3u + 75u);
  EXPECT_NEAR(host.points[L"104"].Z, 0.0, 1e-9);
}

TEST_F(RawSample, CheckShotsToTheBacksightLandOnIt) {
  ASSERT_EQ(raw.ProcessFile(3, L"", 1), 1);
  // Each check shot is a shot from 104 back to 103 (azimuth 270 degrees), with the heights
  // HI 5.330 and HR 5.690 and the elevation of 104 its setup carried.
  struct Shot {
    const wchar_t* name;
    double occZ;
    int zd, zm, zs;
    double sd;
  };
  const Shot shots[] = {{L"1000", 0.0, 90, 54, 4, 1085.996},
                        {L"1001", 517.439, 90, 54, 15, 1085.994},
                        {L"1002", 517.439, 90, 54, 10, 1085.995}};
  const double kPi = 3.14159265358979323846;
  for (const Shot& s : shots) {
    SCOPED_TRACE(CString(s.name).str().size());
    ASSERT_TRUE(host.points.count(s.name));
    const PNT& p = host.points[s.name];
    EXPECT_NEAR(std::hypot(p.N - 50000.0, p.E - 20000.0), 0.0, 0.01);
    const double zenith = Dms(s.zd, s.zm, s.zs) * kPi / 180.0;
    EXPECT_NEAR(p.Z, s.occZ + 5.330 + s.sd * std::cos(zenith) - 5.690, 1e-6);
  }
}

}  // namespace
