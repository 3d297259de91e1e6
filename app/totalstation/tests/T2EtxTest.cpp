// The instruments whose commands end in a checksum and ETX (Non-Robotic, 300R, NTS) end to end
// over a pseudo-terminal, and the replies of their parsers and of All Models as tables.
#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <string>

#include "app/totalstation/T2.h"
#include "app/totalstation/tests/LineLink.h"
#include "app/totalstation/tests/T2TestHost.h"
#include "platform/system/Threads.h"
#include "testing/instruments/LineInstrumentSimulator.h"
#include "testing/instruments/PseudoTerminal.h"

namespace {

using tw::testing::LineInstrumentSimulator;
using tw::testing::PseudoTerminal;
using Family = LineInstrumentSimulator::Family;

constexpr uint32_t kNonRobotic = 0x20002, k300R = 0x8000001, kNts = 0x2000001, kAllModels = 0x100001;

TEST(EtxInstruments, ConnectMeasureDisconnect) {
  struct Case {
    const char* name;
    Family family;
    uint32_t code;
    bool acknowledges;
  };
  const Case cases[] = {
      {"Non-Robotic", Family::NonRobotic, kNonRobotic, true},
      {"300R", Family::Etx300R, k300R, true},
      {"NTS", Family::Nts, kNts, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineLink link(c.family, c.code);
    TSObservation obs{}, angles{};
    ASSERT_NO_FATAL_FAILURE(link.MeasureAimedTarget(obs, angles));
    // Every accepted record is acknowledged (the NTS is not). The program writes an
    // acknowledgement before its measurement returns, so once an exchange begun afterwards is
    // answered the instrument has read every acknowledgement there is.
    const std::string probe = c.family == Family::Nts ? "Z10091\x03\r\n" : "Z10091\x03";
    // "Z10" carries its XOR checksum: 90 ^ 49 ^ 48 = 91, sent as "091" before the ETX. The NTS
    // form needs CR LF after it as well.
    ASSERT_EQ(link.t2.SendCommand(probe.c_str(), 0, link.t2.ModelCopy().separator, 10), 1);
    if (c.acknowledges) {
      EXPECT_GE(link.sim.Acknowledgements(), 2);
    } else {
      EXPECT_EQ(link.sim.Acknowledgements(), 0);
    }
    link.DisconnectQuickly();
  }
}

// A refusing instrument fails the measurement; a silent one fails the connect.
TEST(EtxInstruments, RefusalAndSilence) {
  {
    LineLink link(Family::NonRobotic, kNonRobotic);
    // Connecting comes before the fault is set, so the failure below belongs to Measure and not to
    // Connect.
    ASSERT_EQ(link.t2.Connect(), 1);
    link.sim.SetFault(LineInstrumentSimulator::Fault::Error);  // "021" to everything
    TSObservation obs{};
    EXPECT_EQ(link.t2.Measure(obs, 2), 0);
  }
  {
    LineLink link(Family::Etx300R, k300R);
    link.sim.SetFault(LineInstrumentSimulator::Fault::Silent);
    // The guard must live through Connect. Declared after the link, it is destroyed before the
    // clock it was given.
    tw::testing::PortTestClock::NothingComes silent(link.clock);
    EXPECT_EQ(link.t2.Connect(), 0);
    EXPECT_EQ(link.t2.LastErrorText(), T2::kTextNoCommunication);
  }
}

// One row of a parser table: the command taken as outstanding, the record fed in and what must
// come out. Angles are decimal degrees and distances metres. A negative expectation switches its
// check off, so -1 marks a value the record does not carry.
struct ReplyCase {
  const char* name;
  const char* pending;
  const char* reply;
  int result;
  double hz, zenith, distance;  // expected when the result is 1 and they are not negative
};

// Hands a record straight to the parser with no port involved. The pending command is set on every
// call because the same record can be accepted or refused depending on it. The status is not reset
// here, so a caller that checks it does that first.
int Feed(T2& t2, const char* pending, const char* reply) {
  t2.SetPendingCommand(pending);
  return t2.DispatchReply(reply, static_cast<int>(std::string(reply).size()), 0);
}

// Runs a table against one T2, whose reply record carries over from row to row. A wrong result
// ends this function at that row, skipping the rest of the table, but the calling test goes on.
void Check(T2& t2, const ReplyCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ReplyCase& c = cases[i];
    SCOPED_TRACE(c.name);
    t2.SetReplyStatus(0);
    ASSERT_EQ(Feed(t2, c.pending, c.reply), c.result);
    const T2ReplyData r = t2.Reply();
    if (c.hz >= 0) { EXPECT_NEAR(r.hz, c.hz, 1e-9); }
    if (c.zenith >= 0) { EXPECT_NEAR(r.zenith, c.zenith, 1e-9); }
    if (c.distance >= 0) { EXPECT_NEAR(r.slopeDistance, c.distance, 1e-9); }
    // Acknowledgements and turn results carry no reading, so their status is not checked.
    if (c.result == 1 && (c.hz >= 0 || c.distance >= 0)) { EXPECT_EQ(r.status, kT2StatusOk); }
  }
}

TEST(EtxInstruments, NonRoboticNtsAndAllModelsReplies) {
  ScriptedT2Host host;
  T2 t2;
  t2.SetHost(&host);
  t2.SelectModel(kNonRobotic);
  // Angle records give the zenith first, then the signed horizontal, as DDDMMSS: -0450000 becomes
  // 360 - 45 = 315. With a tenths digit, 04500036 is 45 degrees and 3.6 seconds, or 45.001. The
  // ten-digit distance counts tenths of a millimetre (0000123450 is 12.345 m), the nine-digit one
  // thousandths of its unit: 000100000f is 100 feet, or 30.48 m.
  const ReplyCase nonRobotic[] = {
      {"angles", "C067\x03", "<0900000+0450000", 1, 45, 90, -1},
      {"negative horizontal", "C067\x03", "<0900000-0450000", 1, 315, 90, -1},
      {"tenths of seconds", "C067\x03", "'09000000+04500036", 1, 45.001, 90, -1},
      {"bad sign", "C067\x03", "<0900000*0450000", 0, -1, -1, -1},
      {"unreadable", "C067\x03", "<09x0000+0450000", 0, -1, -1, -1},
      {"fine distance", "C067\x03", "(0000123450m", 1, -1, -1, 12.345},
      {"coarse distance in feet", "C067\x03", "?000100000f", 1, -1, -1, 30.48},
      {"distance in another unit", "C067\x03", "?000100000y", 0, -1, -1, -1},
      {"acknowledged", "<060\x03", "006", 1, -1, -1, -1},
      {"not acknowledgeable", "C067\x03", "006", 0, -1, -1, -1},
      {"refused", "<060\x03", "021", 0, -1, -1, -1},
      {"unasked record", "", "<0900000+0450000", 0, -1, -1, -1},
      {"turn result", "TFA123\x03", "TMS", 1, -1, -1, -1},
  };
  Check(t2, nonRobotic, std::size(nonRobotic));
  // The instrument's answers make its features available.
  EXPECT_EQ(t2.ModelCopy().edmModes[2].command.length, 0);
  // The same "006" has a different effect for each pending command, so each feed is followed by a
  // check of the model entry it changes.
  ASSERT_EQ(Feed(t2, "ZB1041\x03", "006"), 1);
  EXPECT_GT(t2.ModelCopy().edmModes[2].command.length, 0);
  ASSERT_EQ(Feed(t2, "Z34093\x03", "006"), 1);
  EXPECT_STREQ(t2.ModelCopy().edmModes[0].command.text, "ZB0040\x03Z34093\x03");
  ASSERT_EQ(Feed(t2, "ZA1042\x03", "006"), 1);
  EXPECT_GT(t2.ModelCopy().guideLight3.length, 0);
  ASSERT_EQ(Feed(t2, "TMP073\x03", "006"), 1);
  EXPECT_EQ(t2.ModelCopy().turnTo.length, -1);

  t2.SelectModel(k300R);  // measures everything at once
  // A lone distance, which the Non-Robotic model accepts, is refused here: the angles must follow
  // the unit letter in the same record.
  const ReplyCase all300R[] = {
      {"distance and angles", "C067\x03", "?000012345m0900000+0450000", 1, 45, 90, 12.345},
      {"distance without angles", "C067\x03", "?012345000m", 0, -1, -1, -1},
  };
  Check(t2, all300R, std::size(all300R));

  t2.SelectModel(kNts);
  // The pending command must include its CR LF; the last row repeats an accepted angle record
  // without it and is refused. In the first row 0871500 is 87 + 15/60 = 87.25 and 1233000 is
  // 123.5.
  const ReplyCase nts[] = {
      {"measurement", "C067\x03\r\n", "?000042123m0871500+1233000", 1, 123.5, 87.25, 42.123},
      {"angles", "C067\x03\r\n", "<0900000+0450000", 1, 45, 90, -1},
      {"distance without angles is ignored", "C067\x03\r\n", "(0000123450m", 0, -1, -1, -1},
      {"acknowledged", "Z34093\x03\r\n", "006", 1, -1, -1, -1},
      {"not acknowledgeable", "<060\x03\r\n", "006", 0, -1, -1, -1},
      {"without the line end", "C067\x03", "<0900000+0450000", 0, -1, -1, -1},
  };
  Check(t2, nts, std::size(nts));

  t2.SelectModel(kAllModels);
  // Here the horizontal angle comes first and dots part degrees, minutes and seconds: 123.30.00 is
  // 123.5. LF marks feet, so 100 gives 30.48 m, while LM is taken as metres.
  const ReplyCase allModels[] = {
      {"angles", "e", "HHD 123.30.00 V87.15.00", 1, 123.5, 87.25, -1},
      {"distance in feet", "a", "S 1 2 3 LF 100", 1, -1, -1, 30.48},
      {"distance in metres", "a", "S 1 2 3 LM 42.5", 1, -1, -1, 42.5},
      {"distance with a field missing", "a", "S 1 2 LF 100", 0, -1, -1, -1},
      {"nothing pending", "", "S 1 2 3 LF 100", 0, -1, -1, -1},
      {"angles of another kind", "e", "HXX 123.30.00 V87.15.00", 0, -1, -1, -1},
  };
  Check(t2, allModels, std::size(allModels));
  // Angles with a field too many are an answer that spoils the measurement.
  t2.SetReplyStatus(0);
  // The space after V splits off the extra field. The result is still 1, so a caller must look at
  // the status too before using the angles.
  ASSERT_EQ(Feed(t2, "e", "HHD 1.0.0 V 2.0.0"), 1);
  EXPECT_EQ(t2.Reply().status, kT2StatusUnusable);
}

}  // namespace
