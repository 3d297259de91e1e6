// The generic NMEA driver: the sentence table, and gpsd's own decodings of recorded receivers
// as the peer.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/gnss/G2NMEA.h"
#include "app/gnss/GnssTime.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NmeaText.h"

namespace {

using tw::testing::FakeG2Host;
using tw::testing::Nmea;

struct Driver {
  FakeG2Host host;
  CGPSConfig config;
  G2NMEA nmea{&config, nullptr};
  int Feed(const std::string& s) { return nmea.ParseData(s.c_str(), static_cast<int>(s.size())); }
  G2Data Latest() {
    G2Data d;
    nmea.GetLatestData(d);
    return d;
  }
};

TEST(G2NMEA, SentencesFillTheRecord) {
  Driver d;
  // Quality 4 with HDOP 0.9 and no VDOP yet: the height takes the horizontal figure.
  EXPECT_EQ(d.Feed(Nmea("GPGGA,123519,4916.45,S,12311.12,W,4,08,0.9,545.4,M,46.9,M,1.5,0042")), 1);
  G2Data r = d.Latest();
  EXPECT_EQ(r.Position.SolutionType, 0x8000);
  EXPECT_NEAR(r.Position.SigmaNorth, 0.009, 1e-12);
  EXPECT_NEAR(r.Position.SigmaEast, 0.009, 1e-12);
  EXPECT_NEAR(r.Position.SigmaHeight, 0.009, 1e-12);
  EXPECT_NEAR(r.Position.Latitude, -49.274166666667, 1e-9);
  EXPECT_NEAR(r.Position.Longitude, -123.185333333333, 1e-9);
  EXPECT_NEAR(r.Position.Height, 592.3, 1e-9);
  EXPECT_EQ(r.Satellites.SatellitesUsed, 8);
  EXPECT_EQ(r.Correction.Age, 1.5);
  EXPECT_EQ(r.Correction.StationId, L"0042");
  // A VDOP from GSA is used for the height.
  EXPECT_EQ(d.Feed(Nmea("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1")), 1);
  EXPECT_EQ(d.Latest().Satellites.SatellitesUsed, 5);
  d.Feed(Nmea("GPGGA,123520,4916.45,N,12311.12,E,6,08,0.9,545.4,M,,M,,"));
  r = d.Latest();
  EXPECT_EQ(r.Position.SolutionType, 2);
  EXPECT_NEAR(r.Position.SigmaNorth, 3.6, 1e-12);
  EXPECT_NEAR(r.Position.SigmaHeight, 2.1 * 4.0, 1e-12);
  EXPECT_NEAR(r.Position.Height, 545.4, 1e-12);
  // Speed and course.
  EXPECT_EQ(d.Feed(Nmea("GPVTG,054.7,T,034.4,M,005.5,N,036.0,K")), 1);
  EXPECT_NEAR(d.Latest().Position.Speed, 10.0, 1e-12);
  EXPECT_NEAR(d.Latest().Position.Course, 54.7, 1e-12);
  EXPECT_EQ(d.Feed(Nmea("GPRMC,123519,A,4807.038,N,01131.000,E,010.0,084.4,230324,003.1,W")), 1);
  EXPECT_NEAR(d.Latest().Position.Speed, 5.144444444444445, 1e-12);
  // The date of RMC, then of ZDA, dates the following fixes.
  d.Feed(Nmea("GPGGA,123521,4916.45,N,12311.12,E,1,08,0.9,545.4,M,,M,,"));
  EXPECT_EQ(d.Latest().Position.Time, gnss::UtcFromFields(2024, 3, 23, 12, 35, 21));
  EXPECT_EQ(d.Feed(Nmea("GPZDA,201530.00,5,3,2024,00,00")), 1);
  d.Feed(Nmea("GPGGA,235959.50,4916.45,N,12311.12,E,5,08,0.9,545.4,M,,M,,"));
  EXPECT_EQ(d.Latest().Position.Time, gnss::UtcFromFields(2024, 3, 5, 23, 59, 59));
  EXPECT_EQ(d.Latest().Position.SolutionType, 2048);
}

TEST(G2NMEA, SentencesThatChangeNothing) {
  Driver d;
  d.Feed(Nmea("GPGGA,120000,4916.45,N,12311.12,E,1,08,0.9,545.4,M,,M,,"));
  const G2Data before = d.Latest();
  const std::string cases[] = {
      Nmea("GNGGA,120001,1000.00,N,01000.00,E,4,08,0.9,1.0,M,,M,,"),               // another talker
      Nmea("GPGGA,256000,1000.00,N,01000.00,E,4,08,0.9,1.0,M,,M,,"),               // no such time of day
      Nmea("GPGGA,120001,1000.00,N,01000.00,E,4,08,0.9,1.0,M,,M,").substr(0, 60),  // cut short
      "$GPGGA,120001,1000.00,N,01000.00,E,4,08,0.9,1.0,M,,M,,*00",                 // wrong checksum
      "$GPGGA,120001,1000.00,N,01000.00,E,4,08,0.9,1.0,M,,M,,",                    // no checksum: 15 fields
      "",
  };
  for (const auto& s : cases) EXPECT_EQ(d.Feed(s), 0) << s;
  const G2Data after = d.Latest();
  EXPECT_EQ(after.Position.Latitude, before.Position.Latitude);
  EXPECT_EQ(after.Position.SolutionType, 8);
  EXPECT_EQ(d.nmea.m_ChecksumFailures, 1);
}

// --- gpsd's decodings --------------------------------------------------------------------------

double Number(const std::string& json, const std::string& key, bool* found) {
  const std::string k = "\"" + key + "\":";
  const size_t at = json.find(k);
  *found = at != std::string::npos;
  return *found ? std::atof(json.c_str() + at + k.size()) : 0.0;
}

struct Sky {
  int prn;
  double el, az, ss;
  bool used;
};

std::vector<Sky> SkySatellites(const std::string& json) {
  std::vector<Sky> out;
  static const std::regex one(R"re(\{"PRN":(\d+),"el":([-\d.]+),"az":([-\d.]+),"ss":([-\d.]+),"used":(true|false))re");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), one); it != std::sregex_iterator(); ++it)
    out.push_back(
        {std::stoi((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5] == "true"});
  return out;
}

int ExpectedSolution(const std::string& tpv) {
  bool f = false;
  const int mode = static_cast<int>(Number(tpv, "mode", &f));
  const int status = static_cast<int>(Number(tpv, "status", &f));
  if (mode <= 1) return 2;
  switch (status) {
    case 2: return 32;
    case 3: return 0x8000;
    case 4: return 2048;
    default: return 8;
  }
}

struct Tally {
  int positions = 0, motions = 0, skies = 0;
};

// Every sentence of the log goes to the driver; after a "$GPGGA" that made gpsd report, the
// position, height, solution and time of day equal gpsd's; after an RMC or VTG, speed and
// course; after the last GSV of a cycle, the satellites.
Tally CompareWithGpsd(const std::string& name) {
  Tally tally;
  Driver d;
  std::ifstream in(std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/" + name + ".chk");
  EXPECT_TRUE(in.good()) << name;
  std::string line, last;
  bool lastHadSeparation = false;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] != '{') {
      d.Feed(line);
      last = line;
      if (line.compare(0, 7, "$GPGGA,") == 0) {
        const CString w(line.c_str());
        CString sep;
        lastHadSeparation = G2Base::GetField(w, 12, sep) == 1;
      }
      continue;
    }
    const G2Data r = d.Latest();
    const std::string where = name + ":" + std::to_string(lineNo);
    bool f = false;
    if (line.find("\"class\":\"TPV\"") != std::string::npos && last.compare(0, 7, "$GPGGA,") == 0 &&
        G2Base::VerifyChecksum(last.c_str(), static_cast<int>(last.size()))) {
      ++tally.positions;
      EXPECT_EQ(r.Position.SolutionType, ExpectedSolution(line)) << where;
      if (ExpectedSolution(line) == 2) continue;
      EXPECT_NEAR(r.Position.Latitude, Number(line, "lat", &f), 1e-9) << where;
      EXPECT_NEAR(r.Position.Longitude, Number(line, "lon", &f), 1e-9) << where;
      // gpsd fills a missing geoid separation from its own model; the sentence's height stands.
      const double h = Number(line, lastHadSeparation ? "altHAE" : "altMSL", &f);
      if (f) EXPECT_NEAR(r.Position.Height, h, 1e-6) << where;
      const size_t t = line.find("\"time\":\"");
      if (t != std::string::npos) {
        const int hh = std::stoi(line.substr(t + 19, 2)), mm = std::stoi(line.substr(t + 22, 2)),
                  ss = std::stoi(line.substr(t + 25, 2));
        EXPECT_EQ(((r.Position.Time % 86400) + 86400) % 86400, hh * 3600 + mm * 60 + ss) << where;
      }
    } else if (line.find("\"class\":\"TPV\"") != std::string::npos &&
               (last.compare(0, 7, "$GPRMC,") == 0 || last.compare(0, 7, "$GPVTG,") == 0)) {
      const double speed = Number(line, "speed", &f);
      if (f) {
        ++tally.motions;
        EXPECT_NEAR(r.Position.Speed, speed, 0.0006) << where;
      }
      const double track = Number(line, "track", &f);
      if (f) EXPECT_NEAR(r.Position.Course, track, 1e-9) << where;
    } else if (line.find("\"class\":\"SKY\"") != std::string::npos && last.compare(0, 7, "$GPGSV,") == 0) {
      const auto sky = SkySatellites(line);
      if (sky.empty()) continue;
      ++tally.skies;
      EXPECT_EQ(r.Satellites.GetCount(), static_cast<int>(sky.size())) << where;
      for (size_t i = 0; i < sky.size() && i < static_cast<size_t>(r.Satellites.GetCount()); ++i) {
        const G2DataSatellite* s = r.Satellites.GetAt(static_cast<int>(i));
        EXPECT_EQ(s->Prn, sky[i].prn) << where << " #" << i;
        EXPECT_EQ(s->Elevation, sky[i].el) << where << " #" << i;
        EXPECT_EQ(s->Azimuth, sky[i].az) << where << " #" << i;
        EXPECT_EQ(s->Signal[0], sky[i].ss) << where << " #" << i;
        EXPECT_EQ(s->Used == 1, sky[i].used) << where << " #" << i;
      }
    }
  }
  return tally;
}

TEST(G2NMEA, RecordsEqualGpsdsDecodingsOfRecordedReceivers) {
  struct Case {
    const char* log;
  } cases[] = {{"ac12.log"}, {"isync.log"}, {"polarx2.log"}, {"rst39.log"}, {"nmea-fuzzy-cases.log"}};
  Tally total;
  for (const auto& c : cases) {
    const Tally t = CompareWithGpsd(c.log);
    total.positions += t.positions;
    total.motions += t.motions;
    total.skies += t.skies;
  }
  // Every kind of check ran.
  EXPECT_GT(total.positions, 10);
  EXPECT_GT(total.motions, 10);
  EXPECT_GT(total.skies, 5);
}

}  // namespace

namespace {

// A receiver of combined-constellation sentences gives no position. Its complete "$GPGSV"
// cycles still answer the connect's probe (gpsd's recorded u-blox 8 sends them).
TEST(G2NMEA, ACombinedConstellationReceiverGivesNoPosition) {
  Driver d;
  std::ifstream in(std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/gr8013-w.log");
  std::string line;
  int answers = 0, gnSentences = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    gnSentences += line.rfind("$GN", 0) == 0 ? 1 : 0;
    if (line.rfind("$GN", 0) == 0) EXPECT_EQ(d.Feed(line), 0) << line;
    else answers += d.Feed(line);
  }
  EXPECT_GT(gnSentences, 10);
  EXPECT_GT(answers, 0);
  const G2Data r = d.Latest();
  EXPECT_EQ(r.Position.SolutionType, 2);
  EXPECT_EQ(r.Position.Latitude, 0.0);
  EXPECT_GT(r.Satellites.GetCount(), 0);
}

}  // namespace
