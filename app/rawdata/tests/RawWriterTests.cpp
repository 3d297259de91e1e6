// The records the writers append, byte for byte, and the rules every writer keeps.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "app/rawdata/TDSRaw.h"
#include "app/rawdata/tests/FakeRawHost.h"
#include "testing/TempDeviceRoot.h"

using tw::rawdata::testing::FakeRawHost;
using tw::rawdata::testing::MakePnt;

namespace {

class RawWriter : public tw::testing::TempDeviceRoot {
 protected:
  void SetUp() override {
    TempDeviceRoot::SetUp();
    raw.SetFilePath(L"\\job.raw");
  }
  std::string File() { return Read("job.raw"); }
  FakeRawHost host;
  CTDSRaw raw{&host};
};

TSObservation Obs(double ha, double za, double sd, double hr) { return TSObservation{ha, za, sd, hr}; }

TEST_F(RawWriter, RecordsWithFixedFormatsAreWrittenExactly) {
  const PNT occ = MakePnt(L"1", 5000.0, 1000.0, 100.0, L"CP");
  const PNT bs = MakePnt(L"2", 5100.0, 1000.0, 101.25, L"CP");
  const PNT fs = MakePnt(L"17", 5012.34567, 998.76543, 99.5, L"TREE, OAK");
  TSC_STAT st;
  svstate_init(&st);
  st.LocalTransform = TSC_LTPARAMS{1000.5,       5000.25, 1001.0,           5001.0,           0.123456789,
                                   1.0000123456, 0.0125,  0.00001234567891, -0.00000098765432};
  host.hi = 1.55;
  EXPECT_EQ(raw.WriteNote(L"hello, world"), 1);
  EXPECT_EQ(raw.WriteJobHeader(1), 1);
  EXPECT_EQ(raw.WriteMode(1, 4, 10, 0.99996, 1), 1);
  EXPECT_EQ(raw.WriteMode(3, 2, 11, 1.0, 0), 1);
  EXPECT_EQ(raw.WriteMode(2, 1, 12, 1.0, 0), 1);
  EXPECT_EQ(raw.WriteCoordSystem(L"UTM, North", L"Zone 32"), 1);
  EXPECT_EQ(raw.WriteVertTransform(&st, L"EGM96"), 1);
  EXPECT_EQ(raw.WriteHorizTransform(&st), 1);
  EXPECT_EQ(raw.WriteTransformPair(L"CP1", 3, 0.0123, -0.004), 1);
  EXPECT_EQ(raw.WriteTransformRefPoint(L"CP1", 100.0, 200.0, 30.0), 1);
  EXPECT_EQ(raw.WriteStorePoint(&fs), 1);
  EXPECT_EQ(raw.WriteAdjustedPoint(&fs), 1);
  EXPECT_EQ(raw.WriteDeletePoint(L"17"), 1);
  EXPECT_EQ(raw.WriteOccupyBacksight(occ, &bs, 0.0, Obs(0.0, 90.0, 100.0, 1.5), 0), 1);
  EXPECT_EQ(raw.WriteOccupyBacksight(occ, nullptr, 45.5, Obs(10.25, 90.0, 0.0, 1.5), 1), 1);
  EXPECT_EQ(raw.WriteSideShot(occ, fs, Obs(123.5, 91.25, 12.3456, 1.8)), 1);
  EXPECT_EQ(raw.WriteTraverse(occ, fs, Obs(200.0, 89.5, 150.0, 1.8), 1), 1);
  EXPECT_EQ(raw.WriteRemoteElevation(occ, Obs(0, 80.0, 20.0, 0), 123.4567), 1);
  EXPECT_EQ(raw.WriteResection(L"2", Obs(10.0, 90.0, 50.0, 1.5)), 1);
  EXPECT_EQ(raw.WriteResection(L"3", Obs(20.0, 90.0, 0.0, 1.5)), 1);
  EXPECT_EQ(raw.WriteRoundBacksight(occ, &bs, Obs(0.0, 90.0, 100.0, 1.5)), 1);
  EXPECT_EQ(raw.WriteRoundBacksight(occ, nullptr, Obs(0.0, 90.0, kNullValue, 1.5)), 1);
  EXPECT_EQ(raw.WriteRoundForesight(occ, fs, Obs(180.0, 270.0, 12.0, 1.5)), 1);
  EXPECT_EQ(raw.WriteBearingObservation(&occ, &fs, Obs(45.0, 90.0, 12.5, 0)), 1);
  EXPECT_EQ(raw.WriteStake(&occ, &fs, Obs(1.0, 90.0, 3.0, 1.8)), 1);
  EXPECT_EQ(raw.WriteStake(&occ, nullptr, Obs(1.0, 90.0, 3.0, 1.8)), 1);
  EXPECT_EQ(File(),
            "--hello, world\n"
            "--Varnel Layout 2.1.3.4\n"
            "JB,NMJOB1,DT03-07-2026,TM09:05:02\n"
            "MO,AD1,UN2,SF0.999960,EC1,EO0.0,AU0\n"
            "MO,AD0,UN0,SF1.000000,EC0,EO0.0,AU2\n"
            "MO,AD2,UN1,SF1.000000,EC0,EO0.0,AU1\n"
            "CS,CO3,ZGUTM North,ZNZone 32,DN\n"
            "VA,PV3,N 5000.2500,E 1000.5000,LZ0.0125,SO-0.0000009877,SA0.0000123457,GNEGM96\n"
            "HA,N 5000.2500,E 1000.5000,TH5001.0000,TE1001.0000,RT0.123456789,SC1.0000123456\n"
            "CT,PNCP1,DM3,RH0.012,RV-0.004\n"
            "RP,PNCP1,N 100.0000,E 200.0000,EL30.0000,--\n"
            "SP,PN17,N 5012.3457,E 998.7654,EL99.5000,--TREE, OAK\n"
            "AP,PN17,N 5012.3457,E 998.7654,EL99.5000,--TREE, OAK\n"
            "DP,PN17\n"
            "OC,OP1,N 5000.0000,E 1000.0000,EL100.0000,--CP\n"
            "BK,OP1,BP2,BS0.00000,BC0.00000\n"
            "BR,OP1,BP2,AR0.00000,ZE90.00000,SD100.0000\n"
            "BK,OP1,BP0,BS45.30000,BC10.15000\n"
            "LS,HI1.550,HR1.800\n"
            "SS,OP1,FP17,AR123.30000,ZE91.15000,SD12.3456,--TREE, OAK\n"
            "LS,HI1.550,HR1.800\n"
            "TR,OP1,FP17,AR200.00000,ZE89.30000,SD150.0000,--TREE, OAK\n"
            "RE,OP1,FE123.457,ZE80.00000,SD20.0000,--Remote elev\n"
            "RS,PN2,CR10.00000,ZE90.00000,SD50.0000\n"
            "RS,PN3,CR20.00000\n"
            "RB,OP1,BP2,AR0.00000,ZE90.00000,SD100.0000,HR1.500,--CP\n"
            "RB,OP1,BP0,AR0.00000,ZE90.00000,SD,HR1.500,--\n"
            "RF,OP1,FP17,AR180.00000,ZE270.00000,SD12.0000,HR1.500,--TREE, OAK\n"
            "OB,OP1,FP17,AZ45.00000,ZE90.00000,SD12.5000,--TREE, OAK\n"
            "SK,OP1,FP17,AR1.00000,ZE90.00000,SD3.0000,--TREE, OAK\n"
            "SK,OP1,FP,AR1.00000,ZE90.00000,SD3.0000,--\n");
}

}  // namespace
