// End to end with a GNSS receiver: a recorded 10 Hz log of a moving receiver is replayed on a
// pseudo-terminal into the GNSS manager and its NMEA driver; the program's services convert
// each fix into the job's grid (UTM zone 16 north) and hand it to the map's live position,
// which moves the stake bar of a point 5 m north of the first fix. Every position and delta the
// bar shows equals PROJ's cs2cs conversion of the logged latitude, longitude and height.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/gnss/G2.h"
#include "app/gnssui/ConverterG2Services.h"
#include "app/gnssui/GPSPosition.h"
#include "app/gnssui/tests/ConverterTestSupport.h"
#include "app/stakeout/tests/EndToEndFixture.h"
#include "testing/PeerTool.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NmeaSimulator.h"

using namespace stakeout_test;

namespace {

constexpr int kPort = 46;
constexpr int kBaud = 38400;

// A logged fix: its sentence's latitude, longitude (degrees) and altitude as written.
struct LoggedFix {
  double lat, lon, alt;
};

double NmeaDegrees(const std::string& value, const std::string& hemisphere) {
  const double v = std::stod(value);
  const double deg = std::floor(v / 100.0);
  const double d = deg + (v - 100.0 * deg) / 60.0;
  return hemisphere == "S" || hemisphere == "W" ? -d : d;
}

// The log's lines (CR LF restored) and its GGA fixes, read by the test on its own.
void ReadLog(const std::string& path, std::vector<std::string>* lines, std::vector<LoggedFix>* fixes) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    lines->push_back(line + "\r\n");
    if (line.rfind("$GPGGA,", 0) != 0) continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string x; std::getline(ss, x, ',');) f.push_back(x);
    if (f.size() < 10 || f[2].empty() || f[6] == "0") continue;
    fixes->push_back({NmeaDegrees(f[2], f[3]), NmeaDegrees(f[4], f[5]), std::stod(f[9])});
  }
}

// The program's GNSS services as far as the map goes: the converter's grid position goes to
// the map's live position.
class ReceiverServices : public gnssui::ConverterG2Services {
 public:
  using ConverterG2Services::ConverterG2Services;
  void UpdateLivePosition(double n, double e, double z, double speed, double course) override {
    if (live) live(n, e, z, speed, course);
    ++positions;
  }
  std::function<void(double, double, double, double, double)> live;
  std::atomic<int> positions{0};
};

class GnssEndToEnd : public EndToEndStake {
 protected:
  void SetUp() override {
    EndToEndStake::SetUp();
    const std::string mapping = tw::HostPath(tw::ProgramFolder() + L"\\mapping");
    ASSERT_FALSE(mapping.empty());
    std::filesystem::create_directories(mapping);
    ASSERT_EQ(converter_.SetMappingDirectory(L"GNSS"), 1);
    ASSERT_EQ(converter_.SetJobSystem("EPSG:32616", NoGeoid().c_str()), 1);
    ASSERT_TRUE(sim_.ok());
    sim_.MapTo(L"COM" + std::to_wstring(kPort) + L":");
    services_.live = [this](double n, double e, double z, double speed, double course) {
      LivePosition(n, e, z, speed, course);
    };
    g2_.SetServices(&services_);
    g2_.Config().Profile().Port = kPort;
    g2_.Config().Profile().Baud = kBaud;
    g2_.Config().Profile().GNSSModel = 0x400001;   // a generic NMEA receiver
    SimulatedInstruments::Install(nullptr, &g2_);  // the program's receiver
  }
  void TearDown() override {
    g2_.DisconnectReceiver(0);
    g2_.SetServices(nullptr);
    inst.Install();
    EndToEndStake::TearDown();
  }

  tw::testing::FakeG2Host g2Host_;
  tw::testing::NmeaSimulator sim_{kBaud};
  CGPSPosition converter_;
  ReceiverServices services_{&converter_};
  G2 g2_;
};

TEST_F(GnssEndToEnd, ARecordedMovingReceiverDrivesThePointStakeToTheMillimetre) {
  std::vector<std::string> lines;
  std::vector<LoggedFix> fixes;
  ReadLog(std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/rst39.log", &lines, &fixes);
  ASSERT_GT(fixes.size(), 20u);

  // PROJ's own conversion of every logged fix into UTM zone 16 north (easting, northing).
  std::string input;
  char buf[128];
  for (const LoggedFix& f : fixes) {
    std::snprintf(buf, sizeof buf, "%.9f %.9f %.4f\n", f.lat, f.lon, f.alt);
    input += buf;
  }
  const std::vector<std::vector<double>> grid =
      tw::testing::PeerNumbers(tw::testing::RunPeerTool("cs2cs -f %.5f EPSG:4326 EPSG:32616", input));
  ASSERT_EQ(grid.size(), fixes.size()) << "cs2cs did not run";
  const double antenna = g2_.Config().GetAntennaHeight(1);

  // The design point 5 m north of the first fix, at its height.
  UseRawFile(L"\\gnss.raw", 4);
  host.textAnswer = 1;  // the report's store key
  S().refMode = 0;
  const PNT design = Pt(grid[0][0], grid[0][1] + 5.0, fixes[0].alt - antenna, L"D5");

  // The receiver connects on the log's opening (up to its first fix, repeated), then the whole
  // log plays once.
  std::vector<std::string> opening;
  for (const std::string& l : lines) {
    opening.push_back(l);
    if (l.rfind("$GPGGA,", 0) == 0) break;
  }
  sim_.SetScript(opening, 100);
  ASSERT_EQ(g2_.ConnectReceiver(), 1);
  mgr->ActivateStakeBar(1, &design, nullptr, 0, 0, 0, 0);
  ASSERT_EQ(Bar().IsActive(), 1);
  Bar().GoLive();
  sim_.SetScriptOnce(lines, 25);

  // The user-interface thread runs what the map posted until the log has been played and the
  // last fix has reached the bar.
  struct Seen {
    PNT position;
    double along, across, distance, cutFill;
  };
  std::vector<Seen> seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto atLastFix = [&] {
    return !seen.empty() && std::fabs(seen.back().position.N - grid.back()[1]) < 1e-3 &&
           std::fabs(seen.back().position.E - grid.back()[0]) < 1e-3;
  };
  while (std::chrono::steady_clock::now() < deadline && !atLastFix()) {
    RunUserInterface();
    const StakeNavState& nav = Bar().Nav();
    if (IsDefinedValue(nav.position.N) &&
        (seen.empty() || nav.position.N != seen.back().position.N || nav.position.E != seen.back().position.E))
      seen.push_back({nav.position, nav.deltaAlong, nav.deltaAcross, nav.distance, nav.cutFill});
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(atLastFix()) << seen.size() << " positions seen, " << services_.positions.load() << " handed on";
  EXPECT_GT(seen.size(), 10u);  // the receiver moved the bar all along, not only at the end

  // Each position the bar stepped on is a logged fix as PROJ converts it; its deltas north and
  // east, its distance and its cut/fill are the design point less that fix.
  for (const Seen& s : seen) {
    std::size_t k = 0;
    double best = 1e300;
    for (std::size_t i = 0; i < grid.size(); ++i) {
      const double d = std::hypot(grid[i][0] - s.position.E, grid[i][1] - s.position.N);
      if (d < best) best = d, k = i;
    }
    SCOPED_TRACE("fix " + std::to_string(k));
    EXPECT_LT(best, 1e-3);
    const double e = grid[k][0], n = grid[k][1];
    // The log's GGA sentences give the altitude above sea level but no geoid separation, so no
    // ellipsoidal height: the fixes carry none, and the bar shows no cut or fill rather than
    // one from an invented height.
    EXPECT_FALSE(IsDefinedValue(s.position.Z)) << s.position.Z;
    EXPECT_NEAR(s.along, design.N - n, 1e-3);
    EXPECT_NEAR(s.across, design.E - e, 1e-3);
    EXPECT_NEAR(s.distance, std::hypot(design.N - n, design.E - e), 1e-3);
    EXPECT_FALSE(IsDefinedValue(s.cutFill)) << s.cutFill;
  }

  // The rows show the last fix's deltas to the millimetre; the stored point is that fix.
  const StakeRows rows = Bar().ComputeDeltas();
  const double lastN = grid.back()[1], lastE = grid.back()[0];
  std::snprintf(buf, sizeof buf, "%.3fm", std::fabs(design.N - lastN));
  EXPECT_EQ(rows.value[0], CString(std::wstring(buf, buf + std::strlen(buf)).c_str()));
  Bar().StorePoint(Bar().Nav().position);
  ASSERT_EQ(storeKeys.names.size(), 1u);
  PNT stored;
  ASSERT_TRUE(JobPoint(storeKeys.names[0], &stored));
  EXPECT_NEAR(stored.N, lastN, 1e-3);
  EXPECT_NEAR(stored.E, lastE, 1e-3);
  EXPECT_FALSE(IsDefinedValue(stored.Z)) << stored.Z;  // stored without an elevation
}

}  // namespace
