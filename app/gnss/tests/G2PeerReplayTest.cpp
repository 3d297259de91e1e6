// Real receiver logs replayed onto a pseudo-terminal by gpsd's replay library (what gpsfake
// feeds its terminals with) reach the NMEA driver through the GNSS manager. What the status and
// measurement code reads from the manager's record - position, ellipsoidal height, fix quality,
// satellites used and in view, dilutions of precision - is checked against gpsd's own decode of
// the same log (gpsdecode). Without gpsd's tools the test is skipped, and fails in CI.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>
#include <tuple>

#include "app/gnss/G2.h"
#include "platform/framework/values/NullValue.h"
#include "platform/system/Serial.h"
#include "testing/PeerTool.h"
#include "testing/Require.h"
#include "testing/WaitFor.h"
#include "testing/gnss/FakeG2Host.h"

namespace {

// One number of a gpsd JSON report; `fallback` when the report has none.
double JsonNumber(const std::string& report, const std::string& key, double fallback) {
  const std::regex re("\"" + key + "\":(-?[0-9.]+)");
  std::smatch m;
  return std::regex_search(report, m, re) ? std::stod(m[1]) : fallback;
}

struct Fix {
  double lat = 0, lon = 0, height = 0;
  int solution = 0;
};
struct Sky {
  int used = 0, inView = 0;
  double pdop = 0, hdop = 0, vdop = 0;
  bool operator<(const Sky& o) const {
    return std::tie(used, inView, pdop, hdop, vdop) < std::tie(o.used, o.inView, o.pdop, o.hdop, o.vdop);
  }
};

// gpsd's decode: the fixes (gpsd's status 2 is a differential fix), the height key asked for.
void Decode(const std::string& log, const char* heightKey, std::vector<Fix>& fixes, std::vector<Sky>& skies) {
  std::istringstream lines(tw::testing::RunTool("gpsdecode < '" + log + "'"));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find("\"class\":\"TPV\"") != std::string::npos && line.find("\"lat\"") != std::string::npos) {
      Fix f;
      f.lat = JsonNumber(line, "lat", 0), f.lon = JsonNumber(line, "lon", 0);
      f.height = JsonNumber(line, heightKey, NAN);
      // A report without the height comes from a sentence without one (RMC): no position the
      // driver takes.
      if (std::isnan(f.height)) continue;
      f.solution = JsonNumber(line, "status", 1) == 2 ? gnss::kSolDgps : gnss::kSolAutonomous;
      fixes.push_back(f);
    } else if (line.find("\"class\":\"SKY\"") != std::string::npos && line.find("\"uSat\"") != std::string::npos) {
      Sky s;
      s.used = static_cast<int>(JsonNumber(line, "uSat", 0)), s.inView = static_cast<int>(JsonNumber(line, "nSat", 0));
      s.pdop = JsonNumber(line, "pdop", 0), s.hdop = JsonNumber(line, "hdop", 0), s.vdop = JsonNumber(line, "vdop", 0);
      skies.push_back(s);
    }
  }
}

// The log replayed at 9600 baud into the manager, its sentences ended by CR LF as on the wire
// (the port ends a line at CR); every change of the manager's record is kept. The replay's last
// pass goes at the driver's pace: each packet once the driver has handled the one before and the
// record has been looked at, so that however slowly the threads run no fix goes unseen.
struct Replay {
  std::vector<Fix> fixes;
  std::vector<Sky> skies;
  std::string error;  // why the replay did not start
};

Replay ReplayLog(const std::string& log) {
  Replay out;
  const std::string flag = (std::filesystem::temp_directory_path() / ("twreplay" + std::to_string(getpid()))).string();
  std::filesystem::remove(flag);
  const std::string script = std::string(TW_SOURCE_DIR) + "/testing/gnss/gpsd_log_replay.py";
  FILE* peer = popen(("'" + script + "' '" + log + "' 9600 0.03 '" + flag + "' crlf paced 2>/dev/null").c_str(), "r");
  if (!peer) return out.error = "the replay cannot start", out;
  char path[256] = {};
  if (!std::fgets(path, sizeof path, peer) || path[0] != '/') {
    pclose(peer);
    return out.error = "gpsd's replay library printed no terminal", out;
  }
  path[std::strcspn(path, "\n")] = 0;

  tw::testing::FakeG2Host host;
  G2 g2;
  g2.Config().Profile().Port = 46;
  g2.Config().Profile().Baud = 9600;
  g2.Config().Profile().GNSSModel = 0x400001;
  tw::SetComPortPath(L"COM46:", path);
  EXPECT_EQ(g2.ConnectReceiver(), 1);
  // The packets taken in, for the replay (written whole: the script never reads half of it).
  const auto tell = [&](int taken) {
    std::ofstream(flag + ".next") << taken << '\n';
    std::filesystem::rename(flag + ".next", flag);
  };
  tell(-1);
  // What the replay had written by its last pass's start and by each packet of it.
  std::mutex lock;
  std::vector<long long> wrote;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    char line[64];
    while (std::fgets(line, sizeof line, peer)) {
      long long n = 0, bytes = 0;
      std::lock_guard<std::mutex> g(lock);
      if (std::sscanf(line, "start %lld", &bytes) == 1 || std::sscanf(line, "fed %lld %lld", &n, &bytes) == 2)
        wrote.push_back(bytes);
      if (std::strncmp(line, "done", 4) == 0) break;
    }
    done = true;
  });
  const auto written = [&](size_t step) -> long long {
    std::lock_guard<std::mutex> g(lock);
    return step < wrote.size() ? wrote[step] : -1;
  };
  // Every byte up to the replay's marker after a packet read and its messages taken: the
  // driver takes a message once it has handled the one before, so the packet has been handled.
  const CPortLine& line = g2.Port().Line();
  const auto handled = [&](long long bytes) {
    return static_cast<long long>(line.BytesRead()) >= bytes && line.MessagesTaken();
  };
  G2Data data;
  const auto sample = [&] {
    if (g2.GetLatestData(data) == 1 && data.Kind == 1 && data.Position.SolutionType > gnss::kSolNone) {
      const G2DataPosition& p = data.Position;
      if (out.fixes.empty() || out.fixes.back().lat != p.Latitude || out.fixes.back().lon != p.Longitude)
        out.fixes.push_back({p.Latitude, p.Longitude, p.Height, p.SolutionType});
      const G2DataSatelliteList& s = data.Satellites;
      const Sky sky{s.SatellitesUsed, s.GetCount(), s.PDOP, s.HDOP, s.VDOP};
      if (out.skies.empty() || out.skies.back() < sky || sky < out.skies.back()) out.skies.push_back(sky);
    }
  };
  // Step 0: what the cycling before the pass left in the line; step n: packet n.
  for (size_t step = 0; !done || written(step) >= 0; ++step) {
    if (!tw::testing::WaitUntil("the replay's next packet", [&] { return written(step) >= 0 || done; })) break;
    const long long bytes = written(step);
    if (bytes < 0) break;
    const bool came = tw::testing::WaitUntil(
        "packet " + std::to_string(step) + " handled", [&] { return handled(bytes); },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    EXPECT_TRUE(came) << line.BytesRead() << " of " << bytes << " bytes read";
    if (!came) break;
    if (step > 0) sample();
    tell(static_cast<int>(step));
  }
  g2.DisconnectReceiver(0);
  std::filesystem::remove(flag);
  reader.join();
  pclose(peer);
  EXPECT_TRUE(done.load()) << "the replay did not finish";
  return out;
}

// Each log: gpsd's height key of the fixes from GGA sentences, whether our height equals it (ac12
// gives the geoid separation, so the ellipsoidal height; rst39 gives none, so the record has no
// height, where gpsd takes a separation from its own model) and whether its satellites are
// compared (rst39 has no GSA or GSV).
// gpsd reports the position of the epoch's last sentence: ac12's RMC, with four decimals of a
// minute (1.7e-6 degrees), where the driver takes the GGA's five.
struct Case {
  const char* log;
  const char* heightKey;
  bool heightGiven;
  bool satellites;
  double degrees;
};

class G2PeerReplay : public ::testing::TestWithParam<Case> {};

TEST_P(G2PeerReplay, PositionsFixQualityAndSatellitesEqualGpsdsDecode) {
  TW_REQUIRE_TOOL("gpsdecode", "gpsd-clients");
  TW_REQUIRE_PYTHON("gps.fake", "python3-gps");
  const std::string log = std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/" + GetParam().log;
  std::vector<Fix> want;
  std::vector<Sky> wantSky;
  Decode(log, GetParam().heightKey, want, wantSky);
  ASSERT_GE(want.size(), 5u);
  const Replay got = ReplayLog(log);
  ASSERT_TRUE(got.error.empty()) << got.error;

  // The fixes gpsd decodes reach the manager's record with the same quality and height; nearly
  // all of them are seen (the record is sampled: under load the port's reader may parse two
  // epochs between samples).
  const double tol = GetParam().degrees;
  std::size_t seen = 0;
  for (const Fix& w : want) {
    const Fix* match = nullptr;
    for (const Fix& g : got.fixes)
      if (std::fabs(g.lat - w.lat) < tol && std::fabs(g.lon - w.lon) < tol) match = &g;
    if (!match) continue;
    ++seen;
    EXPECT_EQ(match->solution, w.solution);
    if (GetParam().heightGiven) EXPECT_NEAR(match->height, w.height, 1e-3);
    else EXPECT_EQ(match->height, kNullValue);
  }
  EXPECT_GE(seen * 10, want.size() * 8) << seen << " of " << want.size() << " fixes read";
  if (!GetParam().satellites) return;
  // The satellites used and in view and the DOPs the record showed are those gpsd reports, and
  // the last ones are the log's last.
  ASSERT_FALSE(wantSky.empty());
  ASSERT_FALSE(got.skies.empty());
  for (const Sky& g : got.skies) {
    // Before the first satellite list or DOP sentence (the port opened in mid-epoch).
    if (g.inView == 0 || g.pdop == 0.0) continue;
    bool seen = false;
    for (const Sky& w : wantSky)
      seen = seen || (g.used == w.used && g.inView == w.inView && std::fabs(g.pdop - w.pdop) < 1e-9 &&
                      std::fabs(g.hdop - w.hdop) < 1e-9 && std::fabs(g.vdop - w.vdop) < 1e-9);
    EXPECT_TRUE(seen) << g.used << "/" << g.inView << " PDOP " << g.pdop;
  }
  const Sky& last = got.skies.back();
  EXPECT_EQ(last.used, wantSky.back().used);
  EXPECT_EQ(last.inView, wantSky.back().inView);
  EXPECT_DOUBLE_EQ(last.pdop, wantSky.back().pdop);
}

INSTANTIATE_TEST_SUITE_P(Logs, G2PeerReplay,
                         ::testing::Values(Case{"ac12.log", "altHAE", true, true, 1e-6},
                                           Case{"rst39.log", "altMSL", false, false, 1e-9}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           const std::string n = i.param.log;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
