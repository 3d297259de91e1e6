// The position replies of the receivers that answer a query with one sentence or record (the
// GREIS NAVPOS record, the Leica TPV reply, the NovAtel OEM3 PRTKA log), as each protocol lays
// them out: a reply with its height gives that height less the antenna; the next reply with the
// height field empty gives no height (the null value), never the fix before's.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "app/gnss/GnssProfile.h"
#include "app/gnss/drivers/G2Javad.h"
#include "app/gnss/drivers/G2Leica.h"
#include "app/gnss/drivers/G2Novatel3.h"
#include "platform/framework/values/NullValue.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/GrilScript.h"
#include "testing/gnss/NmeaText.h"

namespace {

// The OEM3 driver reads its logs only as the answer of a query.
class QueriedOem3 : public G2Novatel3 {
 public:
  using G2Novatel3::G2Novatel3;
  void Query(const char* command) { SetPendingCommand(command, static_cast<int>(std::strlen(command))); }
};

int FeedReply(G2Base& driver, const std::string& reply) {
  return driver.ParseData(reply.data(), static_cast<int>(reply.size()));
}

TEST(PositionReplyHeights, AnEmptyHeightFieldGivesNoHeight) {
  tw::testing::FakeG2Host host;
  CGPSConfig config;
  config.Profile().AntennaHeight = 1.5;
  const double antenna = config.GetAntennaHeight(1);
  G2Javad javad(&config, nullptr);
  G2Leica leica(&config, nullptr, 0, 0);
  QueriedOem3 oem3(&config, nullptr);
  struct Row {
    const char* name;
    // The reply with its height field holding the text.
    std::function<std::string(const std::string&)> reply;
    std::function<int(G2Base&, const std::string&)> feed;
    G2Base* driver;
  } rows[] = {
      {"NAVPOS",
       [](const std::string& h) {
         return tw::testing::GrilRecord("NP0A0,NAVPOS,x,123456.00,0,R,{8,4},x,N51d07m00.000000s,W114d02m00.000000s," +
                                        h + ",x,x,0.9,1.2,0.011,0.025,36.0,x,271.5,x,x,x,x,x,1.5");
       },
       FeedReply, &javad},
      {"TPV",
       [](const std::string& h) {
         return tw::testing::Nmea("PLEIR,TPV,101530.00,050724,1,0,0,254,0,0,0,0,-4730.5,00830.0," + h +
                                  ",0.01,0.02,0.03,,,0.9,1.2,0,0,0,11");
       },
       FeedReply, &leica},
      {"PRTKA",
       [](const std::string& h) {
         return tw::testing::Nmea("PRTKA,1277,412345.00,1.5,9,x,x,51.1164,-114.0384," + h +
                                  ",x,x,0.011,0.012,0.025,0,1,4,x,119");
       },
       [&oem3](G2Base& d, const std::string& reply) {
         oem3.Query("log prtka,once\r\n");
         return FeedReply(d, reply);
       },
       &oem3},
  };
  for (Row& r : rows) {
    const G2DataPosition& p = r.driver->m_WorkingData.Position;
    r.feed(*r.driver, r.reply("1061.250"));
    EXPECT_NE(p.SolutionType, gnss::kSolNone) << r.name;
    EXPECT_NEAR(p.Height, 1061.25 - antenna, 1e-9) << r.name;
    r.feed(*r.driver, r.reply(""));
    EXPECT_NE(p.SolutionType, gnss::kSolNone) << r.name;
    EXPECT_EQ(p.Height, kNullValue) << r.name;
    // A height again is read again.
    r.feed(*r.driver, r.reply("1062.000"));
    EXPECT_NEAR(p.Height, 1062.0 - antenna, 1e-9) << r.name;
  }
}

}  // namespace
