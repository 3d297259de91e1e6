// The "$J" receiver driver: its command lists and the application switch against the simulator
// over a pseudo-terminal, the reply rules (each reply answers only its own command), and the
// sentences of two recorded receivers against gpsd's decoding of the same logs.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "app/gnss/GnssTime.h"
#include "app/gnss/drivers/G2Hemisphere.h"
#include "platform/deviceport/PortFramer.h"
#include "testing/gnss/HemisphereScript.h"
#include "testing/gnss/NmeaText.h"
#include "testing/gnss/ReceiverLink.h"
#include "testing/gnss/WaitFor.h"

namespace {

using namespace tw::testing;

int Feed(G2Base& d, const std::string& m) { return d.ParseData(m.data(), static_cast<int>(m.size())); }

class HemisphereLink : public ReceiverLink<G2Hemisphere, HemisphereScript> {
 protected:
  HemisphereLink() : ReceiverLink(63, 0x40001) {}
};

TEST_F(HemisphereLink, ConnectAndQueriesSendTheCommandListsVerbatim) {
  config.Profile().ToleranceSVMask[0] = 15;
  ASSERT_EQ(Connect(), 1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"$JOFF", "$JMASK,15", "$JNP,7", "$JOFF", "$JASC,D1,1", "$JASC,GPZDA,1",
                                              "$JASC,GPGSA,1", "$JASC,GPGSV,1", "$JASC,GPVTG,1", "$JASC,GPGST,1",
                                              "$JASC,GPGGA,1"}));
  EXPECT_EQ(driver->RequestHardwareInfo(), 1);
  EXPECT_EQ(driver->RequestCorrectionInfo(), 1);
  G2Data d;
  ASSERT_TRUE(WaitFor([&] { return driver->GetLatestData(d) && !d.LBand.SubscriptionText.IsEmpty(); }));
  EXPECT_EQ(d.Hardware.InfoText[0], L"810133");
  EXPECT_EQ(d.Hardware.InfoText[3], L"4.2Aa02b");
  EXPECT_EQ(d.Hardware.InfoText[5], L"DGPS");
  EXPECT_EQ(d.LBand.SerialNumber, L"810133");
  EXPECT_DOUBLE_EQ(d.LBand.Frequency, 1551489000.0);
  EXPECT_EQ(d.LBand.BaudRate, 1200);
  EXPECT_EQ(d.LBand.SubscriptionText, L"Subscribed");
  // Elevation masks above 60 degrees (or negative) are refused without sending.
  Take();
  EXPECT_EQ(driver->SetElevationMask(61), 0);
  EXPECT_EQ(driver->SetElevationMask(-1), 0);
  EXPECT_EQ(driver->SetElevationMask(60), 1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"$JMASK,60"}));
}

TEST_F(HemisphereLink, RepliesAnswerOnlyTheirOwnCommand) {
  ASSERT_EQ(Connect(), 1);
  // The receiver answers the firmware query with its identity reply: the query is not answered.
  script.SetAnswer("$JT", "$>JI,810133,1,3,x,x,x,4.2,81,SX2i\r\n");
  EXPECT_EQ(driver->RequestHardwareInfo(), 0);
  // A plain "$>" does not answer an identity query.
  script.SetAnswer("$JI", "$>\r\n");
  script.SetAnswer("$JT", "$>JT,DGPS\r\n");
  EXPECT_EQ(driver->RequestHardwareInfo(), 0);
}

TEST_F(HemisphereLink, LinkSwitchesApplications) {
  ASSERT_EQ(Connect(), 1);
  driver->m_restartPauseMs = 20;
  auto& p = config.Profile();
  // Before the receiver named its applications, no SBAS link.
  p.CorrectionMode = 16;
  script.SetAnswer("$JAPP", "");
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(driver->m_LinkActive.load(), 1);
  // Already running the WAAS application: no switch, only "$JDIFF,WAAS".
  script.SetAnswer("$JAPP", "$>JAPP,WAAS,LBAND,1,2\r\n");
  Take();
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  auto c = Take();
  EXPECT_EQ(std::vector<std::string>(c.begin() + 1, c.begin() + 3), (std::vector<std::string>{"$JAPP", "$JDIFF,WAAS"}));
  // L-band: the switch to application 2, its restart, then the L-band settings into the record.
  p.CorrectionMode = 32;
  G2RadioInfo record;
  EXPECT_EQ(driver->StartLink(3, &record, 0, 0, 0, 0), 1);
  c = Take();
  EXPECT_EQ(std::vector<std::string>(c.begin() + 1, c.begin() + 5),
            (std::vector<std::string>{"$JAPP", "$JAPP,2", "$JDIFF,LBAND", "$JFREQ"}));
  EXPECT_DOUBLE_EQ(record.frequency, 1551489000.0);
  EXPECT_TRUE(host.WaitTextSeen(L"<15154>"));
  record.frequency = 1545985000.0;
  EXPECT_EQ(driver->StartLink(4, &record, 0, 0, 0, 0), 1);
  c = Take();
  EXPECT_NE(std::find(c.begin(), c.end(), "$JFREQ,1545985,1200"), c.end());
  // Other correction modes fail; no link restarts the outputs and answers 1.
  p.CorrectionMode = 4;
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 0);
  p.CorrectionMode = 1;
  EXPECT_EQ(driver->StartLink(1, nullptr, 0, 0, 0, 0), 1);
  EXPECT_EQ(driver->StopLink(), 1);
  EXPECT_EQ(driver->m_LinkActive.load(), 0);
}

TEST(HemisphereParser, SentenceRules) {
  FakeG2Host host;
  CGPSConfig config;
  G2Hemisphere h(&config, nullptr);
  G2Data& w = h.m_WorkingData;
  struct Quality {
    int q, solution;
  } qualities[] = {{1, gnss::kSolAutonomous}, {2, gnss::kSolDgps}, {3, gnss::kSolRtkFixed}, {4, gnss::kSolRtkFixed},
                   {5, gnss::kSolRtkFloat},   {6, gnss::kSolNone}, {9, gnss::kSolSbas},     {0, gnss::kSolNone}};
  for (const auto& k : qualities) {
    const std::string gga =
        Nmea("GPGGA,123519.00,4807.038,N,01131.000,E," + std::to_string(k.q) + ",08,0.9,545.4,M,46.9,M,2.0,0031");
    EXPECT_EQ(Feed(h, gga), 0);
    EXPECT_EQ(w.Position.SolutionType, k.solution) << k.q;
  }
  EXPECT_NEAR(w.Position.Latitude, 48.1173, 1e-9);
  EXPECT_NEAR(w.Position.Height, 592.3, 1e-9);
  EXPECT_EQ(w.Correction.StationId, L"0031");
  // ZDA with one-digit day and month: the date 050309 stamps the next GGA.
  Feed(h, Nmea("GPZDA,123519.00,5,3,2009,00,00"));
  Feed(h, Nmea("GPGGA,123519.00,4807.038,N,01131.000,E,4,08,0.9,545.4,M,46.9,M,,"));
  EXPECT_EQ(w.Position.Time, gnss::UtcFromFields(2009, 3, 5, 12, 35, 19));
  // RD1 lock values; a sentence failing its check changes nothing.
  Feed(h, Nmea("RD1,1,2,3,4,20,45.5"));
  EXPECT_EQ(w.LBand.TrackingStatus, L"Excellent Data");
  Feed(h, Nmea("RD1,1,2,3,4,21,45.5"));
  EXPECT_EQ(w.LBand.TrackingStatus, L"Poor Data");
  std::string bad = Nmea("GPGGA,123519.00,1000.000,N,01131.000,E,4,08,0.9,545.4,M,46.9,M,,");
  bad[20] = '9';
  const int failures = h.m_ChecksumFailures.load();
  Feed(h, bad);
  EXPECT_EQ(h.m_ChecksumFailures.load(), failures + 1);
  EXPECT_NEAR(w.Position.Latitude, 48.1173, 1e-9);
  // Replies without a pending command answer nothing.
  EXPECT_EQ(Feed(h, "$>"), 0);
  EXPECT_EQ(Feed(h, "$>JAPP,WAAS,LBAND,1,2"), 0);
  EXPECT_EQ(h.m_WaasApp.load(), 1);
  EXPECT_EQ(h.m_LBandApp.load(), 2);
}

// A fix the receiver computed from no satellites is no position, as for the other drivers: the
// record says so until a real fix comes.
TEST(HemisphereParser, AnAutonomousFixFromNoSatellitesIsNoPosition) {
  FakeG2Host host;
  CGPSConfig config;
  G2Hemisphere h(&config, nullptr);
  Feed(h, Nmea("GPGGA,201429.00,4120.3657,N,07542.3644,W,1,05,1.2,252.14,M,-33.430,M,,"));
  G2Data r;
  h.GetLatestData(r);
  ASSERT_EQ(r.Position.SolutionType, gnss::kSolAutonomous);
  EXPECT_EQ(Feed(h, Nmea("GPGGA,201430.00,4120.3657,N,07542.3644,W,1,00,,252.14,M,-33.430,M,,")), 0);
  h.GetLatestData(r);
  EXPECT_EQ(r.Position.SolutionType, gnss::kSolNone);
  EXPECT_EQ(r.Satellites.SatellitesUsed, 0);
  EXPECT_FALSE(r.ReceiverStatus.IsEmpty());
  Feed(h, Nmea("GPGGA,201431.00,4120.3658,N,07542.3644,W,1,04,1.5,252.14,M,-33.430,M,,"));
  h.GetLatestData(r);
  EXPECT_EQ(r.Position.SolutionType, gnss::kSolAutonomous);
  EXPECT_NEAR(r.Position.Latitude, 41 + 20.3658 / 60, 1e-12);
  EXPECT_TRUE(r.ReceiverStatus.IsEmpty());
}

// gpsd's decoding of two recorded receivers (the .chk files): every GGA position and every GST
// sigma set ours reads is one of gpsd's, and none of gpsd's is missed.
TEST(HemisphereParser, RecordedLogsGiveGpsdPositionsAndSigmas) {
  for (const char* name : {"isync.log", "polarx2.log"}) {
    const std::string dir = std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/";
    auto number = [](const std::string& line, const std::string& key, double& out) {
      const size_t at = line.find("\"" + key + "\":");
      if (at == std::string::npos) return false;
      out = std::atof(line.c_str() + at + key.size() + 3);
      return true;
    };
    std::vector<std::array<double, 3>> tpv, gst;
    std::ifstream chk(dir + name + ".chk");
    for (std::string line; std::getline(chk, line);) {
      std::array<double, 3> v;
      if (line.find("\"class\":\"TPV\"") != std::string::npos && number(line, "lat", v[0]) &&
          number(line, "lon", v[1])) {
        if (!number(line, "altHAE", v[2])) v[2] = NAN;  // a 2-D fix: no height to compare
        tpv.push_back(v);
      }
      if (line.find("\"class\":\"GST\"") != std::string::npos && number(line, "lat", v[0]) &&
          number(line, "lon", v[1]) && number(line, "alt", v[2]))
        gst.push_back(v);
    }
    ASSERT_FALSE(tpv.empty()) << name;
    ASSERT_FALSE(gst.empty()) << name;
    FakeG2Host host;
    CGPSConfig config;
    G2Hemisphere h(&config, nullptr);
    std::ifstream log(dir + name);
    std::vector<std::array<double, 3>> ours, sigmas;
    for (std::string line; std::getline(log, line);) {
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
      if (line.empty() || line[0] != '$') continue;
      Feed(h, line);
      const auto& p = h.m_WorkingData.Position;
      if (line.compare(0, 6, "$GPGGA") == 0) ours.push_back({p.Latitude, p.Longitude, p.Height});
      if (line.compare(0, 6, "$GPGST") == 0) sigmas.push_back({p.SigmaNorth, p.SigmaEast, p.SigmaHeight});
    }
    auto near = [](const std::array<double, 3>& a, const std::array<double, 3>& b, double tol) {
      return std::fabs(a[0] - b[0]) < tol && std::fabs(a[1] - b[1]) < tol &&
             (std::isnan(a[2]) || std::isnan(b[2]) || std::fabs(a[2] - b[2]) < 1e-3);
    };
    auto covered = [&](const std::vector<std::array<double, 3>>& from, const std::vector<std::array<double, 3>>& in,
                       double tol) {
      for (const auto& a : from) {
        bool found = false;
        for (const auto& b : in) found = found || near(a, b, tol);
        if (!found) return false;
      }
      return true;
    };
    EXPECT_TRUE(covered(tpv, ours, 1e-8)) << name;
    EXPECT_TRUE(covered(sigmas, gst, 1e-9)) << name;
    EXPECT_TRUE(covered(gst, sigmas, 1e-9)) << name;
  }
}

}  // namespace
