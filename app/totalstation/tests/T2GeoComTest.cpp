#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/totalstation/T2.h"
#include "app/totalstation/tests/LineLink.h"
#include "platform/system/Threads.h"
#include "testing/instruments/PortTestClock.h"
#include "testing/instruments/GeoComSimulator.h"
#include "testing/instruments/PseudoTerminal.h"
#include "testing/WaitFor.h"

namespace {

using tw::testing::GeoComSimulator;
using tw::testing::PseudoTerminal;

constexpr uint32_t kFlexLine = 0x10010;

class GeoComLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.ok());
    pty_.MapTo(L"COM9:");
    ASSERT_EQ(t2_.SelectModel(kFlexLine), 1);
    T2PortSettings s;
    s.port = 9;
    s.baud = 115200;
    t2_.SetPortSettings(s);
  }
  void TearDown() override { t2_.Disconnect(); }

  tw::testing::PortTestClock clock_;
  PseudoTerminal pty_;
  GeoComSimulator sim_{pty_};
  T2 t2_;
};

TEST_F(GeoComLink, ConnectWakesTheInstrumentAndMeasures) {
  ASSERT_EQ(t2_.Connect(), 1);
  EXPECT_EQ(t2_.IsConnected(), 1);
  const auto wake = sim_.Requests();
  ASSERT_FALSE(wake.empty());
  EXPECT_EQ(wake[0], "%R1Q,111,111:1");

  sim_.Aim(123.4567, 87.25, 42.1234);
  const T2Model m = t2_.ModelCopy();
  ASSERT_EQ(t2_.SendCommand(m.measureDistance.text, m.measureDistance.length, m.separator, m.measureDistanceWait), 1);
  const T2ReplyData r = t2_.Reply();
  EXPECT_EQ(r.status, kT2StatusOk);
  EXPECT_NEAR(r.hz, 123.4567, 1e-9);
  EXPECT_NEAR(r.zenith, 87.25, 1e-9);
  EXPECT_DOUBLE_EQ(r.slopeDistance, 42.1234);
  EXPECT_DOUBLE_EQ(r.streamDistance, 42.1234);
  EXPECT_EQ(r.streamNew, 1);
  EXPECT_EQ(t2_.LastCommand(), "");

  ExpectDisconnectWaitsOutNothing(clock_, t2_);
}

// Replies to "%R1Q,2107,2107:1": whether they answer it and what they leave in the record.
TEST_F(GeoComLink, AngleRepliesAnswerOnlyTheirRequest) {
  ASSERT_EQ(t2_.Connect(), 1);
  struct Case {
    const char* reply;
    int answered;
    int status;
    double hz;
  };
  const Case cases[] = {
      {"%R1P,0,2107:0,1.5707963267949,1.5707963267949\r\n", 1, kT2StatusOk, 90.0},
      {"%R1P,0,2108:0,1.5707963267949,1.5707963267949\r\n", 0, kT2StatusOk, kT2Unset},  // another request
      {"%R1P,0,2107:1284,1.0,1.0\r\n", 1, kT2StatusUnusable, 57.2957795130822},
      {"%R1P,0,2107:1283,0.5,1.0\r\n", 1, kT2StatusAnglesPending, 28.6478897565411},
      {"%R1P,0,2107:0,1.57\r\n", 0, kT2StatusOk, kT2Unset},     // a field missing
      {"%R1P,0,2107:0,abc,1.0\r\n", 0, kT2StatusOk, kT2Unset},  // damaged value
      {"%R1P,0,2107\r\n", 0, kT2StatusOk, kT2Unset},            // no return code
      {"\x01\xff\xfe garbage \r\n", 0, kT2StatusOk, kT2Unset},
      {"%R1P,0,2107:8710\r\n", 0, kT2StatusNotFound, kT2Unset},  // no angles: no answer
  };
  sim_.Aim(10.0, 80.0, 5.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // A good reading first; a reply that is no answer leaves it (and its status) in place.
    ASSERT_EQ(t2_.SendCommand("%R1Q,2107,2107:1\r\n", 0, '\n', 1), 1);
    sim_.SetNextReply(c.reply);
    EXPECT_EQ(t2_.SendCommand("%R1Q,2107,2107:1\r\n", 0, '\n', 1), c.answered);
    const T2ReplyData r = t2_.Reply();
    EXPECT_EQ(r.status, c.status);
    EXPECT_NEAR(r.hz, c.hz == kT2Unset ? 10.0 : c.hz, 1e-9);
  }
}

TEST_F(GeoComLink, ASilentInstrumentFailsTheConnectAndAVanishedOneDropsIt) {
  sim_.SetFault(GeoComSimulator::Fault::Silent);
  clock_.Hold();  // only the waits that run out move the time
  const int64_t start = clock_.SteadyMs();
  {
    tw::testing::PortTestClock::NothingComes silent(clock_);
    EXPECT_EQ(t2_.Connect(), 0);
  }
  const int64_t waited = clock_.SteadyMs() - start;
  clock_.Flow();
  EXPECT_EQ(t2_.LastErrorText(), T2::kTextNoCommunication);
  EXPECT_EQ(t2_.IsConnected(), 0);
  // Six tries of the three wake-up commands with one-second waits (the pre-delay passes at once
  // on the test clock); three seconds of room.
  EXPECT_LT(waited, (6 * 3 + 3) * int64_t{t2_.SecondMs()});

  sim_.SetFault(GeoComSimulator::Fault::None);
  ASSERT_EQ(t2_.Connect(), 1);
  pty_.CloseMaster();
  EXPECT_TRUE(tw::testing::WaitUntil("the link dropped", [&] { return t2_.IsConnected() == 0; }));
  // An exchange on the gone device fails at once: it waits for no reply. With the clock held, a
  // wait of this thread ends at its time-out at once and moves the clock on.
  clock_.Hold();
  const int64_t before = clock_.SteadyMs();
  {
    tw::testing::PortTestClock::NothingComes nothing(clock_);
    EXPECT_EQ(t2_.SendCommand("%R1Q,2107,2107:1\r\n", 0, '\n', 5), 0);
  }
  EXPECT_EQ(clock_.SteadyMs() - before, 0) << "the exchange waited for a reply";
  clock_.Flow();
}

// A measure that gets no answer says why (the instrument silent, or its link gone, not "no
// angles"); Connect on a lost link closes the dead port and connects the instrument back.
TEST_F(GeoComLink, AMeasureWithoutAnAnswerSaysWhyAndConnectComesBack) {
  ASSERT_EQ(t2_.Connect(), 1);
  sim_.SetFault(GeoComSimulator::Fault::Silent);
  TSObservation obs{};
  EXPECT_EQ(t2_.Measure(obs, 2), 0);
  EXPECT_EQ(t2_.LastMeasureError(), kT2StatusError);
  pty_.CloseMaster();
  ASSERT_TRUE(tw::testing::WaitUntil("the link dropped", [&] { return t2_.IsConnected() == 0; }));
  EXPECT_EQ(t2_.Measure(obs, 2), 0);
  EXPECT_EQ(t2_.LastMeasureError(), kT2StatusLinkLost);

  PseudoTerminal back;
  ASSERT_TRUE(back.ok());
  back.MapTo(L"COM9:");
  GeoComSimulator sim(back);
  sim.Aim(30, 91, 50);
  ASSERT_EQ(t2_.Connect(), 1);
  EXPECT_EQ(t2_.Measure(obs, 2), 1);
  EXPECT_NEAR(obs.HorizAngle, 30, 1e-9);
  t2_.Disconnect();
}

// A model whose replies no parser reads fails its connect at once: it opens no port and waits for
// no answer, though its port is there (a line nobody answers on). With the clock held, a wait of
// this thread ends at its time-out at once and moves the clock on.
TEST(T2Link, ModelsWithoutAParserAndUnknownCodes) {
  tw::testing::PortTestClock clock;
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  pty.MapTo(L"COM9:");
  T2 t2;
  EXPECT_EQ(t2.SelectModel(0x12345), 0);
  ASSERT_EQ(t2.SelectModel(0x80000000u), 1);  // ELTA (Old Style): no reply parser
  T2PortSettings s;
  s.port = 9;
  t2.SetPortSettings(s);
  clock.Hold();
  const int64_t start = clock.SteadyMs();
  {
    tw::testing::PortTestClock::NothingComes nothing(clock);
    EXPECT_EQ(t2.Connect(), 0);
  }
  EXPECT_EQ(t2.LastErrorText(), T2::kTextNoCommunication);
  EXPECT_EQ(clock.SteadyMs() - start, 0) << "the connect waited for an answer";
  EXPECT_EQ(clock.PausedMs(), 0) << "the connect paused";
  EXPECT_EQ(t2.PortsOpen(), 0);
  EXPECT_EQ(t2.SendCommand("x\r\n", 0, '\n', 1), 0);
  clock.Flow();
}

}  // namespace

namespace {

// A reply as the port hands it over: the line end already cut off.
int Answer(T2& t2, const char* pending, const std::string& reply) {
  t2.SetPendingCommand(pending);
  return t2.DispatchReply(reply.c_str(), static_cast<int>(reply.size()), 0);
}

// The instrument's name and configuration adapt the model's commands.
TEST(GeoComReplies, NameAndConfigurationAdaptTheCommands) {
  T2 t2;
  ASSERT_EQ(t2.SelectModel(0x10001), 1);
  const std::string tableAtr = t2.ModelCopy().atrOn.text;
  ASSERT_EQ(Answer(t2, "%R1Q,5004,5004:\r\n", "%R1P,0,5004:0,\"TS30\""), 1);
  EXPECT_EQ(t2.ModelCopy().atrOn.text, tableAtr);
  EXPECT_NE(t2.Reply().infoModel.find(L"TS30"), std::wstring::npos);
  ASSERT_EQ(Answer(t2, "%R1Q,5004,5004:\r\n", "%R1P,0,5004:0,\"TCRA1800\""), 1);
  T2Model m = t2.ModelCopy();
  EXPECT_STREQ(m.atrOn.text, "%R1Q,9018,9018:1\r\n");
  EXPECT_EQ(m.atrOn.length, 18);
  EXPECT_EQ(m.edmModes[3].command.length, -1);
  EXPECT_EQ(m.edmModes[4].command.length, 0);

  T2 full;
  ASSERT_EQ(full.SelectModel(0x10001), 1);
  ASSERT_EQ(Answer(full, "%R1Q,5035,5035:\r\n", "%R1P,0,5035:0,1,3600,0"), 1);  // 0x800|0x400|0x200|0x10
  EXPECT_EQ(full.ModelCopy().searchModes, t2models::At(t2models::IndexOf(0x10001))->searchModes);
  ASSERT_EQ(Answer(full, "%R1Q,5035,5035:\r\n", "%R1P,0,5035:0,1,0,0"), 1);
  m = full.ModelCopy();
  EXPECT_EQ(m.searchModes, 0x20);
  EXPECT_EQ(full.CurrentProfile().search.mode, 0x20);
  EXPECT_EQ(m.laserOn.length, 0);
  EXPECT_EQ(m.guideLight3.length, 0);
  EXPECT_EQ(Answer(full, "%R1Q,5035,5035:\r\n", "%R1P,0,5035:0,1"), 0);  // no bits

  ASSERT_EQ(Answer(full, "%R1Q,6021,6021:\r\n", "%R1P,0,6021:0,1"), 1);
  EXPECT_EQ(full.PrismLocked(), 1);
  ASSERT_EQ(Answer(full, "%R1Q,5003,5003:\r\n", "%R1P,0,5003:0,123456"), 1);
  EXPECT_NE(full.Reply().infoSerial.find(L"123456"), std::wstring::npos);
}

}  // namespace
