#pragma once
// A receiver driver connected over a pseudo-terminal to the simulator, whose command side is a
// script (NovatelScript, GrilScript: anything with Responder, Commands and ClearCommands): the
// fixture of the drivers' connect, measure and disconnect tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/gnss/GnssProfile.h"
#include "platform/deviceport/GPSSerial.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/instruments/PortTestClock.h"

namespace tw::testing {

template <class Driver, class Script>
class ReceiverLink : public ::testing::Test {
 protected:
  // The port number the simulator is mapped to and the receiver code of the profile.
  ReceiverLink(int portNumber, int receiverCode) : portNumber_(portNumber), receiverCode_(receiverCode) {}
  void SetUp() override {
    ASSERT_TRUE(sim.ok());
    sim.MapTo(L"COM" + std::to_wstring(portNumber_) + L":");
    sim.SetResponder(script.Responder());
    config.Profile().Port = portNumber_;
    config.Profile().Baud = 9600;
    config.Profile().GNSSModel = receiverCode_;
    host.instrumentType = 4;
    clock.HoldForAnswers();
  }
  void TearDown() override {
    driver.reset();
    clock.Flow();
    port.Close();
  }
  // The connect task with the byte reader (as the manager gives these drivers) and reply
  // timeouts of a tenth of a second per second.
  int Connect() {
    driver.make(&config, &port);
    driver->SetPortFlags(0, 0);
    driver->m_timing.secondMs = 100;
    return driver->StartTask(1);
  }
  // The commands the receiver got since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> c = script.Commands();
    script.ClearCommands();
    return c;
  }

  tw::testing::PortTestClock clock;
  FakeG2Host host;
  NmeaSimulator sim{9600};
  Script script;
  CGPSConfig config;
  CGPSSerial port;
  HeldLink<Driver> driver{clock};

 private:
  int portNumber_;
  int receiverCode_;
};

}  // namespace tw::testing
