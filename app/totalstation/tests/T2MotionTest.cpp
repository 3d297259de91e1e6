// Turning, setting the circle, searching and driving per model, end to end on the simulators:
// the command texts the instruments receive and where their telescopes point afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/totalstation/T2.h"
#include "app/totalstation/tests/LineLink.h"
#include "app/totalstation/tests/T2TestHost.h"
#include "platform/system/Threads.h"
#include "testing/instruments/PortTestClock.h"
#include "testing/instruments/GeoComSimulator.h"
#include "testing/instruments/PseudoTerminal.h"
#include "testing/WaitFor.h"
#include "tools/calc/AngleText.h"

namespace {

using tw::testing::GeoComSimulator;
using tw::testing::PseudoTerminal;
using Family = tw::testing::LineInstrumentSimulator::Family;

constexpr uint32_t kGeoComRobot = 0x10001, kGsiOnline = 0x10002, kMzq = 0x40001, kRobotic = 0x20001, k5600 = 0x80002,
                   kNewSeries = 0x400001, kNonRobotic = 0x20002, kManualTrigger = 0x200004;

bool Has(const std::vector<std::string>& requests, const std::string& text) {
  return std::any_of(requests.begin(), requests.end(),
                     [&](const std::string& r) { return r.find(text) != std::string::npos; });
}

class GeoComRobotLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.ok());
    pty_.MapTo(L"COM9:");
    t2_.SetHost(&host_);
    ASSERT_EQ(t2_.SelectModel(kGeoComRobot), 1);
    T2PortSettings s;
    s.port = 9;
    s.baud = 115200;
    t2_.SetPortSettings(s);
    ASSERT_EQ(t2_.Connect(), 1);
  }
  void TearDown() override { t2_.Disconnect(); }

  tw::testing::PortTestClock clock_;
  PseudoTerminal pty_;
  GeoComSimulator sim_{pty_};
  ScriptedT2Host host_;
  T2 t2_;
};

// Angles are brought into 0..360: (370, -10) points at 10 and 350. A turn by a difference starts
// from where the telescope points; the circle reads what it was set to.
TEST_F(GeoComRobotLink, TurnToTurnByAndSetTheCircle) {
  ASSERT_EQ(t2_.TurnTo(370, -10, 1), 1);
  EXPECT_TRUE(Has(sim_.Requests(), "%R1Q,9027,9027:0.1745329252,6.1086523820,1,0,0"));
  EXPECT_NEAR(sim_.Pointed().hz, 10, 1e-8);
  EXPECT_NEAR(sim_.Pointed().zenith, 350, 1e-8);

  sim_.Aim(350, 90, 10);
  ASSERT_EQ(t2_.TurnBy(20, -10, 0), 1);
  EXPECT_NEAR(sim_.Pointed().hz, 10, 1e-4);
  EXPECT_NEAR(sim_.Pointed().zenith, 80, 1e-4);

  ASSERT_EQ(t2_.SetHorizontalAngle(90), 1);
  EXPECT_TRUE(Has(sim_.Requests(), "%R1Q,2008,2008:3"));
  EXPECT_TRUE(Has(sim_.Requests(), "%R1Q,2113,2113:1.5707963268"));
  EXPECT_NEAR(sim_.Pointed().hz, 90, 1e-8);

  // Values that are no angle send nothing.
  sim_.SetNextReply("");  // nothing is expected
  const size_t before = sim_.Requests().size();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(t2_.TurnTo(nan, 90, 1), 0);
  EXPECT_EQ(t2_.TurnBy(std::numeric_limits<double>::infinity(), 0, 1), 0);
  EXPECT_EQ(t2_.SetHorizontalAngle(nan), 0);
  EXPECT_EQ(sim_.Requests().size(), before);
}

// The distance window of the search is capped at 400 m; a search that finds the prism locks on.
// Turned to (or set on) 70°00'00", the instrument reads 70°00'00" back: the angle it is given
// keeps the instrument's resolution, so the reading the raw file writes to a tenth of a second is
// 70.00000, not 69.59599.
TEST_F(GeoComRobotLink, TheAngleTurnedToIsTheAngleReadBack) {
  TSObservation obs{};
  ASSERT_EQ(t2_.TurnTo(70, 90, 1), 1);
  ASSERT_EQ(t2_.ReadAngles(obs), 1);
  wchar_t text[40];
  d2dms(obs.HorizAngle, 1, text);
  EXPECT_STREQ(text, L"70.00000");
  ASSERT_EQ(t2_.SetHorizontalAngle(123.5), 1);
  ASSERT_EQ(t2_.ReadAngles(obs), 1);
  d2dms(obs.HorizAngle, 1, text);
  EXPECT_STREQ(text, L"123.30000");
}

TEST_F(GeoComRobotLink, SearchWithTheDistanceWindow) {
  structProfileT2 p = t2_.CurrentProfile();
  p.search.mode = 0x40;
  p.edmDistMax = 1000;
  t2_.SetCurrentProfile(p);
  int cancel = -1;
  ASSERT_EQ(t2_.SearchPrism(0, &cancel), 1);
  EXPECT_EQ(cancel, 0);
  const auto r = sim_.Requests();
  EXPECT_TRUE(Has(r, "%R1Q,9047,9047:0,400"));
  EXPECT_TRUE(Has(r, "%R1Q,9051,9051:1,1"));
  EXPECT_EQ(t2_.PollingPaused(), 0);
  EXPECT_EQ(t2_.LockRequested(), 1);

  // A failing search is stopped and the user is offered nothing (the mode suits the model).
  sim_.SetFault(GeoComSimulator::Fault::ErrorCode, 8710);
  EXPECT_EQ(t2_.SearchPrism(0, nullptr), 0);
  EXPECT_EQ(t2_.IsSearching(), 0);
}

// A mode the model cannot build is offered to be changed (here: declined).
TEST_F(GeoComRobotLink, BadSearchModeAsksTheUser) {
  structProfileT2 p = t2_.CurrentProfile();
  p.search.mode = 0x800;
  t2_.SetCurrentProfile(p);
  host_.answer = 0;
  const int before = host_.questions;
  {
    // Nothing is searched: only the search's stop goes out, which the instrument leaves unanswered.
    tw::testing::PortTestClock::NothingComes silent(clock_);
    EXPECT_EQ(t2_.SearchPrism(0, nullptr), 0);
  }
  EXPECT_EQ(host_.questions, before + 1);
}

TEST_F(GeoComRobotLink, DriveMotors) {
  ASSERT_EQ(t2_.DriveMotors(0x25, 2), 1);
  EXPECT_TRUE(Has(sim_.Requests(), "%R1Q,6004,6004:0.130000,0.000000"));
  ASSERT_EQ(t2_.DriveMotors(0, 0), 1);
  EXPECT_TRUE(Has(sim_.Requests(), "%R1Q,6002,6002:0"));
}

struct TurnCase {
  const char* name;
  Family family;
  uint32_t code;
  double hz, zenith;      // where it points before
  double toHz, toZenith;  // turned to
  const char* expected;   // a request that must have been sent
};

TEST(InstrumentTurns, LineFamiliesPointWhereTheyAreTurned) {
  const TurnCase cases[] = {
      {"MZQ", Family::Mzq, kMzq, 0, 90, 123.5, 87.25, "*DHA1233000VA0871500"},
      {"GSI Online", Family::GsiOnline, kGsiOnline, 0, 90, 123.5, 87.25, "POSIT/A/123.3000/87.1500"},
      {"5600", Family::Register5600, k5600, 0, 90, 123.5, 87.25, "WG,27=123.3000"},
      // From 350 to 10 the Robotic turns +20, not 340; from zenith 90 to 80 its vertical sign is '+'.
      {"Robotic", Family::Robotic, kRobotic, 350, 90, 10, 80, "T10+0100000+0200000d"},
  };
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(c.name);
    LineLink link(c.family, c.code);
    structProfileT2 p = link.t2.CurrentProfile();
    p.ports[1].port = 0;
    link.t2.SetCurrentProfile(p);
    ASSERT_EQ(link.t2.Connect(), 1);
    link.sim.Aim(c.hz, c.zenith, 25);
    ASSERT_EQ(link.t2.TurnTo(c.toHz, c.toZenith, 1), 1);
    EXPECT_TRUE(Has(link.sim.Requests(), c.expected));
    EXPECT_NEAR(link.sim.Pointed().hz, c.toHz, 1e-6);
    EXPECT_NEAR(link.sim.Pointed().zenith, c.toZenith, 1e-6);
    TSObservation obs{};
    ASSERT_EQ(link.t2.Measure(obs, 2), 1);
    EXPECT_NEAR(obs.HorizAngle, c.toHz, 1e-6);
  }
}

struct CircleCase {
  const char* name;
  Family family;
  uint32_t code;
  double angle;
  int result;
  std::string expected;  // empty: nothing is sent
};

TEST(InstrumentTurns, SetTheCircle) {
  const CircleCase cases[] = {
      {"GSI Online", Family::GsiOnline, kGsiOnline, 45.5, 1, "PUT/21...3+04550000 "},
      {"Non-Robotic", Family::NonRobotic, kNonRobotic, 45.5, 1, "J+0453000d"},
      {"New Series at 0", Family::NewSeries, kNewSeries, 0, 1, T2::SeriesFramedCommand("!HAN0000000").substr(0, 17)},
      {"Manual Trigger", Family::TriggerSeries, kManualTrigger, 45.5, 0, ""},
  };
  for (const CircleCase& c : cases) {
    SCOPED_TRACE(c.name);
    LineLink link(c.family, c.code);
    ASSERT_EQ(link.t2.Connect(), 1);
    link.sim.ClearRequests();
    EXPECT_EQ(link.t2.SetHorizontalAngle(c.angle), c.result);
    if (c.expected.empty()) {
      EXPECT_TRUE(link.sim.Requests().empty());
    } else {
      EXPECT_TRUE(Has(link.sim.Requests(), c.expected));
      EXPECT_NEAR(link.sim.Pointed().hz, c.angle, 1e-6);
    }
  }
  // The New Series' frame ends with its check character, EOT, CR and LF.
  const std::string framed = T2::SeriesFramedCommand("!HAN0000000");
  EXPECT_EQ(framed.substr(framed.size() - 3), "\x04\r\n");
}

// An MZQ joystick stop with tracking on prints both rates as +00 and restores the tracking
// stream; the polling the drive paused runs again.
TEST(InstrumentTurns, MzqJoystick) {
  LineLink link(Family::Mzq, kMzq);
  ASSERT_EQ(link.t2.Connect(), 1);
  link.t2.SetTracking(1, 1);
  ASSERT_EQ(link.t2.DriveMotors(0x27, 1), 1);
  EXPECT_EQ(link.t2.PollingPaused(), 1);
  EXPECT_TRUE(Has(link.sim.Requests(), "*JH-11V+00"));
  link.sim.ClearRequests();
  ASSERT_EQ(link.t2.DriveMotors(0x27, 0), 1);
  EXPECT_EQ(link.t2.PollingPaused(), 0);
  const auto r = link.sim.Requests();
  const auto at = std::find(r.begin(), r.end(), "*JH+00V+00");
  ASSERT_NE(at, r.end());
  ASSERT_NE(at + 1, r.end());
  EXPECT_EQ(*(at + 1), "*ST3");
}

// A search of a prism already locked: mode 0x20 answers at once, 0x40 searches.
TEST(InstrumentTurns, MzqSearch) {
  LineLink link(Family::Mzq, kMzq);
  ASSERT_EQ(link.t2.Connect(), 1);
  structProfileT2 p = link.t2.CurrentProfile();
  p.search.mode = 0x20;
  link.t2.SetCurrentProfile(p);
  link.sim.ClearRequests();
  ASSERT_EQ(link.t2.SearchPrism(0, nullptr), 1);
  EXPECT_TRUE(Has(link.sim.Requests(), "*SJ000000"));
  EXPECT_EQ(link.t2.PollingPaused(), 0);
  // Found, the lock is switched on and holds the prism; then the instrument reports it lost.
  EXPECT_EQ(link.t2.PrismLocked(), 1);
  link.sim.SendSpontaneous("*ST,0,80,90.0000,90.0000,10.0\r\n");
  ASSERT_TRUE(tw::testing::WaitUntil("the lost prism reported", [&] { return link.t2.PrismLocked() == 0; }));
  // Not found: E575.
  link.sim.SetNextReply("\x06");  // "*ST0"
  link.sim.SetNextReply("\x06");  // "*/PA"
  link.sim.SetNextReply("E575\r\n");
  EXPECT_EQ(link.t2.SearchPrism(0, nullptr), 0);
  EXPECT_EQ(link.t2.PollingPaused(), 0);
}

}  // namespace
