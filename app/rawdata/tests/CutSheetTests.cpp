// The cut sheet of the staked points, read by Python's csv module and GDAL's CSV driver.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "app/rawdata/CutSheet.h"
#include "app/rawdata/TDSRaw.h"
#include "app/rawdata/tests/FakeRawHost.h"
#include "testing/Require.h"
#include "testing/TempDeviceRoot.h"
#include "testing/PeerTool.h"

using namespace tw::rawdata;
using tw::rawdata::testing::FakeRawHost;
using tw::rawdata::testing::MakePnt;

namespace {

using tw::testing::RunTool;

// Each test gets a fresh device root holding an empty raw file. Stakes are recorded through the
// raw file writer, and the cut sheet is then produced from that raw file.
class CutSheet : public tw::testing::TempDeviceRoot {
 protected:
  void SetUp() override {
    TempDeviceRoot::SetUp();
    Write("job/job.raw", "");
    raw.SetFilePath(L"\\job\\job.raw");
  }
  // A stake of a design point with its detail records, stored or only recorded.
  void Stake(const wchar_t* design, const wchar_t* code, const PNT* stored, int kind) {
    // The offset details go in before the stake record. A null stored point leaves the Point and
    // Code cells of the row empty, since those come from the stored point and not from the design
    // point.
    TSC_STAT st;
    svstate_init(&st);
    st.Stake.DesignPoint = MakePnt(design, 1000.0, 2000.0, 50.0, code);
    st.Stake.StakedPoint = MakePnt(L"s", 1000.012, 1999.995, 50.03);
    st.Stake.StakedElevation = 50.03, st.Stake.DesignElevation = 50.0;
    st.Stake.Station = 125.5, st.Stake.Side = 2, st.Stake.Offset = 7.5, st.Stake.OffsetDiff = 0.01;
    raw.WriteOffsetDetails(&st, kind);
    const PNT occ = MakePnt(L"1", 0, 0, 0);
    raw.WriteStake(&occ, stored, TSObservation{1, 90, 10, 1.5});
  }
  // Declared before the raw file object, which keeps a pointer to it, so the host is built first
  // and destroyed last.
  FakeRawHost host;
  CTDSRaw raw{&host};
};

TEST_F(CutSheet, RowsForEveryStakeWithFormulaGuardAndQuoting) {
  const PNT stored = MakePnt(L"S100", 1000.012, 1999.995, 50.03, L"=HYPERLINK(\"x\")");
  Stake(L"D1", L"EDGE, LEFT", &stored, 2011);
  Stake(L"-D2", L"+1", nullptr, 2013);
  ASSERT_EQ(raw.ProcessFile(6, L"\\job\\cut.csv", 1), 1);
  const std::string csv = Read("job/cut.csv");
  // Differences are design minus staked: 1000.0000 - 1000.0120 gives dN -0.0120. Text starting
  // with = or - gets a leading apostrophe, while negative numbers stay bare. Only the stake
  // written with 2013 fills Station, Offset and Side.
  EXPECT_EQ(
      csv,
      "Point,Code,Design point,Design N,Design E,Design Z,Staked N,Staked E,Staked Z,dN,dE,dZ,Station,Offset,"
      "Side\r\n"
      "S100,\"'=HYPERLINK(\"\"x\"\")\",D1,1000.0000,2000.0000,50.0000,1000.0120,1999.9950,50.0300,-0.0120,"
      "0.0050,-0.0300,,,\r\n"
      ",,'-D2,1000.0000,2000.0000,50.0000,1000.0120,1999.9950,50.0300,-0.0120,0.0050,-0.0300,125.500,7.500,2\r\n");
  // Python's csv module reads the same cells.
  Write("read.py",
        "import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline='')))\nprint(len(rows), rows[1][1], rows[2][2], "
        "rows[2][12])\n");
  EXPECT_EQ(RunTool("/usr/bin/python3 " + Host("read.py") + " " + Host("job/cut.csv")),
            "3 '=HYPERLINK(\"x\") '-D2 125.500\n");
  TW_REQUIRE_TOOL("ogrinfo", "gdal-bin");
  const std::string info = RunTool("ogrinfo -ro -al -q " + Host("job/cut.csv"));
  EXPECT_NE(info.find("Design point (String) = D1"), std::string::npos) << info;
  EXPECT_NE(info.find("Station (String) = 125.500"), std::string::npos) << info;
  EXPECT_NE(info.find("OGRFeature(cut):2"), std::string::npos) << info;
}

TEST_F(CutSheet, NothingIsWrittenOutsideTheJobFolderOrWithoutStakes) {
  EXPECT_EQ(raw.ProcessFile(6, L"\\job\\cut.csv", 1), 0);  // no stake yet
  EXPECT_FALSE(Exists("job/cut.csv"));
  Stake(L"D1", L"", nullptr, 2011);
  for (const wchar_t* path : {L"\\cut.csv", L"\\job\\..\\cut.csv", L"\\job\\sub/../../cut.csv", L"\\jobx\\cut.csv",
                              L"\\job\\", L"relative.csv"}) {
    EXPECT_EQ(raw.ProcessFile(6, path, 1), 0) << CString(path).str().size();
  }
  // The plain root path and both paths with .. would all end up here.
  EXPECT_FALSE(Exists("cut.csv"));
  // The output path is a good one again, so this refusal comes from the raw file that does not
  // exist.
  raw.SetFilePath(L"\\job\\missing.raw");
  EXPECT_EQ(raw.ProcessFile(6, L"\\job\\cut.csv", 1), 0);
}

}  // namespace
