// The Robotic and the New and Old Series end to end over a pseudo-terminal, and their reply
// readers as tables of the records they send.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "app/totalstation/T2.h"
#include "app/totalstation/tests/LineLink.h"
#include "app/totalstation/tests/T2TestHost.h"

namespace {

using Family = tw::testing::LineInstrumentSimulator::Family;

constexpr uint32_t kRobotic = 0x20001, kNewSeries = 0x400001, kOldSeries = 0x400002;

// The profile names no second port (the Robotic's radio link is not used).
void NoRadioPort(T2& t2) {
  // CurrentProfile hands out a copy here, so the change counts only once it is set back. Both
  // tests that use this do so before the instrument is first spoken to.
  structProfileT2 p = t2.CurrentProfile();
  p.ports[1].port = 0;
  t2.SetCurrentProfile(p);
}

TEST(RoboticAndSeries, ConnectMeasureDisconnect) {
  struct Case {
    const char* name;
    Family family;
    uint32_t code;
  };
  const Case cases[] = {
      {"Robotic", Family::Robotic, kRobotic},
      {"New Series", Family::NewSeries, kNewSeries},
      {"Old Series", Family::OldSeries, kOldSeries},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new link for each family, so that no connection or reply state carries over from one case
    // to the next.
    LineLink link(c.family, c.code);
    TSObservation obs{}, angles{};
    NoRadioPort(link.t2);
    // A fatal failure inside the helper only returns from the helper; the macro makes it end this
    // test as well, before the disconnect is judged.
    ASSERT_NO_FATAL_FAILURE(link.MeasureAimedTarget(obs, angles));
    link.DisconnectQuickly();
  }
}

TEST(RoboticAndSeries, SilentInstrumentFailsTheConnect) {
  for (const auto& [family, code] : {std::pair{Family::Robotic, kRobotic}, std::pair{Family::NewSeries, kNewSeries}}) {
    LineLink link(family, code);
    NoRadioPort(link.t2);
    // The fault is set before the connect, so even the first request goes unanswered.
    link.sim.SetFault(tw::testing::LineInstrumentSimulator::Fault::Silent);
    tw::testing::PortTestClock::NothingComes silent(link.clock);
    EXPECT_EQ(link.t2.Connect(), 0);
    EXPECT_EQ(link.t2.LastErrorText(), T2::kTextNoCommunication);
  }
}

// One reply and what the parser should make of it: pending is the command the reply is taken to
// answer, result the expected return of DispatchReply. A status of 0 means unchecked, so such a
// row does not prove that the status stayed 0.
struct ReplyCase {
  const char* name;
  const char* pending;
  std::string reply;
  int result;
  double hz, zenith, distance;  // checked when not negative
  int status;                   // checked when not 0
};

// Runs the rows in order on one object, so what a reply teaches it, such as the distance unit,
// holds for the rows after it; reordering a table can change its results. A wrong result ends only
// this function: the remaining rows are skipped, but the calling test goes on.
void Check(T2& t2, const ReplyCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ReplyCase& c = cases[i];
    SCOPED_TRACE(c.name);
    // Cleared for each row, so that a status found afterwards comes from this reply and not from
    // the one before.
    t2.SetReplyStatus(0);
    t2.SetPendingCommand(c.pending);
    ASSERT_EQ(t2.DispatchReply(c.reply.c_str(), static_cast<int>(c.reply.size()), 0), c.result);
    const T2ReplyData r = t2.Reply();
    if (c.hz >= 0) { EXPECT_NEAR(r.hz, c.hz, 1e-9); }
    if (c.zenith >= 0) { EXPECT_NEAR(r.zenith, c.zenith, 1e-9); }
    if (c.distance >= 0) { EXPECT_NEAR(r.slopeDistance, c.distance, 1e-9); }
    if (c.status != 0) { EXPECT_EQ(r.status, c.status); }
  }
}

// Twelve characters and 54 zeros make the 66 of a whole record; the table cuts it to 65 to see it
// refused. The digits count tenths of a millimetre: 423450 is 42.345 m. In the second record a '*'
// stands where the first record has a digit, and no distance results.
const std::string kDist66 = "Q0000423450m" + std::string(54, '0');
const std::string kNoDist66 = "Q0*00000000m" + std::string(54, '0');

TEST(RoboticAndSeries, RoboticRecords) {
  // Declared before the T2 that gets its address, so it is destroyed after it.
  ScriptedT2Host host;
  T2 t2;
  t2.SetHost(&host);
  t2.SelectModel(kRobotic);
  // Zenith comes first, then the horizontal angle, as degrees, minutes and tenths of seconds:
  // 08715000 is 87°15'00.0", so 87.25, and -04500000 is -45, brought to 315. The result and the
  // status are separate answers: a refusal "021" and a tilt out of range both return 1 and show
  // only in the status.
  const ReplyCase cases[] = {
      {"acknowledged switch", "ZD51026\x03", "006", 1, -1, -1, -1, 0},
      {"acknowledgement is not the distance", "C10066\x03", "006", 0, -1, -1, -1, 0},
      {"distance record", "C10066\x03", kDist66, 1, -1, -1, 42.345, kT2StatusOk},
      {"distance record without distance", "C10066\x03", kNoDist66, 0, -1, -1, -1, kT2StatusNoDistance},
      {"distance record too short", "C10066\x03", kDist66.substr(0, 65), 0, -1, -1, -1, 0},
      {"angles and tilt", "C32066\x03", "Q08715000+12330000-01300+00000d 0000000", 1, 123.5, 87.25, -1, kT2StatusOk},
      {"angles and tilt, negative horizontal", "C32066\x03", "Q09000000-04500000+00000+00000d 0000000", 1, 315, 90, -1,
       kT2StatusOk},
      {"tilt out of range", "C32066\x03", "Q09000000+04500000+00000+00000d?0000000", 1, 45, 90, -1, kT2StatusUnusable},
      {"angles in gon", "C31065\x03", "Q10000000+05000000      g 100000", 1, -1, -1, -1, kT2StatusOk},
      {"angles of an unknown unit", "C31065\x03", "Q10000000+05000000      x 100000", 0, -1, -1, -1,
       kT2StatusAnglesPending},
      {"refused", "C32066\x03", "021", 1, -1, -1, -1, kT2StatusError},
      {"battery", "C51071\x03", "Q2000", 1, -1, -1, -1, 0},
      {"battery digit out of range", "C51071\x03", "Q7000", 0, -1, -1, -1, 0},
      {"record of another command", "C51071\x03", kDist66, 0, -1, -1, -1, 0},
  };
  Check(t2, cases, std::size(cases));
  // "Q2000" set this text; the two refused replies after it in the table must have left it alone.
  EXPECT_EQ(t2.Reply().infoBattery, L"Battery: 50%");
  // 'g' angles: 100 gon = 90 degrees.
  t2.SetPendingCommand("C32066\x03");
  // Five decimals in gon: 05000000 is 50 gon, times 0.9 gives 45 degrees.
  const std::string gon = "Q10000000+05000000+00000+00000g 0000000";
  ASSERT_EQ(t2.DispatchReply(gon.c_str(), static_cast<int>(gon.size()), 0), 1);
  EXPECT_NEAR(t2.Reply().zenith, 90, 1e-9);
  EXPECT_NEAR(t2.Reply().hz, 45, 1e-9);
  EXPECT_NEAR(t2.Reply().tiltX, 0, 1e-12);
}

// The instrument's answers make its features available, except in the remote-control mode.
TEST(RoboticAndSeries, RoboticAcknowledgementsEnableFeatures) {
  ScriptedT2Host host;
  for (const int radio : {1, 3}) {
    SCOPED_TRACE(radio);
    // A new object for each mode, because the acknowledgements below change the model's commands.
    T2 t2;
    t2.SetHost(&host);
    t2.SelectModel(kRobotic);
    structProfileT2 p = t2.CurrentProfile();
    p.radioConnection = radio;
    t2.SetCurrentProfile(p);
    // Length 0 marks an entry that is not available; the acknowledgement has to fill it.
    EXPECT_EQ(t2.ModelCopy().edmModes[5].command.length, 0);
    t2.SetPendingCommand("ZBA1104\x03");
    ASSERT_EQ(t2.DispatchReply("006", 3, 0), 1);
    const T2Model m = t2.ModelCopy();
    if (radio == 3) {
      EXPECT_EQ(m.edmModes[5].command.length, 0);
      EXPECT_STREQ(m.edmModes[0].command.text, "ZB23025\x03");
    } else {
      EXPECT_GT(m.edmModes[5].command.length, 0);
      EXPECT_GT(m.edmModes[6].command.length, 0);
      // Two commands in one text, each closed by its own \x03: the acknowledged feature puts a
      // further command before the one the table had.
      EXPECT_STREQ(m.edmModes[0].command.text, "ZBA0105\x03ZB23025\x03");
    }
    // The laser commands are checked outside the branch: they become available in both modes.
    t2.SetPendingCommand("ZH00018\x03");
    ASSERT_EQ(t2.DispatchReply("006", 3, 0), 1);
    EXPECT_STREQ(t2.ModelCopy().laserOn.text, "ZH01019\x03");
    EXPECT_STREQ(t2.ModelCopy().laserOff.text, "ZH00018\x03");
  }
}

TEST(RoboticAndSeries, RoboticRadioReplies) {
  ScriptedT2Host host;
  T2 t2;
  t2.SetHost(&host);
  t2.SelectModel(kRobotic);
  // The search reply is written in pieces because a hex escape takes in every hex digit that
  // follows: "\x0608" would be one character, not \x06 and "08".
  const ReplyCase cases[] = {
      {"modem register", "@REG11\r", "P0", 1, -1, -1, -1, 0},
      {"modem register refused", "@REG11\r", "P1", 0, -1, -1, -1, 0},
      {"search acknowledged", "\x02Kt93\x03",
       "\x02\x06"
       "08\x03",
       1, -1, -1, -1, 0},
      {"remote measure done", "\x02O81\x03", "O02", 1, -1, -1, -1, kT2StatusOk},
      {"remote busy", "\x02O81\x03", "O05", 0, -1, -1, -1, 0},
      {"radio mode", "\x02I1072\x03", "\x02I20\x03", 1, -1, -1, -1, 0},
      {"radio version", "\x02Y91\x03", "\x02Y/4.12/7\x03", 1, -1, -1, -1, 0},
      {"radio signal", "\x02T86\x03", "T3FF", 1, -1, -1, -1, 0},
      {"remote search status", "ZRC000000075\x03", "QR00003", 1, -1, -1, -1, kT2StatusOk},
      {"remote search failed", "ZRC000000075\x03", "QR00001", 1, -1, -1, -1, kT2StatusNotFound},
  };
  Check(t2, cases, std::size(cases));
  // Read after the whole table: the version and the signal come from separate replies but share
  // one text, so neither may wipe out the other.
  const T2ReplyData r = t2.Reply();
  EXPECT_NE(r.infoVersion.find(L"4.12"), std::wstring::npos);
  EXPECT_NE(r.infoVersion.find(L"100%"), std::wstring::npos);  // 0x3FF of 1023
}

TEST(RoboticAndSeries, SeriesRecords) {
  ScriptedT2Host host;
  host.unitPerMetre = 1 / 0.3048;  // a job in feet
  T2 t2;
  t2.SetHost(&host);
  t2.SelectModel(kNewSeries);
  // The expected check character equals the sum of the bytes from 'C' through \x03, its low six
  // bits plus 0x20. For ?HAN the sum is 0x1B2, giving 0x32 and then 0x52, 'R'; for ?VAN it is
  // 0x1C0, giving 0 and then 0x20, a blank.
  const std::string han = T2::SeriesFramedCommand("?HAN"), van = T2::SeriesFramedCommand("?VAN");
  // The table's commands carry the same check characters.
  EXPECT_EQ(han, std::string("\x01"
                             "CT\x02"
                             "?HAN\x03"
                             "R\x04\r\n"));
  EXPECT_EQ(van, std::string("\x01"
                             "CT\x02"
                             "?VAN\x03"
                             " \x04\r\n"));
  // Kept in a named string, like han and van: the table stores only the pointer, which would
  // dangle if it came from a temporary.
  const std::string cnd = T2::SeriesFramedCommand("?CND");
  // The order matters, as each units reply sets the scale of the distances after it. The same
  // 10000 is 10 feet, first of 0.3048 m (3.048), then of 1200/3937 m (3.048006...); after the
  // metres reply 423450 counts 0.1 mm. Angles have nine digits: 012330000 is 123°30'00.0".
  const ReplyCase cases[] = {
      // Before the instrument reported its units, a distance is in the job's unit x 0.001.
      {"distance before the units", "DISTANCE", "TCSD SD:10000 X:0 Y:0?", 1, -1, -1, 3.048, kT2StatusOk},
      {"horizontal angle", han.c_str(), "TCHAN HA:012330000?", 1, 123.5, -1, -1, 0},
      {"vertical angle", van.c_str(), "TCVAN VA:008715000?", 1, -1, 87.25, -1, kT2StatusOk},
      {"angle of the wrong name", han.c_str(), "TCVAN VA:008715000?", 0, -1, -1, -1, 0},
      {"angle with a blank too many", han.c_str(), "TCHAN HA:012330000 X?", 0, -1, -1, -1, 0},
      {"units: US survey feet", cnd.c_str(), "TCCND:000000000F00?", 1, -1, -1, -1, 0},
      {"distance in US survey feet", "DISTANCE", "TCSD SD:10000 X:0 Y:0?", 1, -1, -1, 3.048006096012192, 0},
      {"units: metres, the letter after a digit", cnd.c_str(), "TCCND:0000000002M0?", 1, -1, -1, -1, 0},
      {"distance in 0.1 mm", "DISTANCE", "TCSD SD:423450 X:0 Y:0?", 1, -1, -1, 42.345, 0},
      {"distance of the wrong name", "DISTANCE", "TCSD HD:423450 X:0 Y:0?", 0, -1, -1, -1, 0},
      {"units of another reply", cnd.c_str(), "TCXYZ:00000000F000?", 0, -1, -1, -1, 0},
  };
  Check(t2, cases, std::size(cases));

  // Target types known: the EDM entries become the framed command sequences.
  t2.SetPendingCommand(T2::SeriesFramedCommand("!TGTN"));
  ASSERT_EQ(t2.DispatchReply("TC=\r\n", 5, 0), 1);
  // Each of the four commands keeps its own frame and check character; they are joined, not framed
  // as one.
  EXPECT_EQ(std::string(t2.ModelCopy().edmModes[2].command.text),
            T2::SeriesFramedCommand("!TGTR") + T2::SeriesFramedCommand("!TGTN") + T2::SeriesFramedCommand("$DNX") +
                T2::SeriesFramedCommand("$MSR"));
  // Twelve characters reach just to the \x04 of the first command, leaving out its line end and
  // whatever follows.
  EXPECT_EQ(std::string(t2.ModelCopy().edmModes[0].command.text).substr(0, 12),
            "\x01"
            "CT\x02"
            "!TGTP\x03\\\x04");
  // Without the '=' the entries stay.
  t2.SelectModel(kNewSeries);
  t2.SetPendingCommand(T2::SeriesFramedCommand("!TGTN"));
  EXPECT_EQ(t2.DispatchReply("TC?\r\n", 5, 0), 0);
  EXPECT_EQ(t2.ModelCopy().edmModes[2].command.length, 0);
}

}  // namespace
