// The register instruments: the trigger and servo series and the 5600 end to end over a
// pseudo-terminal, and the replies of their parsers and of the 5600 Robot's as tables.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/totalstation/T2.h"
#include "app/totalstation/tests/LineLink.h"
#include "app/totalstation/tests/T2TestHost.h"
#include "testing/instruments/LineInstrumentSimulator.h"
#include "testing/instruments/PseudoTerminal.h"

namespace {

using tw::testing::LineInstrumentSimulator;
using tw::testing::PseudoTerminal;
using Family = LineInstrumentSimulator::Family;

constexpr uint32_t kAutoTriggerV1 = 0x200001, kAutoTriggerV2 = 0x200002, kManualTrigger = 0x200004,
                   kWithServo = 0x200008, k5600 = 0x80002, k5600Robot = 0x80001;

// Each model connects, measures the aimed target and its angles, and disconnects at once.
TEST(RegisterInstruments, ConnectMeasureDisconnect) {
  struct Case {
    const char* name;
    Family family;
    uint32_t code;
  };
  const Case cases[] = {
      {"Auto Trigger v1", Family::TriggerSeries, kAutoTriggerV1},
      {"Auto Trigger v2", Family::TriggerSeries, kAutoTriggerV2},
      {"Manual Trigger", Family::TriggerSeries, kManualTrigger},
      {"With Servo", Family::TriggerSeries, kWithServo},
      {"5600", Family::Register5600, k5600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineLink link(c.family, c.code);
    TSObservation obs{}, angles{};
    ASSERT_NO_FATAL_FAILURE(link.MeasureAimedTarget(obs, angles));
    EXPECT_NEAR(angles.Zenith, 87.25, 1e-9);
    link.DisconnectQuickly();
  }
}

// The distance register is in the job's unit; a silent instrument fails the connect, an
// unreadable register fails the measurement instead of storing a value.
TEST(RegisterInstruments, UnitsSilenceAndFaultyRecords) {
  {
    LineLink link(Family::TriggerSeries, kAutoTriggerV1);
    link.host.unitPerMetre = 1 / 0.3048;  // the job in feet
    link.sim.Aim(10, 90, 100);            // the instrument answers 9=100.000 (feet)
    ASSERT_EQ(link.t2.Connect(), 1);
    TSObservation obs{};
    ASSERT_EQ(link.t2.Measure(obs, 1), 1);
    EXPECT_NEAR(link.t2.Reply().slopeDistance, 30.48, 1e-9);
    link.sim.SetFault(LineInstrumentSimulator::Fault::Error);  // "7=" without a value
    TSObservation angles{};
    EXPECT_EQ(link.t2.Measure(angles, 2), 0);
  }
  {
    LineLink link(Family::Register5600, k5600);
    link.sim.SetFault(LineInstrumentSimulator::Fault::Silent);
    link.clock.Hold();  // only the waits that run out move the time
    const int64_t start = link.clock.SteadyMs();
    {
      tw::testing::PortTestClock::NothingComes silent(link.clock);
      EXPECT_EQ(link.t2.Connect(), 0);
    }
    EXPECT_EQ(link.t2.LastErrorText(), T2::kTextNoCommunication);
    EXPECT_LT(link.clock.SteadyMs() - start, 30 * int64_t{link.t2.SecondMs()});
    link.clock.Flow();
  }
}

struct ReplyCase {
  const char* name;
  const char* pending;
  std::string reply;
  int result;
};

int Feed(T2& t2, const char* pending, const std::string& reply) {
  t2.SetPendingCommand(pending);
  return t2.DispatchReply(reply.c_str(), static_cast<int>(reply.size()), 0);
}

TEST(RegisterInstruments, TriggerSeriesAnd5600Replies) {
  ScriptedT2Host host;
  T2 t2;
  t2.SetHost(&host);
  t2.SelectModel(kAutoTriggerV1);
  // All registers on lines of their own.
  t2.SetReplyStatus(0);
  ASSERT_EQ(Feed(t2, "RG\r\n", "7=123.4500\r\n8=90.0000\r\n9=12.345\r\n\x04"), 1);
  T2ReplyData r = t2.Reply();
  EXPECT_NEAR(r.hz, 123.75, 1e-12);
  EXPECT_NEAR(r.zenith, 90, 1e-12);
  EXPECT_NEAR(r.slopeDistance, 12.345, 1e-12);
  EXPECT_EQ(r.status, kT2StatusOk);
  // A register without its value spoils the record.
  t2.SetReplyStatus(kT2StatusAnglesPending);
  EXPECT_EQ(Feed(t2, "RG\r\n", "7=\r\n8=90.0000\r\n\x04"), 0);
  EXPECT_EQ(t2.Reply().status, kT2StatusAnglesPending);
  // A distance line cut from an earlier answer does not answer a new request for the angles.
  t2.SetReplyStatus(kT2StatusAnglesPending);
  ASSERT_EQ(Feed(t2, "RG,8\r\n", "8=not a value"), 0);
  {
    T2 fresh;
    fresh.SetHost(&host);
    fresh.SelectModel(kManualTrigger);
    fresh.SetReplyStatus(kT2StatusAnglesPending);
    EXPECT_EQ(Feed(fresh, "RG\r\n", "\n9=42.123\r"), 0);
    EXPECT_EQ(fresh.Reply().status, kT2StatusAnglesPending);
  }
  {
    // The manual trigger's lines come one by one: a read of the angles is answered at its
    // register 8, and the distance line and the EOT after it are that answer's tail, not the
    // answer of the read sent meanwhile, which its own lines answer.
    T2 manual;
    manual.SetHost(&host);
    manual.SelectModel(kManualTrigger);
    manual.SetReplyStatus(kT2StatusAnglesPending);
    EXPECT_EQ(Feed(manual, "RG\r\n", "7=123.3000\r"), 0);
    EXPECT_EQ(Feed(manual, "RG\r\n", "\n8=87.1500\r"), 1);
    manual.SetReplyStatus(kT2StatusNoDistance);  // the next read: angles and distance
    EXPECT_EQ(Feed(manual, "RG\r\n", "\n9=42.123\r"), 0);
    EXPECT_EQ(Feed(manual, "RG\r\n", "\n\x04"), 0);
    EXPECT_EQ(manual.Reply().status, kT2StatusNoDistance);
    EXPECT_EQ(Feed(manual, "RG\r\n", "7=124.0000\r"), 0);
    EXPECT_EQ(Feed(manual, "RG\r\n", "\n8=87.1500\r"), 0);
    EXPECT_EQ(Feed(manual, "RG\r\n", "\n9=43.000\r"), 1);
    EXPECT_NEAR(manual.Reply().slopeDistance, 43.0, 1e-9);
    EXPECT_EQ(Feed(manual, "TG\r\n", "\n\x04"), 0);  // the tail's EOT acknowledges no trigger
    EXPECT_EQ(Feed(manual, "TG\r\n", "\x04"), 1);
  }

  const ReplyCase trigger[] = {
      {"one register", "RG,7\r\n", "7=45.3000\r\n\x04", 1}, {"another register", "RG,7\r\n", "8=45.3000\r\n\x04", 0},
      {"two values", "RG,7\r\n", "7=45.3000=1\r\n\x04", 0}, {"write acknowledged", "WS=PH50V50\r\n", "\x04", 1},
      {"prompt after a trigger", "TG\r\n", ">", 1},         {"prompt after a read", "RG,7\r\n", ">", 0},
      {"nothing pending", "", "7=45.3000\r\n\x04", 0},      {"garbage", "RG\r\n", "\x7f\xff#?!\r\n\x04", 0},
  };
  for (const ReplyCase& c : trigger) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Feed(t2, c.pending, c.reply), c.result);
  }
  EXPECT_NEAR(t2.Reply().hz, 45.5, 1e-12);

  t2.SelectModel(k5600);
  const ReplyCase fiftySixHundred[] = {
      {"write prompt", "WS=P1\r\n", ">", 1},
      {"prompt to a read", "RG,7\r\n", ">", 0},
      {"angle", "RG,8\r\n", "8=87.1500", 1},
      {"distance to all registers", "RG\r\n", "9=42.123", 1},
      {"angle to all registers", "RG\r\n", "7=42.123", 0},
      {"distance without value", "RG\r\n", "9=", 0},
  };
  for (const ReplyCase& c : fiftySixHundred) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Feed(t2, c.pending, c.reply), c.result);
  }
  r = t2.Reply();
  EXPECT_NEAR(r.zenith, 87.25, 1e-12);
  EXPECT_NEAR(r.slopeDistance, 42.123, 1e-12);
}

TEST(RegisterInstruments, Robot5600Replies) {
  ScriptedT2Host host;
  T2 t2;
  t2.SetHost(&host);
  t2.SelectModel(k5600Robot);
  const ReplyCase writes[] = {
      {"measure start taken", "PV,4=1\x04", "240", 1},
      {"measure start refused", "PV,4=1\x04", "1", 0},
      {"lock on", "PV,15=1\x04", "159240", 1},
      {"radio", "PV,17=1\x04", "240.8", 0},
      {"modem", "AT&W\r", "0.6", 1},
      {"unknown register", "PV,99=1\x04", "240", 0},
      {"unreadable", "PV,4=1\x04", "OK", 0},
      {"init over the radio", "?\r\n", ">", 1},
      {"init without prompt", "?\r\n", "x", 0},
  };
  for (const ReplyCase& c : writes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Feed(t2, c.pending, c.reply), c.result);
  }
  // Lock and level state.
  ASSERT_EQ(Feed(t2, "RG,32\x04", "32=5"), 1);
  EXPECT_EQ(t2.PrismLocked(), 1);
  ASSERT_EQ(Feed(t2, "RG,8\x04", "8=100.0000"), 1);
  EXPECT_EQ(t2.Reply().status, kT2StatusOk);
  ASSERT_EQ(Feed(t2, "RG,32\x04", "32=12"), 1);
  EXPECT_EQ(t2.PrismLocked(), 2);
  ASSERT_EQ(Feed(t2, "RG,8\x04", "8=100.0000"), 1);
  EXPECT_EQ(t2.Reply().status, kT2StatusUnusable);    // compensator out of range
  EXPECT_EQ(Feed(t2, "RG,8\x04", "7=100.0000"), 0);   // another register
  ASSERT_EQ(Feed(t2, "PV,20=0\x04", "240"), 1);       // level mode: in range again
  ASSERT_EQ(Feed(t2, "RG,8\x04", "G,8=50.0000"), 1);  // "G," stands for "00": register 008
  EXPECT_NEAR(t2.Reply().zenith, 45, 1e-12);
  EXPECT_EQ(t2.Reply().status, kT2StatusOk);
  // Register reads of the information.
  ASSERT_EQ(Feed(t2, "RG,157\x04", "157=\"S6 HP\""), 1);
  EXPECT_NE(t2.Reply().infoModel.find(L"S6 HP"), std::wstring::npos);
  ASSERT_EQ(Feed(t2, "RG,13\x04", "13=4"), 1);
  EXPECT_NE(t2.Reply().infoBattery.find(L"80"), std::wstring::npos);
  EXPECT_EQ(Feed(t2, "RG,9\x04", "9=0"), 0);  // no distance

  // The stream record answers the pending angle with the whole record read, whatever its order.
  for (const char* record : {"A,166=100.00000,165=100.00000", "A,165=100.00000,166=100.00000"}) {
    SCOPED_TRACE(record);
    t2.SetReplyStatus(kT2StatusAnglesPending);
    ASSERT_EQ(Feed(t2, "Angle", std::string(record) + "\x04"), 1);
    const T2ReplyData r = t2.Reply();
    EXPECT_NEAR(r.hz, 90, 1e-12);
    EXPECT_NEAR(r.zenith, 90, 1e-12);
    EXPECT_EQ(r.status, kT2StatusOk);
    Feed(t2, "RG,8\x04", "8=0");  // a stale zenith before the next record
  }
  EXPECT_EQ(Feed(t2, "Distance", "D,9=12.5"), 1);
  EXPECT_DOUBLE_EQ(t2.Reply().slopeDistance, 12.5);
  EXPECT_EQ(Feed(t2, "Distance", "D,9"), 0);        // a key without value
  EXPECT_EQ(Feed(t2, "Distance", "D,x=1,9=3"), 0);  // an unreadable key
}

}  // namespace
