// The records the writers append, byte for byte, and the rules every writer keeps.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <thread>

#include "app/rawdata/TDSRaw.h"
#include "app/rawdata/tests/FakeRawHost.h"
#include "testing/TempDeviceRoot.h"

using tw::rawdata::testing::FakeRawHost;
using tw::rawdata::testing::MakePnt;

namespace {

// Each test drives a `CTDSRaw` bound to a fake host, lets it append records to job.raw under a
// temporary device root, then compares the text read back. The host supplies what the writers
// don't get as arguments, such as instrument height, angle unit, job name and switches, so a test
// changes a host field between calls to steer the next record. One writer object lives through a
// test, and what it remembers, such as the last heights, shapes later records. `host` is declared
// before `raw`, which holds its address, so it is built first and destroyed last.
class RawWriter : public tw::testing::TempDeviceRoot {
 protected:
  // The base class goes first because it sets up the temporary root that the job path is used
  // under.
  void SetUp() override {
    TempDeviceRoot::SetUp();
    raw.SetFilePath(L"\\job.raw");
  }
  // Reads the same file that SetUp names with a leading backslash; here the name is relative to
  // the temporary root.
  std::string File() { return Read("job.raw"); }
  FakeRawHost host;
  CTDSRaw raw{&host};
};

// Angles go in as decimal degrees, and the writers turn them into the job's unit, so 123.5 comes
// out as 123.30000 in degrees, minutes and seconds.
TSObservation Obs(double ha, double za, double sd, double hr) { return TSObservation{ha, za, sd, hr}; }

// All calls append to one file that is compared as a whole, so their order counts: whether an LS
// line appears depends on the heights written before it. Adding or moving a call can change the
// lines of later ones.
TEST_F(RawWriter, RecordsWithFixedFormatsAreWrittenExactly) {
  const PNT occ = MakePnt(L"1", 5000.0, 1000.0, 100.0, L"CP");
  const PNT bs = MakePnt(L"2", 5100.0, 1000.0, 101.25, L"CP");
  // More decimals than the record keeps, to show rounding to four places: 5012.34567 becomes
  // 5012.3457 and 998.76543 becomes 998.7654. The comma in the code survives because the code
  // stands after the closing "--".
  const PNT fs = MakePnt(L"17", 5012.34567, 998.76543, 99.5, L"TREE, OAK");
  TSC_STAT st;
  svstate_init(&st);
  // The structure takes easting before northing, while the VA and HA records put N first. The last
  // two values are the east and north slopes; VA writes them the other way round, as
  // SO-0.0000009877 and then SA0.0000123457.
  st.LocalTransform = TSC_LTPARAMS{1000.5,       5000.25, 1001.0,           5001.0,           0.123456789,
                                   1.0000123456, 0.0125,  0.00001234567891, -0.00000098765432};
  host.hi = 1.55;
  EXPECT_EQ(raw.WriteNote(L"hello, world"), 1);
  EXPECT_EQ(raw.WriteJobHeader(1), 1);
  // Three calls with different codes, because the record doesn't use the program's own numbers:
  // the angle units 10, 11 and 12 come out as AU0, AU2 and AU1.
  EXPECT_EQ(raw.WriteMode(1, 4, 10, 0.99996, 1), 1);
  EXPECT_EQ(raw.WriteMode(3, 2, 11, 1.0, 0), 1);
  EXPECT_EQ(raw.WriteMode(2, 1, 12, 1.0, 0), 1);
  // The comma in the zone group name is dropped ("UTM North"), since a comma inside a field would
  // split it in two. Notes and trailing codes keep theirs.
  EXPECT_EQ(raw.WriteCoordSystem(L"UTM, North", L"Zone 32"), 1);
  EXPECT_EQ(raw.WriteVertTransform(&st, L"EGM96"), 1);
  EXPECT_EQ(raw.WriteHorizTransform(&st), 1);
  EXPECT_EQ(raw.WriteTransformPair(L"CP1", 3, 0.0123, -0.004), 1);
  EXPECT_EQ(raw.WriteTransformRefPoint(L"CP1", 100.0, 200.0, 30.0), 1);
  EXPECT_EQ(raw.WriteStorePoint(&fs), 1);
  EXPECT_EQ(raw.WriteAdjustedPoint(&fs), 1);
  EXPECT_EQ(raw.WriteDeletePoint(L"17"), 1);
  // A backsight given as a point yields OC, BK and BR. The next call, with no point and a last
  // argument of 1, yields the BK line alone, with the backsight named BP0 and the azimuth 45.5
  // written as 45.30000.
  EXPECT_EQ(raw.WriteOccupyBacksight(occ, &bs, 0.0, Obs(0.0, 90.0, 100.0, 1.5), 0), 1);
  EXPECT_EQ(raw.WriteOccupyBacksight(occ, nullptr, 45.5, Obs(10.25, 90.0, 0.0, 1.5), 1), 1);
  // The first record here that needs the heights, so an LS line with HI1.550 and HR1.800 goes in
  // front of it.
  EXPECT_EQ(raw.WriteSideShot(occ, fs, Obs(123.5, 91.25, 12.3456, 1.8)), 1);
  // With 1 as the last argument, the traverse repeats the LS line although the side shot has just
  // written the same heights.
  EXPECT_EQ(raw.WriteTraverse(occ, fs, Obs(200.0, 89.5, 150.0, 1.8), 1), 1);
  EXPECT_EQ(raw.WriteRemoteElevation(occ, Obs(0, 80.0, 20.0, 0), 123.4567), 1);
  EXPECT_EQ(raw.WriteResection(L"2", Obs(10.0, 90.0, 50.0, 1.5)), 1);
  // A slope distance of zero ends the RS record after the circle reading, with neither ZE nor SD.
  EXPECT_EQ(raw.WriteResection(L"3", Obs(20.0, 90.0, 0.0, 1.5)), 1);
  EXPECT_EQ(raw.WriteRoundBacksight(occ, &bs, Obs(0.0, 90.0, 100.0, 1.5)), 1);
  // Unlike in RS, a null distance keeps its field, as an empty SD; the missing backsight is again
  // BP0 and has no code.
  EXPECT_EQ(raw.WriteRoundBacksight(occ, nullptr, Obs(0.0, 90.0, kNullValue, 1.5)), 1);
  EXPECT_EQ(raw.WriteRoundForesight(occ, fs, Obs(180.0, 270.0, 12.0, 1.5)), 1);
  EXPECT_EQ(raw.WriteBearingObservation(&occ, &fs, Obs(45.0, 90.0, 12.5, 0)), 1);
  // No LS line comes before this one. The rounds above carry their 1.5 in an HR field of their own
  // and leave the remembered 1.8 as it was.
  EXPECT_EQ(raw.WriteStake(&occ, &fs, Obs(1.0, 90.0, 3.0, 1.8)), 1);
  // Without a design point the FP field stays empty, not 0 as a missing backsight does.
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

// Unit 10 is degrees, minutes and seconds packed as D.MMSS with a fifth decimal for tenths of a
// second, 11 is radians and 12 is gon. 359.99998 degrees is 359° 59' 59.93", so it is written
// 359.59599 and must not roll over to 60 seconds or 360 degrees. In gon, 90 degrees is 100.00000.
TEST_F(RawWriter, AnglesAreWrittenInTheJobsAngleUnit) {
  struct Case {
    int unit;
    double degrees;
    const wchar_t* text;
  };
  const Case cases[] = {
      {10, 0.0, L"0.00000"},
      {10, 359.99998, L"359.59599"},
      {10, 123.5, L"123.30000"},
      {10, 90.0 + 1.0 / 7200, L"90.00005"},
      {11, 180.0, L"3.141593"},
      {11, 0.0, L"0.000000"},
      {11, 57.29577951308232, L"1.000000"},
      {12, 90.0, L"100.00000"},
      {12, 359.99999, L"399.99999"},
      {12, 0.0009, L"0.00100"},
  };
  for (const Case& c : cases) {
    // The unit is changed on the host under the same writer, so `FormatAngle` has to follow the
    // host's current value.
    host.angleUnit = c.unit;
    EXPECT_EQ(raw.FormatAngle(c.degrees).str(), c.text) << c.unit << " " << c.degrees;
  }
  EXPECT_EQ(raw.FormatAngle(std::numeric_limits<double>::quiet_NaN()).str(), L"");
}

// The five LS lines come from the first shot, the reflector change to 1.9, the instrument change
// to 1.6, the forced call and the shot after `ForgetHeights`.
TEST_F(RawWriter, HeightsAreWrittenWhenTheyChangeAndAfterAJobOpens) {
  const PNT occ = MakePnt(L"1", 0, 0, 0);
  const PNT p = MakePnt(L"2", 0, 0, 0);
  host.hi = 1.5;
  raw.WriteSideShot(occ, p, TSObservation{0, 90, 1, 1.8});
  raw.WriteSideShot(occ, p, TSObservation{0, 90, 1, 1.80005});  // within 0.0001: no LS
  raw.WriteSideShot(occ, p, TSObservation{0, 90, 1, 1.9});
  host.hi = 1.6;
  raw.WriteStake(&occ, &p, TSObservation{0, 90, 1, 1.9});
  raw.WriteLineOfSight(1.6, 1.9, 0);  // unchanged, not forced: nothing
  raw.WriteLineOfSight(1.6, 1.9, 1);  // forced
  // Stands for a job being opened: the heights are unchanged, yet the next shot must state them
  // again.
  raw.ForgetHeights();
  raw.WriteSideShot(occ, p, TSObservation{0, 90, 1, 1.9});
  std::string f = File();
  int count = 0;
  // The step past each match keeps `find` from returning the same position forever.
  for (std::size_t pos = 0; (pos = f.find("LS,", pos)) != std::string::npos; ++pos) ++count;
  EXPECT_EQ(count, 5);
  EXPECT_NE(f.find("LS,HI1.600,HR1.900\nSK,"), std::string::npos);
}

// The stamp is a JB line directly before the stored point; the note gets none. The job name loses
// its comma, as other fields do.
TEST_F(RawWriter, TimeStampPrecedesObservationsWhenSwitchedOn) {
  host.timeStamp = 1;
  host.jobName = L"Site, North";
  const PNT p = MakePnt(L"5", 1, 2, 3);
  raw.WriteStorePoint(&p);
  raw.WriteNote(L"no stamp for notes");
  EXPECT_EQ(File(),
            "JB,NMSite North,DT03-07-2026,TM09:05:02\nSP,PN5,N 1.0000,E 2.0000,EL3.0000,--\n--no stamp for notes\n");
}

// A NaN or an infinity leaves the tag with nothing behind it, so the fields after it keep their
// places. The record still counts as written, and the host gets a trace message.
TEST_F(RawWriter, ValuesThatAreNotNumbersBecomeEmptyFieldsAndTraceIt) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const PNT p = MakePnt(L"5", nan, std::numeric_limits<double>::infinity(), 3);
  EXPECT_EQ(raw.WriteStorePoint(&p), 1);
  EXPECT_EQ(File(), "SP,PN5,N ,E ,EL3.0000,--\n");
  EXPECT_FALSE(host.traces.empty());
}

// SD holds design minus staked: 100.00 - 100.01 gives ND-0.010, 200.00 - 199.98 gives ED0.020 and
// 10.00 - 10.05 gives LD-0.050.
TEST_F(RawWriter, StakeDetailsFollowTheStakeKind) {
  TSC_STAT st;
  svstate_init(&st);
  st.Stake.DesignPoint = MakePnt(L"D1", 100.0, 200.0, 10.0, L"=SUM(A1)");
  st.Stake.StakedPoint = MakePnt(L"S1", 100.01, 199.98, 10.05);
  st.Stake.StakedElevation = 10.05;
  st.Stake.DesignElevation = 10.0;
  st.Stake.Station = 1234.5;
  st.Stake.Side = 1;
  st.Stake.Offset = 5.0;
  st.Stake.OffsetDiff = 0.02;
  // Different values in neighbouring fields, so that two swapped fields would show in the text.
  st.Stake.DistToHinge = 1, st.Stake.HeightAboveHinge = 2, st.Stake.DistToCentreline = 3;
  st.Stake.HeightAboveCentre = 4, st.Stake.FillFlag = 1, st.Stake.DesignSlopeRatio = 2;
  st.Stake.MeasuredSlopeRatio = 2.1;
  st.OffsetObs = TSObservation{10, 90, 5, 0};
  st.OffsetHorizAngle = 90, st.OffsetZenith = 95, st.OffsetHorizDist = 1.5, st.OffsetLeftRight = -0.5;
  st.OffsetVertDist = 0.25;
  st.PlanePoint1 = MakePnt(L"P1", 0, 0, 0), st.PlanePoint2 = MakePnt(L"P2", 0, 0, 0);
  for (int kind : {2006, 2007, 2008, 2009, 2011, 2012, 2013, 2014}) EXPECT_EQ(raw.WriteOffsetDetails(&st, kind), 1);
  // The same kind again with no offset: it now writes an SL record without OL, where the offset of
  // 5 gave an SR record ending in OL5.000.
  st.Stake.Offset = 0.0;
  raw.WriteOffsetDetails(&st, 2014);
  EXPECT_EQ(File(),
            "OF,AR10.00000,ZE90.00000,SD5.0000\n"
            "OF,OL90.00000,--Right Angle Offset\n"
            "OF,AR10.00000,ZE90.00000,SD5.0000\n"
            "OF,ZE95.00000,--Vert Angle Offset\n"
            "OF,AR10.00000,ZE90.00000,SD5.0000\n"
            "OF,HD1.5000,--Horizontal Distance Offset\n"
            "OF,LR-0.5000,--Left / Right Offset\n"
            "OF,VD0.2500,--Elevation Offset\n"
            "--VS,PAP1,PBP2\n"
            "CF,EL10.0500,GD10.0000\n"
            "DE,PND1,N 100.000,E 200.000,EL10.000,--=SUM(A1)\n"
            "SD,ND-0.010,ED0.020,LD-0.050\n"
            "CF,ST1234.500,OD1,OL5.000,EL10.0500,GD10.0000\n"
            "OE,ST1234.500,OE0.020\n"
            "DE,PND1,N 100.000,E 200.000,EL10.000,--=SUM(A1)\n"
            "SD,ND-0.010,ED0.020,LD-0.050\n"
            "SR,ST1234.500,OD1,EL10.050,GD10.000,AS2.000,HH1.000,VH2.000,HC3.000,VC4.000,CF1,DS2.000000,OB2.100000,"
            "OL5.000\n"
            "DE,PND1,N 100.000,E 200.000,EL10.000,--=SUM(A1)\n"
            "SD,ND-0.010,ED0.020,LD-0.050\n"
            "SL,ST1234.500,OD1,EL10.050,GD10.000,AS2.000,HH1.000,VH2.000,HC3.000,VC4.000,CF1,DS2.000000,OB2.100000\n");
}

// The first point brings the tolerance note, the antenna note and the AH line, which the second
// leaves out because nothing in them changed. RH is the two horizontal sigmas combined: the root
// of 0.003² + 0.004² is 0.0050.
TEST_F(RawWriter, GnssRecordsCarryTheGeodeticPosition) {
  host.timeStamp = 1;
  GnssRoverRaw r;
  r.pnt = MakePnt(L"G1", 5000.0, 1000.0, 400.0, L"GPS PT");
  r.antennaL1Height = 2.0123, r.measuredHeight = 1.95, r.measureMethod = 2;
  // The code is cut to its first 20 characters, so "_extra" doesn't reach the note.
  r.antennaCode = L"TRM57971.00     NONE_extra", r.antennaModel = L"Zephyr 2";
  // Packed as HHMMSS without a leading zero: 93015 is written as 09:30:15.
  r.timeHhmmss = 93015;
  r.latitude = -33.8567844123, r.longitude = 151.2152967456, r.height = 45.1234;
  r.sigmaN = 0.003, r.sigmaE = 0.004, r.sigmaH = 0.01;
  r.satellites = 14, r.hdop = 0.84, r.vdop = 1.26, r.solutionCode = 4;
  r.baselineX = 1.5, r.covXX = 1e-6;
  r.toleranceNote = L"GPS Tolerance: Sol=Fixed,Elev=10,PDOP=6.0,SVs=5,RefID=0,HRMS=0.050,VRMS=0.100,Obs=1,Time=1";
  r.obs = TSObservation{90.0, 90.0, 2.5, 0.0};
  EXPECT_EQ(raw.WriteGnssRover(r), 1);
  // Second point, same antenna and tolerance: neither note again; no offset and EP+Record on.
  host.epRecord = 1;
  // With no usable offset observation the GO record is left out; the first point's 2.5 distance
  // produced one.
  r.obs = TSObservation{0, std::numeric_limits<double>::quiet_NaN(), 0.0, 0};
  // A staked point is stored as GK in place of GS. The BL and CV records in this group come from
  // the `epRecord` switch set above.
  r.stake = 1;
  EXPECT_EQ(raw.WriteGnssRover(r), 1);
  EXPECT_EQ(File(),
            "--GPS Tolerance: Sol=Fixed,Elev=10,PDOP=6.0,SVs=5,RefID=0,HRMS=0.050,VRMS=0.100,Obs=1,Time=1\n"
            "--Antenna Type: [TRM57971.00     NONE],Zephyr 2\n"
            "AH,DC2,MA1.9500,ME2,RA2.0123\n"
            "JB,NMJOB1,DT03-07-2026,TM09:05:02\n"
            "EP,TM09:30:15,LA-33.8567844123,LN151.2152967456,HT45.1234,RH0.0050,RV0.0100,DH0.8,DV1.3,GM4,CL1\n"
            "GS,PNG1,N 5000.0000,E 1000.0000,EL400.0000,--GPS PT\n"
            "GO,PNG1,AZ90.00000,ZE90.00000,SD2.5000,HI2.012,HR0.000,--GPS PT\n"
            "--GNSS Status: SVs=14,HDOP=0.8,VDOP=1.3,Solution=4,Epochs=1\n"
            "JB,NMJOB1,DT03-07-2026,TM09:05:02\n"
            "EP,TM09:30:15,LA-33.8567844123,LN151.2152967456,HT45.1234,RH0.0050,RV0.0100,DH0.8,DV1.3,GM4,CL1\n"
            "BL,DC2,PNG1,DX1.5000,DY0.0000,DZ0.0000,--,GM4,CL1,HP0.0050,VP0.0100\n"
            "CV,DC2,SV14,SC1.0,XX1.000000e-06,XY0.000000e+00,XZ0.000000e+00,YY0.000000e+00,YZ0.000000e+00,"
            "ZZ0.000000e+00\n"
            "GK,PNG1,N 5000.0000,E 1000.0000,EL400.0000,--GPS PT\n"
            "--GNSS Status: SVs=14,HDOP=0.8,VDOP=1.3,Solution=4,Epochs=1\n");
}

TEST_F(RawWriter, PpmNoteOnlyWhenTheValuesChange) {
  host.ppm = 12.5, host.prismConst = -0.0344;
  raw.WritePpmNoteIfChanged();
  raw.WritePpmNoteIfChanged();
  host.ppm = 13.0;
  raw.WritePpmNoteIfChanged();
  EXPECT_EQ(File(), "--PPM=12.5,PrismConst=-0.0344\n--PPM=13.0,PrismConst=-0.0344\n");
}

// The setup is written twice with the same heights, and both groups must open with their own LS
// line, so that each one can be read without what came before.
TEST_F(RawWriter, StationSetupWritesForcedHeightsAndTheWholeSetup) {
  host.hasSetup = true;
  host.setupOcc = MakePnt(L"1", 10, 20, 30, L"CP");
  host.setupBs = MakePnt(L"2", 110, 20, 31, L"CP");
  host.setupAz = 0.0;
  host.setupObs = TSObservation{0, 90, 100, 1.7};
  host.hi = 1.55;
  EXPECT_EQ(raw.WriteStationSetup(), 1);
  EXPECT_EQ(raw.WriteStationSetup(), 1);
  const std::string group =
      "LS,HI1.550,HR1.700\nOC,OP1,N 10.0000,E 20.0000,EL30.0000,--CP\nBK,OP1,BP2,BS0.00000,BC0.00000\n"
      "BR,OP1,BP2,AR0.00000,ZE90.00000,SD100.0000\n";
  EXPECT_EQ(File(), group + group);
}

// The file ends in the middle of a record with no line break. The writer must add one first, or DP
// would be glued to the damaged line and lost with it.
TEST_F(RawWriter, AGroupAfterACutOffLastLineStartsOnALineOfItsOwn) {
  Write("job.raw", "SP,PN1,N 1.0,E 2.0,EL3");
  raw.WriteDeletePoint(L"1");
  EXPECT_EQ(File(), "SP,PN1,N 1.0,E 2.0,EL3\nDP,PN1\n");
}

// The folder doesn't exist, so the file can't be opened: the writer answers 0 and leaves a trace.
TEST_F(RawWriter, AFileThatCannotBeWrittenIsReported) {
  raw.SetFilePath(L"\\no\\such\\folder\\job.raw");
  EXPECT_EQ(raw.WriteNote(L"x"), 0);
  EXPECT_FALSE(host.traces.empty());
}

// Both threads append through one writer. Lines of a group must stay next to each other, so a line
// of the other thread between LS and SS, or between EP, GS and the status note, fails the test.
TEST_F(RawWriter, TwoThreadsNeverInterleaveInsideAGroup) {
  constexpr int kGroups = 10000;
  std::thread gnss([&] {
    GnssRoverRaw r;
    r.pnt = MakePnt(L"G", 1, 2, 3);
    r.latitude = 1, r.longitude = 2;
    for (int i = 0; i < kGroups; ++i) raw.WriteGnssRover(r);
  });
  const PNT occ = MakePnt(L"1", 0, 0, 0);
  const PNT p = MakePnt(L"2", 0, 0, 0);
  for (int i = 0; i < kGroups; ++i) {
    // The heights differ by 0.1, far above the 0.0001 tolerance, so each shot is a group of two
    // lines that could be torn apart.
    host.hi = (i % 2) ? 1.5 : 1.6;  // every shot brings its heights
    raw.WriteSideShot(occ, p, TSObservation{0, 90, 1, 1.8});
  }
  // The file is read only after the other thread has finished; the counts at the end would
  // otherwise fall short.
  gnss.join();
  std::istringstream in(File());
  std::string line, prev;
  int shots = 0, epochs = 0;
  while (std::getline(in, line)) {
    // `rfind` with position 0 tests only the start of the line, so 0 means the line begins with
    // that tag.
    if (line.rfind("SS,", 0) == 0) {
      EXPECT_EQ(prev.rfind("LS,", 0), 0u);
      ++shots;
    }
    if (line.rfind("GS,", 0) == 0) EXPECT_EQ(prev.rfind("EP,", 0), 0u);
    if (line.rfind("--GNSS Status", 0) == 0) EXPECT_EQ(prev.rfind("GS,", 0), 0u);
    if (line.rfind("EP,", 0) == 0) ++epochs;
    prev = line;
  }
  // Neighbouring lines alone wouldn't reveal a group that was lost whole; the counts do.
  EXPECT_EQ(shots, kGroups);
  EXPECT_EQ(epochs, kGroups);
}

}  // namespace
