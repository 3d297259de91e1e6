#pragma once
// A GNSS receiver for the local transformation's tests, as the program has one: the GNSS
// manager behind the test application's GNSS services, with a generic NMEA receiver on the
// NMEA simulator's pseudo-terminal repeating one GGA sentence.

#include <cstdio>
#include <memory>
#include <string>

#include "app/gnss/G2.h"
#include "app/gnss/G2ShellServices.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/framework/Wnd.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/gnss/NmeaText.h"

namespace cogo_test {

class SimulatedReceiver {
 public:
  static constexpr int kPort = 47;
  SimulatedReceiver() {
    sim_.MapTo(L"COM" + std::to_wstring(kPort) + L":");
    g2_.Config().Profile().Port = kPort;
    g2_.Config().Profile().Baud = 9600;
    g2_.Config().Profile().GNSSModel = 0x400001;  // a generic NMEA receiver
    TestApp().SetGnssServices(std::make_unique<CG2ShellServices>(g2_));
  }
  ~SimulatedReceiver() {
    g2_.DisconnectReceiver(0);
    TestApp().SetGnssServices(std::make_unique<CGnssServices>());
    tw::PumpMessages();  // the manager's last posts run while it still stands
  }
  SimulatedReceiver(const SimulatedReceiver&) = delete;
  SimulatedReceiver& operator=(const SimulatedReceiver&) = delete;

  bool ok() const { return sim_.ok(); }
  // Connects with the simulator repeating the sentence; true once the manager holds a position
  // from it.
  bool Connect(const std::string& gga, bool withSolution = true) {
    sim_.SetScript({gga}, 100);
    return g2_.ConnectReceiver() == 1 && WaitFor(withSolution);
  }
  // The simulator repeats another sentence; true once the manager's position has (or has not)
  // a solution.
  bool Play(const std::string& gga, bool withSolution) {
    sim_.SetScript({gga}, 100);
    return WaitFor(withSolution);
  }
  G2Data Latest() {
    G2Data data;
    g2_.GetLatestData(data);
    return data;
  }
  G2& Manager() { return g2_; }

 private:
  bool WaitFor(bool withSolution) {
    wanted_ = withSolution;
    return tw::PumpUntil(
        [](void* self) {
          auto* r = static_cast<SimulatedReceiver*>(self);
          G2Data data;
          return r->g2_.GetLatestData(data) == 1 && data.Kind == 1 &&
                 (data.Position.SolutionType != gnss::kSolNone) == r->wanted_;
        },
        this, 20000);
  }
  bool wanted_ = true;
  tw::testing::FakeG2Host host_;
  tw::testing::NmeaSimulator sim_{9600};
  G2 g2_;
};

}  // namespace cogo_test
