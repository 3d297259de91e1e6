// The Elta R Series, All Models and the two laser meters end to end over a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "app/totalstation/T2.h"
#include "app/totalstation/tests/LineLink.h"
#include "app/totalstation/tests/T2TestHost.h"
#include "platform/system/Threads.h"
#include "testing/instruments/PortTestClock.h"
#include "testing/instruments/LineInstrumentSimulator.h"
#include "testing/instruments/PseudoTerminal.h"
#include "testing/WaitFor.h"

namespace {

using tw::testing::LineInstrumentSimulator;
using tw::testing::PseudoTerminal;
using Family = LineInstrumentSimulator::Family;

constexpr uint32_t kElta = 0x800001, kAllModels = 0x100001, kDisto = 0x10008, kImpulse = 0x1000002;

int Count(const std::vector<std::string>& requests, const std::string& request) {
  return static_cast<int>(std::count(requests.begin(), requests.end(), request));
}

// The Elta's circle is set by its own settings line; its identity comes from two of them.
TEST(MoreFamilies, EltaSetsItsCircleAndReadsItsIdentity) {
  LineLink elta(Family::Elta, kElta);
  ASSERT_EQ(elta.t2.Connect(), 1);
  ASSERT_EQ(elta.t2.SetHorizontalAngle(45.5), 1);
  EXPECT_NEAR(elta.sim.Pointed().hz, 45.5, 1e-9);
  std::wstring model, serial, version, version2, battery;
  elta.t2.ReadInstrumentInfo(&model, &serial, &version, &version2, &battery);
  EXPECT_NE(serial.find(L"654321"), std::wstring::npos);
  EXPECT_NE(version.find(L"R55 2.10"), std::wstring::npos);
}

TEST(MoreFamilies, SilentAllModelsFailsTheConnect) {
  LineLink link(Family::AllModels, kAllModels);
  link.sim.SetFault(LineInstrumentSimulator::Fault::Silent);
  EXPECT_EQ(link.t2.Connect(), 0);
  EXPECT_FALSE(link.t2.IsConnected());
}

// A host that counts the laser readings announced to the registered window.
struct LaserHost : ScriptedT2Host {
  void PostDistoReading(int kind) override { (kind == 0 ? distances : directions)++; }
  std::atomic<int> distances{0}, directions{0};
};

// The meters push readings when their key is pressed: they answer no command, fill the laser
// reading in the job's unit and are announced to the registered window; the Disto gets every
// announced word confirmed. Asking a meter for angles fails.
TEST(MoreFamilies, LaserMetersPushReadings) {
  struct Case {
    const char* name;
    Family family;
    uint32_t code;
    double zenith;  // the Impulse reads the horizontal distance
    double expectFeet;
    int direction;  // Disto direction word, -1 none
  };
  const Case cases[] = {
      {"Disto", Family::Disto, kDisto, 80, 42.123 / 0.3048, 15},
      {"Impulse", Family::Impulse, kImpulse, 80, std::round(42.123 * std::sin(80 * M_PI / 180) * 100) / 100 / 0.3048,
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tw::testing::PortTestClock clock;
    PseudoTerminal pty;
    LineInstrumentSimulator sim(pty, c.family);
    LaserHost host;
    host.unitPerMetre = 1 / 0.3048;  // a job in feet
    T2 t2;
    LinkOnCom8(pty, t2, host, c.code);
    sim.Aim(10, c.zenith, 42.123);
    ASSERT_EQ(t2.Connect(), 1);
    t2.SetDistoWindow(1);
    // An over-long line and a NAK from the meter are no reading and leave no leftover that the
    // next reading would be read with. (The pause lets the program read them before the reading
    // comes, most of the time; the proof is the reading: the line is read in order, so once the
    // reading is in, they were read before it, and one distance announced is the reading's.)
    sim.SendSpontaneous(std::string(2500, 'Z') + "\r\n");
    sim.SendSpontaneous("\x15");
    Sleep(200);
    EXPECT_EQ(host.distances + host.directions, 0);
    sim.ClearRequests();
    sim.PushReading(c.direction);
    const int words = c.direction >= 0 ? 2 : 1;
    EXPECT_TRUE(tw::testing::WaitUntil("the pushed reading", [&] {
      return host.distances + host.directions >= words &&
             std::fabs(t2.GetDistoReading().distance - c.expectFeet) < 1e-9;
    }));
    EXPECT_EQ(host.distances, 1);
    EXPECT_NEAR(t2.GetDistoReading().distance, c.expectFeet, 1e-9);
    if (c.family == Family::Disto) {
      EXPECT_EQ(host.directions, 1);
      EXPECT_EQ(t2.GetDistoReading().direction, 135);
      EXPECT_EQ(t2.GetDistoReading().device, L"Disto");
      EXPECT_TRUE(tw::testing::WaitUntil("the words confirmed", [&] { return Count(sim.Requests(), "cfm") >= words; }));
      EXPECT_EQ(Count(sim.Requests(), "cfm"), words);
    } else {
      EXPECT_EQ(t2.GetDistoReading().device, L"Impulse");
      EXPECT_TRUE(sim.Requests().empty());  // nothing is confirmed
    }
    TSObservation angles{};
    EXPECT_EQ(t2.Measure(angles, 2), 0);
    EXPECT_EQ(t2.LastMeasureError(), kT2StatusAnglesPending);
    ExpectDisconnectWaitsOutNothing(clock, t2);
  }
}

}  // namespace
