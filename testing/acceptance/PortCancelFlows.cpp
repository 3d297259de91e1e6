// Flows of the waits on an instrument's port: a connect to an instrument that stays silent is
// cancelled from its progress window, and the program goes on.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"
#include "testing/acceptance/TotalStation.h"

using namespace tw::acceptance;

// Connect with the instrument's port open but nothing answering: Cancel on the progress window
// ends the connect at once, the program says it was cancelled and stays on the Instrument
// screen; with the instrument answering, the next Connect connects.
TEST(PortCancelFlows, ACancelledConnectSaysSoAndTheNextConnectWorks) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const SessionResult r = RunWithInstrument(
      device,
      [&](Driver& d, Instrument& instrument) {
        NewMetricJob(d, L"Cancel1");
        d.Tap(L"Instrument");
        d.WaitScreen(L"Instrument");
        d.Tap(L"Connect");
        TapProgressCancel(d, L"Waking the instrument");
        d.WaitText(L"The connection to the instrument was cancelled.");
        d.Tap(L"OK");
        d.WaitScreen(L"Instrument");
        instrument.sim.SetFault(tw::testing::GeoComSimulator::Fault::None);
        d.Tap(L"Connect");
        d.WaitScreen(L"Electronic level");
        d.Tap(L"OK");
        d.WaitScreen(L"Cancel1");
        d.Terminate();
      },
      [](Instrument& instrument) { instrument.sim.SetFault(tw::testing::GeoComSimulator::Fault::Silent); });
  EXPECT_TRUE(r.flowPassed);
}

// The system ends the program (SIGTERM) while it waits for a silent instrument to wake: the wait
// ends at once and the program closes normally, long before the connect would have given up.
TEST(PortCancelFlows, ACloseRequestEndsAConnectsWait) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const auto start = std::chrono::steady_clock::now();
  const SessionResult r = RunWithInstrument(
      device,
      [&](Driver& d, Instrument&) {
        NewMetricJob(d, L"Close1");
        d.Tap(L"Instrument");
        d.WaitScreen(L"Instrument");
        d.Tap(L"Connect");
        TapProgressCancel(d, L"Waking the instrument", false);
        d.Terminate();
      },
      [](Instrument& instrument) { instrument.sim.SetFault(tw::testing::GeoComSimulator::Fault::Silent); });
  EXPECT_TRUE(r.flowPassed);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  // The silent instrument's wake-up alone lasts longer (three tries of its reply waits).
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}
