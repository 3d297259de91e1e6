#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "app/totalstation/T2.h"
#include "app/totalstation/tests/LineLink.h"
#include "testing/HangGuard.h"
#include "testing/WaitFor.h"
#include "app/totalstation/tests/T2TestHost.h"
#include "testing/instruments/LineInstrumentSimulator.h"
#include "testing/instruments/PseudoTerminal.h"

namespace {

using tw::testing::LineInstrumentSimulator;
using tw::testing::PseudoTerminal;
using Family = LineInstrumentSimulator::Family;

constexpr uint32_t kMzq = 0x40001, kKzrAdvanced = 0x40002, kKzrBasic = 0x40004, kRts = 0x4000001, kGsiOnline = 0x10002,
                   kGsi8 = 0x10004, kElta = 0x800001, kAllModels = 0x100001;

// Every family connects over a pseudo-terminal and measures the aimed target.
TEST(LineFamilies, ConnectAndMeasurePerFamily) {
  struct Case {
    const char* name;
    Family family;
    uint32_t code;
  };
  const Case cases[] = {
      {"MZQ", Family::Mzq, kMzq},
      {"KZR Advanced", Family::KzrAdvanced, kKzrAdvanced},
      {"KZR Basic", Family::KzrBasic, kKzrBasic},
      {"RTS/OTS", Family::Rts, kRts},
      {"GSI Online", Family::GsiOnline, kGsiOnline},
      {"GSI-8", Family::Gsi8, kGsi8},
      {"Elta R Series", Family::Elta, kElta},
      {"All Models", Family::AllModels, kAllModels},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineLink link(c.family, c.code);
    TSObservation obs{}, angles{};
    ASSERT_NO_FATAL_FAILURE(link.MeasureAimedTarget(obs, angles));
    EXPECT_EQ(obs.TargetHeight, 0.0);
    EXPECT_EQ(angles.SlopeDist, kT2Unset);
    link.DisconnectQuickly();
  }
}

// Replies the MZQ, KZR Advanced and RTS/OTS parsers read, each to its command.
TEST(LineFamilies, MzqKzrAndRtsReplies) {
  {
    LineLink link(Family::Mzq, kMzq);
    ASSERT_EQ(link.t2.Connect(), 1);
    ASSERT_EQ(link.Exchange("Ea\r\n", "Ea,1,0,0,0,123.456,90.0000,45.3000\r\n"), 1);
    T2ReplyData r = link.t2.Reply();
    EXPECT_NEAR(r.slopeDistance, 37.6293888, 1e-9);
    EXPECT_NEAR(r.zenith, 90, 1e-12);
    EXPECT_NEAR(r.hz, 45.5, 1e-12);
    EXPECT_EQ(r.status, kT2StatusOk);
    // A missing angle spoils the angles, a missing distance is status 64.
    ASSERT_EQ(link.Exchange("Ea\r\n", "Ea,0,0,0,0,,90.0000,\r\n"), 1);
    EXPECT_EQ(link.t2.Reply().status, kT2StatusUnusable);
    EXPECT_EQ(link.t2.Reply().hz, kT2Unset);

    // The stream record with nothing pending answers nothing but updates the stream.
    link.sim.SendSpontaneous("*ST,5,80,45.3000,90.0000,12.5\r\n");
    // What the instrument sends on its own is handled by the receive thread as it comes.
    EXPECT_TRUE(tw::testing::WaitUntil("the stream record's lock state", [&] { return link.t2.PrismLocked() == 1; }));
    r = link.t2.Reply();
    EXPECT_NEAR(r.streamHz, 45.5, 1e-12);
    EXPECT_DOUBLE_EQ(r.streamDistance, 12.5);

    // The instrument's measure key.
    link.sim.SendSpontaneous("*RCA\r\n");
    EXPECT_TRUE(tw::testing::WaitUntil("the measure key", [&] { return link.host.measureKeys != 0; }));
    EXPECT_EQ(link.host.measureKeys, 1);

    // An ACK to "B" is no answer; the "B" record is, and writes the settings back through the
    // prism-constant slot.
    ASSERT_EQ(link.t2.SendCommand("B\r\n", 0, '\n', 2), 1);
    EXPECT_STREQ(link.t2.ModelCopy().prismConstant.text, "*ST0\r\n/B 0,1,2,0,0,0,0,3,4,5,6,0\r\n");
    // Identification: the serial number as text.
    ASSERT_EQ(link.Exchange("A\r\n", "A,MZQ-5,123456,210,310\r\n"), 1);
    EXPECT_NE(link.t2.Reply().infoSerial.find(L"123456"), std::wstring::npos);
    EXPECT_EQ(link.t2.Reply().infoBattery, L"Battery: 80%");
  }
  {
    LineLink link(Family::KzrAdvanced, kKzrAdvanced);
    ASSERT_EQ(link.t2.Connect(), 1);
    link.t2.SelectModel(kKzrAdvanced);  // the table's row again, before the connect settings' answers
    // An answer read while no command waits (the angle output the instrument sends on its own, or
    // the settings record after the "B" command's ACK) answers none of the commands sent after it.
    link.sim.SendSpontaneous("0,0900000,0453000\r\n");
    EXPECT_TRUE(tw::testing::WaitUntil("the angles the instrument sent on its own",
                                       [&] { return std::fabs(link.t2.Reply().hz - 45.5) < 1e-9; }));
    EXPECT_EQ(link.Exchange("C\r\n", "Cx\r\n"), 0);  // "C" without a comma
    EXPECT_EQ(link.t2.ModelCopy().edmModes[5].command.length, 0);
    ASSERT_EQ(link.Exchange("C\r\n", "C,0\r\n"), 1);
    const T2Model m = link.t2.ModelCopy();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(m.edmModes[i].command.length, 10) << i;
    EXPECT_STREQ(m.edmModes[0].command.text, "/C 0\r\nXa\r\n");
  }
  {
    LineLink link(Family::Rts, kRts);
    ASSERT_EQ(link.t2.Connect(), 1);
    // 0.04 and 0.04 degrees, 0.0566 in all: the compensator warning spoils the next distance.
    link.sim.SetTilt(0.04, 0.04);
    ASSERT_EQ(link.Exchange("Ee\r\n", "Ee,0,0,0,0,90.0000,10.0000,0.0224,-0.0224\r\n"), 1);
    EXPECT_EQ(link.t2.CompensatorWarning(), 1);
    ASSERT_EQ(link.Exchange("Ea\r\n", "Ea,0,0,0,0,10.0,90.0000,10.0000\r\n"), 1);
    EXPECT_EQ(link.t2.Reply().status, kT2StatusUnusable);
    ASSERT_EQ(link.Exchange("A\r\n", "A,S7Z10021\r\n"), 1);
    EXPECT_NE(link.t2.Reply().infoSerial.find(L"S7Z10021"), std::wstring::npos);
  }
}

TEST(LineFamilies, GsiReplies) {
  {
    LineLink link(Family::GsiOnline, kGsiOnline);
    ASSERT_EQ(link.t2.Connect(), 1);
    link.t2.SelectModel(kGsiOnline);  // the table's row again, before the connect settings' answers
    ASSERT_EQ(link.Exchange("SET/36/0\r\n", "@W127\r\n"), 1);
    EXPECT_EQ(link.t2.ModelCopy().laserOn.length, 0);
    ASSERT_EQ(link.Exchange("GSI/EXTEND\r\n", "@W127\r\n"), 1);  // without a refused QUINDARO
    EXPECT_NE(link.t2.ModelCopy().atrOn.length, 0);
    ASSERT_EQ(link.Exchange("SET/160/0\r\n", "@W127\r\n"), 1);
    ASSERT_EQ(link.t2.SendCommand("GET/M/WI21\r\n", 0, '\n', 1), 1);
    ASSERT_EQ(link.Exchange("GET/M/WI22\r\n", "22..04+09000000 \r\n"), 1);
    EXPECT_NEAR(link.t2.Reply().zenith, 90, 1e-12);
    EXPECT_EQ(link.t2.Reply().status, kT2StatusError);  // measuring was refused
    ASSERT_EQ(link.t2.SendCommand("SET/160/0\r\n", 0, '\n', 1), 1);
    ASSERT_EQ(link.Exchange("GET/M/WI31\r\n", "*31..00+0000000000012345 \r\n"), 1);
    EXPECT_NEAR(link.t2.Reply().slopeDistance, 12.345, 1e-12);
    EXPECT_EQ(link.t2.Reply().status, kT2StatusOk);
    // Angles in gon are read in gon.
    EXPECT_EQ(link.Exchange("GET/M/WI21\r\n", "21.102+12345678 \r\n"), 1);
    EXPECT_NEAR(link.t2.Reply().hz, 111.111102, 1e-9);
    ASSERT_EQ(link.Exchange("GET/M/WI31\r\n", "@E139\r\n"), 1);
    EXPECT_EQ(link.t2.Reply().status, kT2StatusNoDistance);
  }
  {
    LineLink link(Family::Gsi8, kGsi8);
    ASSERT_EQ(link.t2.Connect(), 1);
    ASSERT_EQ(link.Exchange("p\r\n", "21.102+12345678 22.102+09000000\r\n"), 1);
    EXPECT_NEAR(link.t2.Reply().hz, 111.111102, 1e-9);
    EXPECT_EQ(link.Exchange("p\r\n", "?\r\n"), 0);
    ASSERT_EQ(link.Exchange("u\r\n", "@E127\r\n"), 1);
    EXPECT_STREQ(link.t2.ModelCopy().measureDistance.text, "B\r\n");
  }
}

// An instrument set to GSI-16 marks only the line's first word with '*'; the words after it are
// 16-digit words all the same. A word of the wrong width refuses the reply instead of giving 0.
TEST(LineFamilies, Gsi16LinesReadAtTheirFirstWordsWidth) {
  LineLink link(Family::Gsi8, kGsi8);
  ASSERT_EQ(link.t2.Connect(), 1);
  ASSERT_EQ(link.Exchange("u\r\n",
                          "*11....+00000000000P0001 21.324+0000000024943030 22.324+0000000008336237 "
                          "31..06+0000000000073493 51....+000000000000+000 \r\n"),
            1);
  T2ReplyData r = link.t2.Reply();
  EXPECT_NEAR(r.hz, 249 + 43 / 60.0 + 3.0 / 3600, 1e-9);
  EXPECT_NEAR(r.zenith, 83 + 36 / 60.0 + 23.7 / 3600, 1e-9);
  EXPECT_NEAR(r.slopeDistance, 7.3493, 1e-9);
  EXPECT_EQ(r.status, kT2StatusOk);
  // A 16-digit distance in a GSI-8 line, a GSI-8 angle in a GSI-16 line.
  EXPECT_EQ(link.Exchange("u\r\n", "110001+00000001 21.322+03496940 22.322+09364360 31..00+0000000000030485 \r\n"), 0);
  EXPECT_EQ(link.Exchange("p\r\n", "*110001+0000000000000001 21.322+03496940 22.322+0000000009364360 \r\n"), 0);

  LineLink online(Family::GsiOnline, kGsiOnline);
  ASSERT_EQ(online.t2.Connect(), 1);
  EXPECT_EQ(online.Exchange("GET/M/WI21\r\n", "21.324+0000000024943030 \r\n"), 0);
  ASSERT_EQ(online.Exchange("GET/M/WI21\r\n", "*21.324+0000000024943030 \r\n"), 1);
  EXPECT_NEAR(online.t2.Reply().hz, 249 + 43 / 60.0 + 3.0 / 3600, 1e-9);
}

// A silent, garbling, refusing (NAK) or over-long-line instrument fails within its wait count
// and changes nothing; once it answers properly again the next measurement is read whole (no
// leftover of the bad reply is taken for it).
TEST(LineFamilies, FaultsFailWithinTheirWaits) {
  using Fault = LineInstrumentSimulator::Fault;
  struct Case {
    const char* name;
    Family family;
    uint32_t code;
    Fault fault;
    int seconds;  // the model's reply waits, with room, in the instrument's seconds
  };
  const Case cases[] = {
      {"GSI-8, silent", Family::Gsi8, kGsi8, Fault::Silent, 8},
      {"GSI-8, garbage", Family::Gsi8, kGsi8, Fault::Garbage, 8},
      {"GSI-8, over-long lines", Family::Gsi8, kGsi8, Fault::LongLine, 8},
      {"Elta R Series, NAK", Family::Elta, kElta, Fault::Nak, 16},
      {"Elta R Series, over-long lines", Family::Elta, kElta, Fault::LongLine, 16},
      {"All Models, NAK", Family::AllModels, kAllModels, Fault::Nak, 8},
      {"All Models, over-long lines", Family::AllModels, kAllModels, Fault::LongLine, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineLink link(c.family, c.code);
    // The time stands while the instrument answers; once it has nothing more to say, the
    // link's waits run out at once. The time they took is the link's own, whatever the load.
    link.clock.HoldForAnswers();
    link.sim.Aim(123.5, 87.25, 42.123);
    ASSERT_EQ(link.t2.Connect(), 1);
    link.sim.SetFault(c.fault);
    const int64_t start = link.clock.SteadyMs();
    TSObservation obs{};
    EXPECT_EQ(link.t2.Measure(obs, 1), 0);
    EXPECT_EQ(obs.HorizAngle, kT2Unset);
    EXPECT_LT(link.clock.SteadyMs() - start, int64_t{c.seconds} * link.t2.SecondMs());
    link.sim.SetFault(Fault::None);
    ASSERT_EQ(link.t2.Measure(obs, 1), 1) << link.t2.LastMeasureError();
    EXPECT_NEAR(obs.HorizAngle, 123.5, 1e-9);
    EXPECT_NEAR(obs.SlopeDist, 42.123, 1e-9);
  }
  LineLink link(Family::Mzq, kMzq);
  link.sim.SetFault(Fault::Silent);
  tw::testing::PortTestClock::NothingComes silent(link.clock);
  EXPECT_EQ(link.t2.Connect(), 0);
  EXPECT_EQ(link.t2.LastErrorText(), T2::kTextNoCommunication);
}

// Switches on the MZQ: command order and the "*ST1"/"*ST3" swap.
TEST(LineFamilies, MzqSwitches) {
  LineLink link(Family::Mzq, kMzq);
  ASSERT_EQ(link.t2.Connect(), 1);
  link.sim.ClearRequests();
  ASSERT_EQ(link.t2.SetAtr(1), 1);
  auto req = link.sim.Requests();
  ASSERT_GE(req.size(), 6u);
  EXPECT_EQ(req[1], "*TBSP");  // lock off first
  EXPECT_EQ(req[5], "*/PA 1,0,1.3000,1.3000");
  EXPECT_EQ(link.t2.AtrOn(), 1);
  EXPECT_EQ(link.t2.SetLock(1), 1);
  EXPECT_EQ(link.t2.AtrOn(), 0);

  ASSERT_EQ(link.t2.SetTracking(1, 0), 1);
  EXPECT_STREQ(link.t2.ModelCopy().readAngles.text, "*ST0\r\nEe\r\n*ST3\r\n");
  EXPECT_STREQ(link.t2.ModelCopy().trackingOff.text, "*ST0\r\nXa\r\n*ST1\r\n");
  link.t2.SetTracking(0, 0);
  EXPECT_STREQ(link.t2.ModelCopy().readAngles.text, "*ST0\r\nEe\r\n*ST1\r\n");

  // Guide-light level 2 on a model without a level-2 command: nothing sent, marked on.
  structProfileT2 p = link.t2.CurrentProfile();
  p.eglLevel = 2;
  link.t2.SetCurrentProfile(p);
  link.sim.ClearRequests();
  EXPECT_EQ(link.t2.SetGuideLight(1), 1);
  EXPECT_TRUE(link.sim.Requests().empty());
  EXPECT_EQ(link.t2.GuideLightOn(), 1);

  // The EDM-mode note once per change of the mode's name.
  TSObservation obs{};
  ASSERT_EQ(link.t2.Measure(obs, 1), 1);
  ASSERT_EQ(link.t2.Measure(obs, 1), 1);
  ASSERT_EQ(link.t2.SetEdmMode(1), 1);
  ASSERT_EQ(link.t2.Measure(obs, 1), 1);
  const auto notes = link.host.Notes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0], L"EDM Mode: IR Fine");
  EXPECT_EQ(notes[1], L"EDM Mode: IR Rapid");
  EXPECT_EQ(link.t2.SetEdmMode(10), 0);
  EXPECT_EQ(link.t2.SetEdmMode(7), 0);  // no such entry
}

TEST(LineFamilies, MeasureUnitsLimitsHeightsAndRepeatedZenith) {
  LineLink link(Family::Mzq, kMzq);
  link.host.unitPerMetre = 1 / 0.3048;  // the job in feet
  ASSERT_EQ(link.t2.Connect(), 1);
  link.t2.SetTolerance(300, 2);
  link.t2.SetTargetHeight(1.6, 1);
  link.t2.SetTargetHeight(2.0, 3);
  link.t2.SetTargetKind(3);
  link.sim.Aim(10, 90, 100);
  TSObservation obs{};
  ASSERT_EQ(link.t2.Measure(obs, 1), 1);
  EXPECT_NEAR(obs.SlopeDist, 328.0839895, 1e-6);
  EXPECT_NEAR(obs.TargetHeight, 2.0 / 0.3048, 1e-9);  // the temporary height, once
  link.sim.Aim(10, 90.5, 310);
  EXPECT_EQ(link.t2.Measure(obs, 1), 0);
  EXPECT_EQ(link.t2.LastMeasureError(), 128);
  EXPECT_NEAR(obs.SlopeDist, 1017.0603675, 1e-6);
  EXPECT_NEAR(obs.TargetHeight, 1.6 / 0.3048, 1e-9);

  // "T2Test(seconds)" 5: 0.0010 degrees apart warns, 0.0020 does not.
  link.t2.SetZenithRepeatThreshold(5);
  link.sim.Aim(10, 80.0, 50);
  ASSERT_EQ(link.t2.Measure(obs, 2), 1);
  link.sim.Aim(10, 80.001, 50);  // 3.6 seconds
  ASSERT_EQ(link.t2.Measure(obs, 2), 1);
  EXPECT_EQ(link.host.messages.size(), 1u);
  link.sim.Aim(10, 80.003, 50);  // 7.2 seconds
  ASSERT_EQ(link.t2.Measure(obs, 2), 1);
  EXPECT_EQ(link.host.messages.size(), 1u);
  bool noted = false;
  for (const auto& n : link.host.Notes()) noted = noted || n.find(L"(testing only)") != std::wstring::npos;
  EXPECT_TRUE(noted);
}

TEST(Measuring, ManualInstrumentAndLaserMeters) {
  ScriptedT2Host host;
  host.type = 3;
  T2 t2;
  t2.SetHost(&host);
  ASSERT_EQ(t2.SelectModel(0x1), 1);
  ASSERT_EQ(t2.Connect(), 1);  // opens nothing
  host.manual = {10, 90, 0, 0};
  TSObservation obs{};
  EXPECT_EQ(t2.Measure(obs, 1), 0);  // a distance of 0
  EXPECT_EQ(t2.Measure(obs, 2), 1);
  host.manual = {10, 90, 25, 0};
  EXPECT_EQ(t2.Measure(obs, 1), 1);
  EXPECT_DOUBLE_EQ(obs.SlopeDist, 25);
  EXPECT_DOUBLE_EQ(t2.Reply().streamDistance, 25);

  // A laser meter answers no angles: an angles-only measurement fails instead of returning
  // undefined angles.
  ScriptedT2Host meterHost;
  T2 meter;
  meter.SetHost(&meterHost);
  ASSERT_EQ(meter.SelectModel(0x10008), 1);
  EXPECT_EQ(meter.Measure(obs, 2), 0);
  EXPECT_EQ(meter.LastMeasureError(), kT2StatusAnglesPending);
  EXPECT_EQ(obs.HorizAngle, kT2Unset);
  EXPECT_EQ(obs.TargetHeight, 0.0);
}

TEST(Measuring, PublishKeepsTheFirstAndEveryKeptObservation) {
  ScriptedT2Host host;
  T2 t2;
  t2.SetHost(&host);
  t2.SetPrismOffset(0.5, 1);
  t2.PublishObservation({1, 90, 10, kT2Unset}, 0);  // the very first becomes the kept one
  t2.PublishObservation({2, 90, 20, kT2Unset}, 0);
  t2.PublishObservation({3, 90, kT2Unset, kT2Unset}, 1);
  ASSERT_EQ(host.published.size(), 3u);
  EXPECT_EQ(host.keptCopies[1].HorizAngle, 1);
  EXPECT_DOUBLE_EQ(host.keptCopies[1].SlopeDist, 10.5);
  EXPECT_EQ(host.keptCopies[2].HorizAngle, 3);
  EXPECT_EQ(host.keptCopies[2].SlopeDist, kT2Unset);
  EXPECT_EQ(t2.LastKeptObservation().HorizAngle, 3);
}

}  // namespace

namespace {

int Hand(T2& t2, const char* pending, const std::string& reply) {
  t2.SetPendingCommand(pending);
  return t2.DispatchReply(reply.c_str(), static_cast<int>(reply.size()), 0);
}

// Laser meters push readings that answer no command; the Elta R Series answers its requests.
TEST(OtherFamilies, LaserMetersAndEltaRecords) {
  ScriptedT2Host host;
  host.unitPerMetre = 1 / 0.3048;  // feet
  T2 disto;
  disto.SetHost(&host);
  ASSERT_EQ(disto.SelectModel(0x10008), 1);
  EXPECT_EQ(Hand(disto, "", "31..01+00012345"), 0);
  EXPECT_NEAR(disto.GetDistoReading().distance, 123.45, 1e-9);
  EXPECT_EQ(Hand(disto, "", "50....+00000015"), 0);
  EXPECT_EQ(disto.GetDistoReading().direction, 135);
  EXPECT_EQ(disto.GetDistoReading().code, 4);
  EXPECT_EQ(Hand(disto, "", "?"), 1);
  EXPECT_EQ(disto.GetDistoReading().device, L"Disto");
  EXPECT_EQ(Hand(disto, "", "31..0x+00012345"), 0);  // a damaged unit changes nothing
  EXPECT_NEAR(disto.GetDistoReading().distance, 123.45, 1e-9);

  T2 impulse;
  impulse.SetHost(&host);
  ASSERT_EQ(impulse.SelectModel(0x1000002), 1);
  EXPECT_EQ(Hand(impulse, "", "$PLTIT,HV,12.34,F,0.0,D,0.0,D,0.0,F*7A"), 0);
  EXPECT_NEAR(impulse.GetDistoReading().distance, 12.34, 1e-9);

  T2 elta;
  elta.SetHost(&host);
  ASSERT_EQ(elta.SelectModel(0x800001), 1);
  EXPECT_EQ(Hand(elta, "FMW\r\n", "Hz 123.4530 V1 90.0000 DMS"), 1);
  EXPECT_NEAR(elta.Reply().hz, 123.758333333, 1e-8);
  EXPECT_NEAR(elta.Reply().zenith, 90, 1e-12);
  EXPECT_EQ(Hand(elta, "FMW\r\n", "Hz|1600|V1|1600|mil"), 1);
  EXPECT_NEAR(elta.Reply().hz, 90, 1e-12);
  EXPECT_EQ(Hand(elta, "FMS\r\n", "Hz 10.0000 V1 90.0000"), 0);  // no distance
  EXPECT_EQ(Hand(elta, "FMS\r\n", "SD 10.5 m Hz 10.0000 V1 90.0000"), 1);
  EXPECT_DOUBLE_EQ(elta.Reply().slopeDistance, 10.5);
  EXPECT_EQ(Hand(elta, "?K00a\r\n", "!K00a|4711"), 1);
  EXPECT_NE(elta.Reply().infoSerial.find(L"4711"), std::wstring::npos);
}

}  // namespace

// An instrument port that answers every request with noise is no instrument: Connect fails with
// the no-communication text (the null command of GSI Online and the angle request of All Models
// took any bytes for an answer); the same instruments connect when they answer properly.
TEST(LineFamilies, NoiseOnThePortIsNoConnection) {
  using Fault = LineInstrumentSimulator::Fault;
  struct Case {
    const char* name;
    Family family;
    uint32_t code;
  };
  const Case cases[] = {
      {"GSI Online", Family::GsiOnline, kGsiOnline},
      {"All Models", Family::AllModels, kAllModels},
      {"GSI-8", Family::Gsi8, kGsi8},
      {"KZR Basic", Family::KzrBasic, kKzrBasic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineLink link(c.family, c.code);
    ASSERT_TRUE(link.pty.ok());
    link.sim.SetFault(Fault::Garbage);
    link.t2.SetSecondMs(100);  // only noise is to come: the waits need no room
    EXPECT_EQ(link.t2.Connect(), 0);
    EXPECT_EQ(link.t2.IsConnected(), 0);
    EXPECT_EQ(link.t2.LastErrorText(), T2::kTextNoCommunication);
    link.sim.SetFault(Fault::None);
    link.t2.SetSecondMs(0);
    EXPECT_EQ(link.t2.Connect(), 1);
  }
}

// A port whose far end is gone is named in the message: before the open (the pseudo-terminal's
// other side closed) and while the instrument is woken (its other side closes at the first
// request). The wake-up's wait ends with the line, however long its time-out. A pseudo-terminal
// made after the close (another test's instrument, in this process or another) does not take
// the gone one's name: the program does not reach that instrument through the gone port.
TEST(LineFamilies, APortWhoseFarEndIsGoneIsNamed) {
  {
    LineLink link(Family::Gsi8, kGsi8);
    ASSERT_TRUE(link.pty.ok());
    link.pty.CloseMaster();
    PseudoTerminal other;
    ASSERT_TRUE(other.ok());
    LineInstrumentSimulator otherSim(other, Family::Gsi8);
    EXPECT_NE(other.slavePath(), link.pty.slavePath());
    EXPECT_EQ(link.t2.Connect(), 0);
    EXPECT_EQ(link.t2.LastErrorText(), T2::kTextPortNotOpened);
    ASSERT_EQ(link.host.messages.size(), 1u);
    EXPECT_NE(link.host.messages[0].find(L"COM8"), std::wstring::npos) << link.host.messages[0];
    EXPECT_NE(link.host.messages[0].find(L"cannot be opened"), std::wstring::npos) << link.host.messages[0];
    EXPECT_TRUE(otherSim.Requests().empty());
  }
  {
    LineLink link(Family::Gsi8, kGsi8);
    ASSERT_TRUE(link.pty.ok());
    // On the held clock the wake-up's wait has no end of its own: only the line's end ends it.
    link.clock.Hold();
    link.sim.GoAwayAtNextRequest();
    tw::testing::HangGuard guard(60, "the wake-up did not end with the line");
    EXPECT_EQ(link.t2.Connect(), 0);
    guard.Done();
    EXPECT_EQ(link.sim.Requests().size(), 1u);
    EXPECT_EQ(link.t2.IsConnected(), 0);
    EXPECT_EQ(link.t2.LastErrorText(), T2::kTextNoCommunication);
    ASSERT_EQ(link.host.messages.size(), 1u);
    EXPECT_NE(link.host.messages[0].find(L"COM8"), std::wstring::npos) << link.host.messages[0];
    EXPECT_NE(link.host.messages[0].find(L"went away"), std::wstring::npos) << link.host.messages[0];
  }
}
