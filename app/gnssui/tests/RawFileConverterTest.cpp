// The raw file's recompute through the application's coordinate converter: the coordinate
// system and geoid of the file's own records are put in force, and a stored GNSS point is
// converted again from its geodetic position; checked against PROJ's tools.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/gnssui/GPSPosition.h"
#include "app/gnssui/GeoSelectDlg.h"
#include "app/gnssui/RawFileConverter.h"
#include "app/rawdata/TDSRaw.h"
#include "app/rawdata/tests/FakeRawHost.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/system/TextCodec.h"
#include "testing/PeerTool.h"
#include "tools/calc/DCalc.h"

using tw::rawdata::testing::FakeRawHost;
using tw::rawdata::testing::MakePnt;
using tw::testing::PeerNumbers;
using tw::testing::RunPeerTool;

namespace {

std::string Fmt(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10f", v);
  return buf;
}

// The job's points as the fake keeps them; the coordinate system goes to the installed
// converter as in the program.
class ConvertingHost : public FakeRawHost {
 public:
  void SetCoordSystem(const CString& group, const CString& zone) override { RawHost::SetCoordSystem(group, zone); }
  void SetGeoidName(const CString& name) override { RawHost::SetGeoidName(name); }
  void LoadJobSystem() override { RawHost::LoadJobSystem(); }
  bool GeodeticToGrid(double lat, double lon, double h, double& n, double& e, double& z) override {
    return RawHost::GeodeticToGrid(lat, lon, h, n, e, z);
  }
};

class RawFileConverterTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    mapping_ = Host("Programs/mapping");
    std::filesystem::create_directories(mapping_);
    std::filesystem::create_symlink("/usr/share/proj/egm96_15.gtx", mapping_ + "/egm96_15.gtx");
    ASSERT_EQ(TheConverter().SetMappingDirectory(L"GNSS"), 1);
    SetJobCoordSystem(L"");
    SetJobGeoidName(L"");
    double one = 1.0;
    cogoCalc_setScaleFactor(&one);
    host.SetConverter(&adapter);
    raw.SetFilePath(L"\\job.raw");
  }
  void TearDown() override {
    SetJobCoordSystem(L"");
    SetJobGeoidName(L"");
    ShellTest::TearDown();
  }
  std::string mapping_;
  CRawFileConverter adapter;
  ConvertingHost host;
  CTDSRaw raw{&host};
};

TEST_F(RawFileConverterTest, RecomputedGnssPointsLandOnTheGridOfTheFilesCoordinateSystem) {
  struct {
    const wchar_t* key;
    const char* peerKey;
    bool geoid;
    double lat, lon, h;
    int lengthUnit;  // the job's: 1 metre, 4 US survey foot, 2 international foot
  } cases[] = {
      {L"EPSG:32633", "EPSG:32633", true, 45.2, 15.5, 100.0, 1},
      {L"UTM84-33N", "EPSG:32633", false, 46.0512345678, 14.5061234567, 295.123, 1},
      {L"EPSG:32733", "EPSG:32733", true, -23.75, 16.25, 1500.0, 1},
      {L"EPSG:32633", "EPSG:32633", false, 45.2, 15.5, 100.0, 4},
      {L"EPSG:32633", "EPSG:32633", false, 45.2, 15.5, 100.0, 2},
  };
  CSurveyUtility& units = GetLindquayApp()->GetSurveyUtility();
  const int jobUnit = units.m_nLengthUnit;
  for (const auto& c : cases) {
    SCOPED_TRACE(tw::WideToUtf8(c.key) + " unit " + std::to_string(c.lengthUnit));
    units.m_nLengthUnit = c.lengthUnit;
    // A job in feet keeps its coordinates in feet.
    const double toJob = c.lengthUnit == 4 ? 3937.0 / 1200.0 : c.lengthUnit == 2 ? 1.0 / 0.3048 : 1.0;
    std::filesystem::remove(Host("job.raw"));
    host.points.clear();
    CString noGeoid;
    noGeoid.LoadString(27030);
    // The job's records as the program writes them: its system and geoid, then a stored point
    // whose grid position was written from another system (the numbers the recompute replaces).
    ASSERT_EQ(raw.WriteCoordSystem(L"UTM", c.key), 1);
    ASSERT_EQ(raw.WriteVertTransform(&host.state, c.geoid ? CString(L"egm96_15.gtx") : noGeoid), 1);
    GnssRoverRaw r;
    r.pnt = MakePnt(L"G7", 1.0, 2.0, 3.0, L"GPS");
    r.latitude = c.lat, r.longitude = c.lon, r.height = c.h;
    r.solutionCode = 4;
    ASSERT_EQ(raw.WriteGnssRover(r), 1);

    ASSERT_EQ(raw.ProcessFile(3, L"", 0), 1);
    EXPECT_EQ(GetJobCoordSystem(), c.key) << "the file's system is the job's";
    EXPECT_EQ(TheConverter().GetJobKey(), tw::WideToUtf8(c.key)) << TheConverter().GetLastError().GetString();
    ASSERT_TRUE(host.points.count(L"G7"));
    const PNT& p = host.points[L"G7"];

    auto grid = PeerNumbers(
        RunPeerTool(std::string("cs2cs -f %.6f EPSG:4326 ") + c.peerKey, Fmt(c.lat) + " " + Fmt(c.lon) + "\n"));
    ASSERT_EQ(grid.size(), 1u);
    EXPECT_NEAR(p.E, grid[0][0] * toJob, 1e-3);
    EXPECT_NEAR(p.N, grid[0][1] * toJob, 1e-3);
    double sep = 0.0;
    if (c.geoid) {
      auto g = PeerNumbers(RunPeerTool("cct -d 6 +proj=vgridshift +grids=egm96_15.gtx +multiplier=1",
                                       Fmt(c.lon) + " " + Fmt(c.lat) + " 0 0\n"));
      ASSERT_EQ(g.size(), 1u);
      sep = g[0][2];
    }
    // The height is written to four decimals; the elevation is h - N.
    EXPECT_NEAR(p.Z, (c.h - sep) * toJob, 1e-3);
  }
  units.m_nLengthUnit = jobUnit;
}

TEST_F(RawFileConverterTest, WithoutAUsableSystemThePointKeepsItsWrittenGridAndTheReasonIsTraced) {
  // A key the catalogue does not know, while another system is in force in the converter:
  // nothing is converted with that other grid, the written numbers stay.
  CString noGeoid;
  noGeoid.LoadString(27030);
  ASSERT_EQ(TheConverter().SetJobSystem("EPSG:32633", tw::WideToUtf8(noGeoid.GetString()).c_str()), 1);
  ASSERT_EQ(raw.WriteCoordSystem(L"UTM", L"NOSUCH-99"), 1);
  GnssRoverRaw r;
  r.pnt = MakePnt(L"G8", 5000.0, 6000.0, 7.0, L"GPS");
  r.latitude = 45.2, r.longitude = 15.5, r.height = 100.0;
  ASSERT_EQ(raw.WriteGnssRover(r), 1);
  ASSERT_EQ(raw.ProcessFile(3, L"", 0), 1);
  ASSERT_TRUE(host.points.count(L"G8"));
  EXPECT_DOUBLE_EQ(host.points[L"G8"].N, 5000.0);
  EXPECT_DOUBLE_EQ(host.points[L"G8"].E, 6000.0);
  bool traced = false;
  for (const CString& t : host.traces) traced |= t.Find(L"coordinate system") >= 0;
  EXPECT_TRUE(traced);
}

}  // namespace
