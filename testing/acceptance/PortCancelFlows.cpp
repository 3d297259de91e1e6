// Flows of the waits on an instrument's port: a connect to an instrument that stays silent is
// cancelled from its progress window, and the program goes on.

#include <gtest/gtest.h>

#include <QWidget>
#include <chrono>
#include <string>

#include "platform/framework/Afx.h"
#include "platform/framework/internal/Bridge.h"
#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"
#include "testing/acceptance/TotalStation.h"
#include "tools/base/ProgressWnd.h"

using namespace tw::acceptance;

namespace {

// Waits for the progress window whose text holds the given text and taps its Cancel key (with
// tap false only waits for it). The window stands over the screen without taking the activation
// from it, so the driver's taps, which go to the active screen, do not reach it.
void TapProgressCancel(Driver& d, const std::wstring& textPart, bool tap = true) {
  d.WaitFor(
      [&] {
        bool tapped = false;
        d.OnUi([&] {
          for (HWND h = GetTopWindow(nullptr); h && !tapped; h = GetWindow(h, GW_HWNDNEXT)) {
            CWnd* top = CWnd::FromHandle(h);
            if (!top || !top->IsWindowVisible()) continue;
            CWnd* text = top->GetDlgItem(CProgressWnd::kTextId);
            CWnd* cancel = top->GetDlgItem(CProgressWnd::kCancelId);
            if (!text || !cancel || !cancel->IsWindowVisible()) continue;
            CString shown;
            text->GetWindowText(shown);
            if (std::wstring(shown.GetString()).find(textPart) == std::wstring::npos) continue;
            QWidget* w = tw::detail::WidgetOf(cancel);
            if (!w || !w->isVisible()) continue;
            tapped = true;
            if (!tap) break;
            PostTap(w);
          }
        });
        return tapped;
      },
      "the progress window's Cancel key");
}

}  // namespace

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
