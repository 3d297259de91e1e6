#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/totalstation/T2.h"
#include "app/totalstation/tests/T2TestHost.h"
#include "app/totalstation/tests/LineLink.h"
#include "platform/system/Threads.h"
#include "testing/instruments/PortTestClock.h"
#include "testing/instruments/GeoComSimulator.h"
#include "testing/instruments/LineInstrumentSimulator.h"
#include "testing/instruments/PseudoTerminal.h"
#include "testing/WaitFor.h"

namespace {

using tw::testing::GeoComSimulator;
using tw::testing::LineInstrumentSimulator;
using tw::testing::PseudoTerminal;

// A robot (model 0x10001) on the GeoCOM simulator at "COM7:", not yet connected. Call Ready()
// through ASSERT_TRUE before using it.
struct GeoComRobot {
  tw::testing::PortTestClock clock;
  PseudoTerminal pty;
  GeoComSimulator sim{pty};
  ScriptedT2Host host;
  T2 t2;
  bool Ready() {
    if (!pty.ok()) return false;
    pty.MapTo(L"COM7:");
    t2.SetHost(&host);
    if (t2.SelectModel(0x10001) != 1) return false;
    T2PortSettings s;
    s.port = 7;
    t2.SetPortSettings(s);
    return true;
  }
};

// The status thread polls the lock status of the robot every 500 ms; a disconnect while it
// waits on a silent instrument returns at once.
TEST(StatusThread, DisconnectWhileThePollWaitsOnASilentInstrument) {
  GeoComRobot robot;
  ASSERT_TRUE(robot.Ready());
  auto& sim = robot.sim;
  T2& t2 = robot.t2;
  ASSERT_EQ(t2.Connect(), 1);
  EXPECT_EQ(t2.StatusThreadRunning(), 1);
  sim.SetFault(GeoComSimulator::Fault::Silent);
  // Once the silent instrument has the poll, the poll is inside its reply wait.
  const size_t before = sim.Requests().size();
  EXPECT_TRUE(tw::testing::WaitUntil("a lock poll on the silent instrument", [&] {
    const auto requests = sim.Requests();
    for (size_t r = before; r < requests.size(); ++r)
      if (requests[r].rfind("%R1Q,6021,", 0) == 0) return true;
    return false;
  }));
  // With the clock held the poll's wait cannot run out: the status thread ends on the stop.
  ExpectDisconnectWaitsOutNothing(robot.clock, t2);
}

// A lock-status poll that the instrument answers with a return code only, or not at all, never
// keeps the surveyor's command from the port: the angles asked for while the poll is on the line
// are read.
TEST(StatusThread, APollWithoutItsValueGivesWayToTheSurveyorsCommand) {
  for (const auto reply : {GeoComSimulator::LockReply::CodeOnly, GeoComSimulator::LockReply::None}) {
    SCOPED_TRACE(reply == GeoComSimulator::LockReply::None ? "no reply" : "return code only");
    GeoComRobot robot;
    ASSERT_TRUE(robot.Ready());
    auto& sim = robot.sim;
    T2& t2 = robot.t2;
    sim.SetLockReply(reply);
    sim.Aim(30, 91, 50);
    ASSERT_EQ(t2.Connect(), 1);
    const auto polls = [&] {
      int n = 0;
      for (const auto& r : sim.Requests()) n += r.rfind("%R1Q,6021,", 0) == 0 ? 1 : 0;
      return n;
    };
    // The next poll on the line.
    const int before = polls();
    ASSERT_TRUE(tw::testing::WaitUntil("the next lock poll", [&] { return polls() > before; }));
    TSObservation obs{};
    EXPECT_EQ(t2.ReadAngles(obs), 1);
    EXPECT_NEAR(obs.HorizAngle, 30, 1e-9);
    EXPECT_NEAR(obs.Zenith, 91, 1e-9);
    t2.Disconnect();
  }
}

// Tracking on the MZQ: the instrument streams its readings; the status thread reduces them from
// the station setup, moves the live position and publishes the readings.
TEST(StatusThread, TrackedReadingsMoveTheLivePosition) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  pty.MapTo(L"COM6:");
  LineInstrumentSimulator sim(pty, LineInstrumentSimulator::Family::Mzq);
  ScriptedT2Host host;
  host.hasStation = true;
  host.station.occupied.E = 1000;
  host.station.occupied.N = 2000;
  host.station.occupied.Z = 100;
  host.station.backsight.E = 1000;
  host.station.backsight.N = 2500;
  host.station.backsightHz = 0;
  host.station.occupiedSet = host.station.heightSet = host.station.backsightObserved = true;
  T2 t2;
  t2.SetHost(&host);
  ASSERT_EQ(t2.SelectModel(0x40001), 1);
  T2PortSettings s;
  s.port = 6;
  t2.SetPortSettings(s);
  ASSERT_EQ(t2.Connect(), 1);
  ASSERT_EQ(t2.SetTracking(1, 0), 1);
  t2.SetLiveUpdate(1);
  sim.SendSpontaneous("*ST,5,80,90.0000,90.0000,10.0\r\n");
  ASSERT_TRUE(tw::testing::WaitUntil("the live position moved", [&] {
    std::lock_guard<std::mutex> g(host.lock);
    return !host.livePositions.empty();
  }));
  {
    std::lock_guard<std::mutex> g(host.lock);
    EXPECT_NEAR(host.livePositions[0].first, 1010, 1e-6);
    EXPECT_NEAR(host.livePositions[0].second, 2000, 1e-6);
    // Readings published before the record arrived are undefined; the record's is among them.
    bool published = false;
    for (const TSObservation& o : host.published) published = published || o.SlopeDist == 10.0;
    EXPECT_TRUE(published);
  }
  // Without the lock the streamed reading is dropped and no point is computed.
  // (The record's own reading is stored as it is read; the status thread's next round, finding
  // no lock, drops it.)
  sim.SendSpontaneous("*ST,0,80,90.0000,90.0000,10.0\r\n");
  EXPECT_TRUE(tw::testing::WaitUntil("the lock lost", [&] { return t2.PrismLocked() == 0; }));
  EXPECT_TRUE(tw::testing::WaitUntil("the streamed reading dropped", [&] { return t2.Reply().streamHz == kT2Unset; }));
  t2.Disconnect();
}

// Waits for the condition, as the status thread's polls bring it.
::testing::AssertionResult Eventually(const std::function<bool()>& condition) {
  return tw::testing::WaitUntil("what the status thread's polls bring", condition);
}

// The prism lock as the object reports it is the instrument's: a lock switch the robot
// acknowledged shows at once, before the next poll; one it refused or left unanswered leaves the
// state as it was, and the polls go on reading the instrument's own.
TEST(StatusThread, TheLockStateFollowsAnAcknowledgedSwitchAtOnce) {
  GeoComRobot robot;
  ASSERT_TRUE(robot.Ready());
  auto& sim = robot.sim;
  T2& t2 = robot.t2;
  ASSERT_EQ(t2.Connect(), 1);
  t2.SetSecondMs(100);  // the unanswered switches wait less
  sim.SetLocked(true);
  ASSERT_TRUE(Eventually([&] { return t2.PrismLocked() == 1; }));

  EXPECT_EQ(t2.SetLock(0), 1);
  EXPECT_EQ(t2.PrismLocked(), 0);
  EXPECT_EQ(t2.SetLock(1), 1);
  EXPECT_EQ(t2.PrismLocked(), 1);

  // Refused (an error code) or not answered: the state stays.
  struct Case {
    const char* name;
    int on, rpc, code;
  };
  const Case cases[] = {
      {"lock off refused", 0, 18007, 1},
      {"lock off not answered", 0, 18007, GeoComSimulator::kNoAnswer},
      {"lock-in without a prism", 1, 9013, 8710},
      {"lock-in not answered", 1, 9013, GeoComSimulator::kNoAnswer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The state the switch would change, from the instrument.
    sim.SetLocked(c.on == 0);
    ASSERT_TRUE(Eventually([&] { return t2.PrismLocked() == (c.on == 0 ? 1 : 0); }));
    sim.Refuse(c.rpc, c.code);
    t2.SetLock(c.on);
    EXPECT_EQ(t2.PrismLocked(), c.on == 0 ? 1 : 0);
    sim.Refuse(c.rpc, 0);
  }

  // The polls still read the instrument: the prism lost after the lock-in shows.
  EXPECT_EQ(t2.SetLock(1), 1);
  EXPECT_EQ(t2.PrismLocked(), 1);
  sim.SetLocked(false);
  EXPECT_TRUE(Eventually([&] { return t2.PrismLocked() == 0; }));
  t2.Disconnect();
}

// The Robotic: the lock released is at once no lock, so that a search asked to lock first right
// after it (the set-up accepted on a prism whose lock was released for the backsight) locks
// again instead of taking the stale lock for the prism. A release refused or not answered keeps
// the lock.
TEST(StatusThread, TheRoboticsReleasedLockIsNoLockAtOnce) {
  LineLink link(LineLink::Family::Robotic, 0x20001);
  ASSERT_TRUE(link.pty.ok());
  structProfileT2 p = link.t2.CurrentProfile();
  p.ports[1].port = 0;  // no radio
  p.search.mode = 0x20;
  link.t2.SetCurrentProfile(p);
  link.sim.PlaceTarget(30, 91, 50);
  link.sim.AimAtTarget(0);
  ASSERT_EQ(link.t2.Connect(), 1);
  link.t2.SetSecondMs(100);                       // the unanswered release waits less
  ASSERT_EQ(link.t2.SearchPrism(1, nullptr), 1);  // locks onto the prism in view
  ASSERT_TRUE(link.sim.Locked());
  ASSERT_TRUE(Eventually([&] { return link.t2.PrismLocked() == 1; }));

  for (const bool answered : {true, false}) {
    SCOPED_TRACE(answered ? "refused" : "not answered");
    if (answered) link.sim.RefuseWithError("T30087");
    else link.sim.Refuse("T30087");
    link.t2.SetLock(0);
    EXPECT_EQ(link.t2.PrismLocked(), 1);
    link.sim.AnswerAgain("T30087");
  }

  EXPECT_EQ(link.t2.SetLock(0), 1);
  EXPECT_FALSE(link.sim.Locked());
  EXPECT_EQ(link.t2.PrismLocked(), 0);
  ASSERT_EQ(link.t2.SearchPrism(1, nullptr), 1);
  EXPECT_TRUE(link.sim.Locked());
  link.t2.Disconnect();
}

// Tracking on the robot: a measurement that finds the prism no longer locked (the telescope was
// turned, which releases it) searches and takes the tracked reading of where the telescope points
// now, never the one streamed before the turn.
TEST(StatusThread, ATrackedMeasurementAfterATurnReadsWhereTheTelescopePointsNow) {
  GeoComRobot robot;
  ASSERT_TRUE(robot.Ready());
  auto& sim = robot.sim;
  T2& t2 = robot.t2;
  robot.host.hasStation = true;
  robot.host.station.occupied.E = 1000;
  robot.host.station.occupied.N = 2000;
  robot.host.station.occupied.Z = 100;
  robot.host.station.backsight.E = 1000;
  robot.host.station.backsight.N = 2500;
  robot.host.station.occupiedSet = robot.host.station.heightSet = robot.host.station.backsightObserved = true;
  ASSERT_EQ(t2.Connect(), 1);
  t2.SetSecondMs(100);  // the unanswered reading waits less
  structProfileT2 p = t2.CurrentProfile();
  p.search.mode = 0x20;
  t2.SetCurrentProfile(p);
  sim.Aim(30, 91, 50);
  sim.SetLocked(true);
  ASSERT_EQ(t2.SetEdmMode(4), 1);  // IR Tracking
  ASSERT_EQ(t2.TrackingOn(), 1);
  ASSERT_TRUE(Eventually([&] { return t2.Reply().streamHz > 29; }));

  ASSERT_EQ(t2.TurnTo(100, 80, 1), 1);
  TSObservation obs{};
  ASSERT_EQ(t2.Measure(obs, 1), 1) << t2.LastMeasureError();
  EXPECT_NEAR(obs.HorizAngle, 100, 1e-4);
  EXPECT_NEAR(obs.Zenith, 80, 1e-4);
  EXPECT_NEAR(obs.SlopeDist, 50, 1e-6);

  // No tracked reading after the search: no measurement.
  ASSERT_EQ(t2.TurnTo(120, 85, 1), 1);
  sim.Refuse(2117, GeoComSimulator::kNoAnswer);
  EXPECT_EQ(t2.Measure(obs, 1), 0);
  t2.Disconnect();
}

}  // namespace
