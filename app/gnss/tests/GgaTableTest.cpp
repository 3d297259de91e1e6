// The GGA sentences of six recorded receivers through the three drivers that read GGA: the
// generic NMEA driver, the "$J" driver and the Ashtech driver. Every line of a log goes to a
// fresh driver as the port hands it over; after each GGA the published record's position part
// is one row of a table, and the table equals tests/data/gga-decodings.txt, which holds what
// each driver makes of each sentence (the rules differ by driver: talkers, quality codes, the
// fix from no satellites, the correction age). Latitudes and longitudes agree to 2e-12 degrees
// (the readers' last bits may differ; gpsd's own log of such "fuzzy" values is among them),
// everything else to the digit.
// TW_GGA_TABLE_OUT=FILE writes the table this build gives, for a look at a change.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/gnss/G2NMEA.h"
#include "app/gnss/drivers/G2Hemisphere.h"
#include "app/gnss/drivers/G2Thales.h"
#include "platform/framework/values/NullValue.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NmeaText.h"

namespace {

// One row: where, which driver, the parser's answer and the record.
std::string Row(const std::string& where, const char* driver, int answer, const G2Data& d) {
  const G2DataPosition& p = d.Position;
  char text[400];
  std::snprintf(text, sizeof text,
                "%s %s r=%d tod=%lld lat=%.12f lon=%.12f h=%.4f ant=%d sol=%d used=%d hdop=%.2f sn=%.4f se=%.4f "
                "sh=%.4f age=%.2f sta=%ls%s",
                where.c_str(), driver, answer, static_cast<long long>(((p.Time % 86400) + 86400) % 86400), p.Latitude,
                p.Longitude, p.Height, p.AntennaApplied, p.SolutionType, d.Satellites.SatellitesUsed, d.Satellites.HDOP,
                p.SigmaNorth, p.SigmaEast, p.SigmaHeight, d.Correction.Age, d.Correction.StationId.GetString(),
                d.ReceiverStatus.IsEmpty() ? "" : " refused");
  return text;
}

bool SameRow(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string s, t;
  while (x >> s) {
    if (!(y >> t)) return false;
    if (s == t) continue;
    const bool angle = (s.rfind("lat=", 0) == 0 || s.rfind("lon=", 0) == 0) && s.compare(0, 4, t, 0, 4) == 0;
    if (!angle || std::fabs(std::stod(s.substr(4)) - std::stod(t.substr(4))) > 2e-12) return false;
  }
  return !(y >> t);
}

std::vector<std::string> Table() {
  tw::testing::FakeG2Host host;
  CGPSConfig config;
  std::vector<std::string> rows;
  for (const char* log :
       {"ac12.log", "gr8013-w.log", "isync.log", "nmea-fuzzy-cases.log", "polarx2.log", "rst39.log"}) {
    struct Reader {
      const char* name;
      std::unique_ptr<G2Base> driver;
    } readers[] = {{"nmea", std::make_unique<G2NMEA>(&config, nullptr)},
                   {"hemisphere", std::make_unique<G2Hemisphere>(&config, nullptr)},
                   {"thales", std::make_unique<G2Thales>(&config, nullptr)}};
    std::ifstream in(std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/" + log);
    EXPECT_TRUE(in.good()) << log;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      const bool gga = line.size() > 6 && line[0] == '$' && line.compare(3, 4, "GGA,") == 0;
      for (Reader& r : readers) {
        const int answer = r.driver->ParseData(line.c_str(), static_cast<int>(line.size()));
        if (!gga) continue;
        G2Data d;
        r.driver->GetLatestData(d);
        rows.push_back(Row(std::string(log) + ":" + std::to_string(number), r.name, answer, d));
      }
    }
  }
  return rows;
}

TEST(GgaTable, TheThreeDriversReadTheRecordedSentencesAsTheTableSays) {
  const std::vector<std::string> got = Table();
  if (const char* out = std::getenv("TW_GGA_TABLE_OUT")) {
    std::ofstream file(out);
    for (const std::string& row : got) file << row << "\n";
  }
  std::ifstream in(std::string(TW_TEST_DATA_DIR) + "/gga-decodings.txt");
  ASSERT_TRUE(in.good());
  std::vector<std::string> want;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) want.push_back(line);
  ASSERT_EQ(got.size(), want.size());
  ASSERT_GT(got.size(), 200u);
  for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(SameRow(got[i], want[i])) << got[i] << "\n" << want[i];
}

// A height is the altitude above the geoid plus the geoid's separation: a sentence that leaves
// either out gives no height, whatever the fix before it gave, and a point from it has none.
TEST(GgaTable, AHeightTheSentenceDoesNotGiveIsNone) {
  tw::testing::FakeG2Host host;
  CGPSConfig config;
  struct Case {
    const char* what;
    const char* altitudeAndSeparation;  // fields 10 to 13
    double height;
  } cases[] = {
      {"both", "110.000,M,47.500,M", 157.5},
      {"a separation of zero", "110.000,M,0.0,M", 110.0},
      {"no separation", "110.000,M,,M", kNullValue},
      {"no altitude", ",M,47.500,M", kNullValue},
      {"neither", ",,,", kNullValue},
  };
  for (const char* driver : {"nmea", "hemisphere", "thales"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(driver) + ": " + c.what);
      std::unique_ptr<G2Base> d;
      if (std::string(driver) == "nmea") d = std::make_unique<G2NMEA>(&config, nullptr);
      else if (std::string(driver) == "hemisphere") d = std::make_unique<G2Hemisphere>(&config, nullptr);
      else d = std::make_unique<G2Thales>(&config, nullptr);
      // A fix with a height first: the next one must not keep it.
      const std::string before =
          tw::testing::Nmea("GPGGA,120000.00,5006.1234,N,00841.2345,E,4,12,0.8,200.0,M,10.0,M,1.0,0001");
      const std::string gga = tw::testing::Nmea(std::string("GPGGA,120001.00,5006.1235,N,00841.2346,E,4,12,0.8,") +
                                                c.altitudeAndSeparation + ",1.0,0001");
      d->ParseData(before.c_str(), static_cast<int>(before.size()));
      d->ParseData(gga.c_str(), static_cast<int>(gga.size()));
      G2Data r;
      d->GetLatestData(r);
      EXPECT_NEAR(r.Position.Latitude, 50 + 6.1235 / 60, 1e-12);
      EXPECT_EQ(r.Position.SolutionType, gnss::kSolRtkFixed);
      EXPECT_DOUBLE_EQ(r.Position.Height, c.height);
    }
  }
}

}  // namespace
