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
#include "platform/framework/values/NullValue.h"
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
  EXPECT_EQ(r.Position.SolutionType, gnss::kSolRtkFixed);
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
  EXPECT_EQ(r.Position.SolutionType, gnss::kSolNone);
  EXPECT_NEAR(r.Position.SigmaNorth, 3.6, 1e-12);
  EXPECT_NEAR(r.Position.SigmaHeight, 2.1 * 4.0, 1e-12);
  // The altitude above the geoid without the geoid's separation is no ellipsoidal height.
  EXPECT_EQ(r.Position.Height, kNullValue);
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
  EXPECT_EQ(d.Latest().Position.SolutionType, gnss::kSolRtkFloat);
}

TEST(G2NMEA, SentencesThatChangeNothing) {
  Driver d;
  d.Feed(Nmea("GPGGA,120000,4916.45,N,12311.12,E,1,08,0.9,545.4,M,,M,,"));
  const G2Data before = d.Latest();
  const std::string cases[] = {
      Nmea("GXGGA,120001,1000.00,N,01000.00,E,4,08,0.9,1.0,M,,M,,"),               // no receiver's talker
      Nmea("GPGGA,256000,1000.00,N,01000.00,E,4,08,0.9,1.0,M,,M,,"),               // no such time of day
      Nmea("GPGGA,120001,1000.00,N,01000.00,E,4,08,0.9,1.0,M,,M,").substr(0, 60),  // cut short
      "$GPGGA,120001,1000.00,N,01000.00,E,4,08,0.9,1.0,M,,M,,*00",                 // wrong checksum
      "$GPGGA,120001,1000.00,N,01000.00,E,4,08,0.9,1.0,M,,M,,",                    // no checksum: 15 fields
      "",
  };
  for (const auto& s : cases) EXPECT_EQ(d.Feed(s), 0) << s;
  const G2Data after = d.Latest();
  EXPECT_EQ(after.Position.Latitude, before.Position.Latitude);
  EXPECT_EQ(after.Position.SolutionType, gnss::kSolAutonomous);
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
  int positions = 0, motions = 0, skies = 0, heights = 0, noHeights = 0;
};

// The sentence's type ("GGA") when it comes from a talker receivers send.
bool Is(const std::string& sentence, const wchar_t* type) {
  CString name;
  return G2Base::GetField(CString(sentence.c_str()), 1, name) && G2Base::IsNmeaSentence(name, type);
}

// Every sentence of the log goes to the driver; after a GGA that made gpsd report, the
// position, height, solution and time of day equal gpsd's; after an RMC or VTG, speed and
// course; after the last GSV of a cycle, the satellites.
Tally CompareWithGpsd(const std::string& name) {
  Tally tally;
  Driver d;
  std::ifstream in(std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/" + name + ".chk");
  EXPECT_TRUE(in.good()) << name;
  std::string line, last;
  bool lastHadHeight = false;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] != '{') {
      d.Feed(line);
      last = line;
      if (Is(line, L"GGA")) {
        const CString w(line.c_str());
        CString altitude, sep;
        lastHadHeight = G2Base::GetField(w, 10, altitude) == 1 && G2Base::GetField(w, 12, sep) == 1;
      }
      continue;
    }
    const G2Data r = d.Latest();
    const std::string where = name + ":" + std::to_string(lineNo);
    bool f = false;
    if (line.find("\"class\":\"TPV\"") != std::string::npos && Is(last, L"GGA") &&
        G2Base::VerifyChecksum(last.c_str(), static_cast<int>(last.size()))) {
      ++tally.positions;
      EXPECT_EQ(r.Position.SolutionType, ExpectedSolution(line)) << where;
      if (ExpectedSolution(line) == 2) continue;
      EXPECT_NEAR(r.Position.Latitude, Number(line, "lat", &f), 1e-9) << where;
      EXPECT_NEAR(r.Position.Longitude, Number(line, "lon", &f), 1e-9) << where;
      // The sentence's altitude and geoid separation give gpsd's ellipsoidal height. Where the
      // sentence leaves one out gpsd has no height (a 2-D fix) or takes the separation from its
      // own model; the record has none.
      const double h = Number(line, "altHAE", &f);
      if (lastHadHeight) EXPECT_TRUE(f) << where;
      if (lastHadHeight) EXPECT_NEAR(r.Position.Height, h, 1e-6) << where;
      else EXPECT_EQ(r.Position.Height, kNullValue) << where;
      ++(lastHadHeight ? tally.heights : tally.noHeights);
      const size_t t = line.find("\"time\":\"");
      if (t != std::string::npos) {
        const int hh = std::stoi(line.substr(t + 19, 2)), mm = std::stoi(line.substr(t + 22, 2)),
                  ss = std::stoi(line.substr(t + 25, 2));
        EXPECT_EQ(((r.Position.Time % 86400) + 86400) % 86400, hh * 3600 + mm * 60 + ss) << where;
      }
    } else if (line.find("\"class\":\"TPV\"") != std::string::npos && (Is(last, L"RMC") || Is(last, L"VTG"))) {
      const double speed = Number(line, "speed", &f);
      if (f) {
        ++tally.motions;
        EXPECT_NEAR(r.Position.Speed, speed, 0.0006) << where;
      }
      const double track = Number(line, "track", &f);
      if (f) EXPECT_NEAR(r.Position.Course, track, 1e-9) << where;
    } else if (line.find("\"class\":\"SKY\"") != std::string::npos && Is(last, L"GSV")) {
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
  } cases[] = {{"ac12.log"}, {"isync.log"}, {"polarx2.log"}, {"rst39.log"}, {"nmea-fuzzy-cases.log"}, {"gr8013-w.log"}};
  Tally total;
  for (const auto& c : cases) {
    const Tally t = CompareWithGpsd(c.log);
    total.positions += t.positions;
    total.motions += t.motions;
    total.skies += t.skies;
    total.heights += t.heights;
    total.noHeights += t.noHeights;
  }
  // Every kind of check ran.
  EXPECT_GT(total.positions, 10);
  EXPECT_GT(total.motions, 10);
  EXPECT_GT(total.skies, 5);
  EXPECT_GT(total.heights, 3);
  EXPECT_GT(total.noHeights, 10);
}

}  // namespace

namespace {

// Receivers name their sentences by constellation: a combined GNSS receiver sends "$GN", others
// "$GL", "$GA", "$GB"/"$BD" or "$GQ". Every one of these gives its position, speed and date.
TEST(G2NMEA, EveryReceiversTalkerGivesItsSentences) {
  for (const char* talker : {"GP", "GN", "GL", "GA", "GB", "BD", "GQ"}) {
    SCOPED_TRACE(talker);
    const std::string t(talker);
    Driver d;
    EXPECT_EQ(d.Feed(Nmea(t + "ZDA,201530.00,5,3,2024,00,00")), 1);
    ASSERT_EQ(d.Feed(Nmea(t + "GGA,133900.00,4134.50180323,N,09345.03586581,W,4,19,0.7,280.827,M,-31.442,M,6.0,0002")),
              1);
    EXPECT_EQ(d.Feed(Nmea(t + "VTG,054.7,T,034.4,M,005.5,N,036.0,K")), 1);
    const G2Data r = d.Latest();
    EXPECT_EQ(r.Position.SolutionType, gnss::kSolRtkFixed);
    EXPECT_NEAR(r.Position.Latitude, 41 + 34.50180323 / 60, 1e-12);
    EXPECT_NEAR(r.Position.Longitude, -(93 + 45.03586581 / 60), 1e-12);
    EXPECT_NEAR(r.Position.Height, 280.827 - 31.442, 1e-9);
    EXPECT_EQ(r.Position.Time, gnss::UtcFromFields(2024, 3, 5, 13, 39, 0));
    EXPECT_NEAR(r.Position.Speed, 10.0, 1e-12);
    EXPECT_EQ(d.Feed(Nmea(t + "RMC,123519,A,4807.038,N,01131.000,E,010.0,084.4,230324,003.1,W")), 1);
    EXPECT_NEAR(d.Latest().Position.Speed, 5.144444444444445, 1e-12);
  }
}

// A combined receiver sends one GSA per constellation, one after the other, and a GSV cycle per
// constellation: the used list is the run's, the satellites every constellation's.
TEST(G2NMEA, CombinedReceiversSatellitesOfEveryConstellation) {
  Driver d;
  d.Feed(Nmea("GNGGA,181141.00,5230.88855,N,01327.85591,E,1,12,0.93,62.6,M,42.1,M,,"));
  EXPECT_EQ(d.Feed(Nmea("GNGSA,A,3,21,13,,,,,,,,,,,1.59,0.93,1.29")), 1);
  EXPECT_EQ(d.Feed(Nmea("GNGSA,A,3,71,85,,,,,,,,,,,1.59,0.93,1.29")), 1);
  EXPECT_EQ(d.Latest().Satellites.SatellitesUsed, 4);
  EXPECT_EQ(d.Feed(Nmea("GPGSV,1,1,03,13,08,020,37,21,36,072,31,30,08,336,24")), 1);
  EXPECT_EQ(d.Feed(Nmea("GLGSV,1,1,02,71,27,157,25,85,51,083,26")), 1);
  G2Data r = d.Latest();
  ASSERT_EQ(r.Satellites.GetCount(), 5);
  const int prns[] = {13, 21, 30, 71, 85}, used[] = {1, 1, 0, 1, 1}, systems[] = {1, 1, 1, 2, 2};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(r.Satellites.GetAt(i)->Prn, prns[i]) << i;
    EXPECT_EQ(r.Satellites.GetAt(i)->Used, used[i]) << i;
    EXPECT_EQ(r.Satellites.GetAt(i)->System, systems[i]) << i;
  }
  // The next epoch: a new run of GSA sentences starts a new used list; a new GPS cycle replaces
  // the GPS satellites only.
  d.Feed(Nmea("GNGGA,181142.00,5230.88855,N,01327.85591,E,1,12,0.93,62.6,M,42.1,M,,"));
  d.Feed(Nmea("GNGSA,A,3,30,,,,,,,,,,,,1.59,0.93,1.29"));
  d.Feed(Nmea("GNGSA,A,3,,,,,,,,,,,,,1.59,0.93,1.29"));
  EXPECT_EQ(d.Latest().Satellites.SatellitesUsed, 1);
  d.Feed(Nmea("GPGSV,1,1,02,13,08,020,37,30,08,336,24"));
  r = d.Latest();
  ASSERT_EQ(r.Satellites.GetCount(), 4);
  EXPECT_EQ(r.Satellites.GetAt(1)->Prn, 30);
  EXPECT_EQ(r.Satellites.GetAt(1)->Used, 1);
  EXPECT_EQ(r.Satellites.GetAt(2)->Prn, 71);
  EXPECT_EQ(r.Satellites.GetAt(2)->Used, 0);
}

// gpsd's recorded u-blox 8 sends only "$GN" positions: every one of them is read.
TEST(G2NMEA, ACombinedConstellationReceiverGivesItsPositions) {
  Driver d;
  std::ifstream in(std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/gr8013-w.log");
  std::string line;
  int fixes = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (d.Feed(line) == 1 && line.rfind("$GNGGA,", 0) == 0) ++fixes;
  }
  EXPECT_GT(fixes, 2);
  const G2Data r = d.Latest();
  EXPECT_EQ(r.Position.SolutionType, gnss::kSolAutonomous);
  EXPECT_NEAR(r.Position.Latitude, 52.51, 0.01);
  EXPECT_GT(r.Satellites.GetCount(), 14);  // GPS and GLONASS
}

// An autonomous fix "from no satellites" is no position: the record says so until a real fix.
TEST(G2NMEA, AnAutonomousFixFromNoSatellitesIsNoPosition) {
  Driver d;
  d.Feed(Nmea("GPGGA,201429.00,4120.3657,N,07542.3644,W,1,05,1.2,252.14,M,-33.430,M,,"));
  ASSERT_EQ(d.Latest().Position.SolutionType, gnss::kSolAutonomous);
  EXPECT_TRUE(d.Latest().ReceiverStatus.IsEmpty());
  // As a receiver sent it when it had lost its satellites (gpsd's recorded Trimble).
  EXPECT_EQ(d.Feed(Nmea("GPGGA,201430.00,4120.3657,N,07542.3644,W,1,00,,252.14,M,-33.430,M,,")), 1);
  G2Data r = d.Latest();
  EXPECT_EQ(r.Position.SolutionType, gnss::kSolNone);
  EXPECT_EQ(r.Satellites.SatellitesUsed, 0);
  EXPECT_FALSE(r.ReceiverStatus.IsEmpty());
  EXPECT_EQ(d.Feed(Nmea("GPGGA,201431.00,4120.3658,N,07542.3644,W,1,04,1.5,252.14,M,-33.430,M,,")), 1);
  r = d.Latest();
  EXPECT_EQ(r.Position.SolutionType, gnss::kSolAutonomous);
  EXPECT_NEAR(r.Position.Latitude, 41 + 20.3658 / 60, 1e-12);
  EXPECT_TRUE(r.ReceiverStatus.IsEmpty());
}

}  // namespace
