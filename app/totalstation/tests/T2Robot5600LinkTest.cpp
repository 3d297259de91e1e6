// The 5600 Robot end to end over a pseudo-terminal: the register-127 handshake that switches the
// instrument to streamed records, and the register commands that serve when there is none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/totalstation/T2.h"
#include "app/totalstation/tests/LineLink.h"
#include "app/totalstation/tests/T2TestHost.h"
#include "platform/system/Threads.h"
#include "testing/instruments/PortTestClock.h"
#include "testing/instruments/PseudoTerminal.h"
#include "testing/WaitFor.h"
#include "testing/instruments/Robot5600Simulator.h"

namespace {

using tw::testing::PseudoTerminal;
using tw::testing::Robot5600Simulator;

constexpr uint32_t k5600Robot = 0x80001;
constexpr unsigned kChallenge = 40213;
// A formula of the test's own: the instrument's is not ours to know; both sides are plugged.
unsigned TestAnswer(unsigned challenge) { return (challenge * 31u + 0x1234u) & 0xFFFFu; }
unsigned OtherAnswer(unsigned challenge) { return challenge ^ 0x5555u; }
// The register value read arrives as a number.
std::function<bool(double, unsigned*)> Formula(unsigned (*f)(unsigned)) {
  return [f](double value, unsigned* out) {
    *out = f(static_cast<unsigned>(value));
    return true;
  };
}

struct RobotLink {
  explicit RobotLink(Robot5600Simulator::Handshake simAnswer) : sim(pty, kChallenge, std::move(simAnswer)) {
    LinkOnCom8(pty, t2, host, k5600Robot);
    sim.Aim(123.5, 87.25, 42.123);
  }
  ~RobotLink() { t2.Disconnect(); }
  std::vector<std::string> Requests() const { return sim.Requests(); }
  std::string DebugRequests() const {
    std::string out;
    for (const auto& r : sim.Requests()) out += "[" + r + "]";
    return out;
  }
  bool Asked(const std::string& request) const {
    const std::vector<std::string> r = sim.Requests();
    return std::find(r.begin(), r.end(), request) != r.end();
  }
  // Measures with distance and angles only and compares with the aim (gon to five places).
  void MeasureAim() {
    TSObservation obs{}, angles{};
    ASSERT_EQ(t2.Measure(obs, 1), 1) << t2.LastMeasureError() << DebugRequests();
    EXPECT_NEAR(obs.HorizAngle, 123.5, 1e-5);
    EXPECT_NEAR(obs.Zenith, 87.25, 1e-5);
    EXPECT_NEAR(obs.SlopeDist, 42.123, 1e-9);
    ASSERT_EQ(t2.Measure(angles, 2), 1) << t2.LastMeasureError();
    EXPECT_NEAR(angles.HorizAngle, 123.5, 1e-5);
    EXPECT_NEAR(angles.Zenith, 87.25, 1e-5);
  }

  tw::testing::PortTestClock clock;
  PseudoTerminal pty;
  Robot5600Simulator sim;
  ScriptedT2Host host;
  T2 t2;
};

// The answer to the challenge goes back in register 127, the record output is switched on and
// from then on angles and distances arrive unasked: measuring asks no register.
TEST(Robot5600Link, HandshakeSwitchesToStreamedRecords) {
  RobotLink link(TestAnswer);
  ASSERT_TRUE(link.pty.ok());
  link.t2.SetHandshakeFormula(Formula(TestAnswer));
  ASSERT_EQ(link.t2.Connect(), 1);

  const std::vector<std::string> r = link.Requests();
  const auto at = [&](const std::string& s) { return std::find(r.begin(), r.end(), s) - r.begin(); };
  const std::string answer = "WG,127=" + std::to_string(TestAnswer(kChallenge));
  ASSERT_LT(at("RG,127"), static_cast<long>(r.size()));
  EXPECT_LT(at("RG,127"), at(answer));
  EXPECT_LT(at(answer), at("WA,157=1"));
  EXPECT_LT(at("WA,157=1"), static_cast<long>(r.size()));
  EXPECT_TRUE(link.sim.Streaming());
  const T2Model m = link.t2.ModelCopy();
  EXPECT_STREQ(m.readAngles.text, "Angle\x04");
  EXPECT_EQ(m.readAngles.length, -1);
  EXPECT_NE(m.readTilt.length, 0);  // the level stays offered

  link.sim.ClearRequests();
  ASSERT_NO_FATAL_FAILURE(link.MeasureAim());
  for (const std::string& q : link.Requests()) EXPECT_NE(q.rfind("RG", 0), 0u) << q;
  EXPECT_TRUE(link.Asked("PV,4=1"));  // the distance meter still starts on request

  // Locked and tracking, the streamed distances reach the stream without a request.
  ASSERT_EQ(link.t2.SetLock(1), 1);
  ASSERT_EQ(link.t2.SetTracking(1, 1), 1);
  link.sim.Aim(123.5, 87.25, 17.5);
  EXPECT_TRUE(tw::testing::WaitUntil("the streamed distance", [&] { return link.t2.Reply().streamDistance == 17.5; }));
  EXPECT_EQ(link.t2.PrismLocked(), 1);
  EXPECT_DOUBLE_EQ(link.t2.Reply().streamDistance, 17.5);
  EXPECT_NEAR(link.t2.Reply().streamHz, 123.5, 1e-5);
  ASSERT_EQ(link.t2.SetTracking(0, 1), 1);
  link.sim.Aim(123.5, 87.25, 42.123);

  // The telescope turned by the program is where the next streamed record says it is.
  ASSERT_EQ(link.t2.TurnTo(200, 95, 1), 1);
  TSObservation turned{};
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(link.t2.Measure(turned, 2), 1);
    if (std::abs(turned.HorizAngle - 200) < 1e-4) break;
  }
  EXPECT_NEAR(turned.HorizAngle, 200, 1e-4);
  EXPECT_NEAR(turned.Zenith, 95, 1e-4);

  ExpectDisconnectWaitsOutNothing(link.clock, link.t2);
}

// Without an agreed handshake the instrument stays on its registers: the table's commands
// serve and the electronic level is not offered for the connection.
TEST(Robot5600Link, WithoutAHandshakeTheRegistersServe) {
  struct Case {
    const char* name;
    unsigned (*program)(unsigned);  // null: no formula plugged in
    bool unanswered127;
  };
  const Case cases[] = {
      {"no formula in the program", nullptr, false},
      {"the formulas disagree: the instrument refuses the answer", OtherAnswer, false},
      {"register 127 unanswered", TestAnswer, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RobotLink link(TestAnswer);
    if (c.program) link.t2.SetHandshakeFormula(Formula(c.program));
    if (c.unanswered127) link.sim.Refuse("RG,127");
    ASSERT_EQ(link.t2.Connect(), 1);
    EXPECT_FALSE(link.sim.Streaming());
    EXPECT_FALSE(link.Asked("WA,157=1"));
    const T2Model m = link.t2.ModelCopy();
    EXPECT_EQ(std::strncmp(m.readAngles.text, "RG,7", 4), 0);
    EXPECT_EQ(m.readTilt.length, 0);
    ASSERT_NO_FATAL_FAILURE(link.MeasureAim());
    EXPECT_TRUE(link.Asked("RG"));
  }
}

// A garbling instrument fails the measurement; a silent one still lets the disconnect return at
// once while the status thread polls; a vanished one fails the measurement at once.
TEST(Robot5600Link, GarbleAndSilence) {
  RobotLink link(TestAnswer);
  ASSERT_EQ(link.t2.Connect(), 1);
  link.sim.SetFault(Robot5600Simulator::Fault::WrongRegister);  // "8=" answering "RG,7"
  TSObservation obs{};
  EXPECT_EQ(link.t2.Measure(obs, 2), 0);
  link.sim.SetFault(Robot5600Simulator::Fault::Silent);
  // Once the silent instrument has a lock poll, the poll is inside its reply wait.
  const size_t before = link.Requests().size();
  EXPECT_TRUE(tw::testing::WaitUntil("a lock poll on the silent instrument", [&] {
    const std::vector<std::string> r = link.Requests();
    return std::find(r.begin() + static_cast<long>(std::min(before, r.size())), r.end(), "RG,32") != r.end();
  }));
  ExpectDisconnectWaitsOutNothing(link.clock, link.t2);

  // The instrument gone (the master closed): the measurement fails at once, waiting for no
  // reply. With the clock held, a wait of this thread ends at its time-out at once and moves the
  // clock on.
  link.sim.SetFault(Robot5600Simulator::Fault::None);
  ASSERT_EQ(link.t2.Connect(), 1);
  link.pty.CloseMaster();
  link.clock.Hold();
  const int64_t start = link.clock.SteadyMs();
  {
    tw::testing::PortTestClock::NothingComes nothing(link.clock);
    EXPECT_EQ(link.t2.Measure(obs, 2), 0);
  }
  EXPECT_EQ(link.clock.SteadyMs() - start, 0) << "the measurement waited for a reply";
  link.clock.Flow();
}

// A NAK or an over-long line answering a register read fails the measurement within the
// model's waits, and the next good answer is read whole.
TEST(Robot5600Link, NakAndLongLineFailAndTheLinkRecovers) {
  using Fault = Robot5600Simulator::Fault;
  const std::pair<const char*, Fault> faults[] = {{"NAK", Fault::Nak}, {"over-long line", Fault::LongLine}};
  RobotLink link(TestAnswer);  // no formula in the program: measured through the registers
  ASSERT_EQ(link.t2.Connect(), 1);
  for (const auto& [what, fault] : faults) {
    SCOPED_TRACE(what);
    link.sim.SetFault(fault);
    link.sim.ClearRequests();
    TSObservation obs{};
    EXPECT_EQ(link.t2.Measure(obs, 1), 0);
    // Within the model's waits: each register of the angles read asked once and waited for once
    // (one try), with no read asked again, and nothing after the failed read.
    EXPECT_EQ(link.Requests(), (std::vector<std::string>{"RG,7", "RG,8"})) << link.DebugRequests();
    link.sim.SetFault(Fault::None);
    ASSERT_NO_FATAL_FAILURE(link.MeasureAim());
  }
}

}  // namespace
