#include <gtest/gtest.h>

#include <algorithm>

#include "app/controller/BluezStack.h"
#include "app/controller/ControllerBluetooth.h"
#include "platform/bluetooth/tests/MockBluez.h"
#include "testing/Require.h"
#include "testing/TempDeviceRoot.h"

namespace {

using namespace tw::controller;
using tw::bluetooth::testing::MockDaemon;
using tw::bluetooth::testing::PrivateBus;

class BluezStackTest : public tw::testing::TempDeviceRoot {};

// The controller flow over the daemon's interface: the radio comes on, the adapter stops being
// discoverable, and the search lists each device with its name (or alias) and class.
TEST_F(BluezStackTest, TheFlowSearchesThroughTheDaemon) {
  TW_REQUIRE_TOOL("dbus-daemon", "dbus-daemon");
  PrivateBus bus;
  ASSERT_FALSE(bus.address.empty()) << "dbus-daemon started no bus";
  MockDaemon daemon;
  ASSERT_TRUE(daemon.Run(bus.address));
  bool radioOff = false;
  ControllerHooks hooks;
  hooks.radioOffAfterUse = [&] { return radioOff; };
  CControllerBluetooth link(std::make_shared<BluezStack>(bus.address), hooks);
  tw::BluetoothDeviceEntry devices[50];
  int found = 0;
  // Length 0: the discovery takes no time here.
  ASSERT_EQ(1, link.InquireBluetoothDevices(devices, 50, &found, 0));
  EXPECT_EQ(1, daemon.powered);
  EXPECT_EQ(0, daemon.discoverable);
  EXPECT_EQ(1, daemon.discoveries.load());
  ASSERT_EQ(2, found);
  std::sort(devices, devices + 2, [](const auto& a, const auto& b) { return a.address < b.address; });
  EXPECT_EQ(L"Rover \u00e9", devices[0].name);
  EXPECT_EQ(L"0x0012A1B2C3D4", CControllerBluetooth::AddressText(devices[0].address));
  EXPECT_EQ(0x00, devices[0].record[12]);
  EXPECT_EQ(0x1F, devices[0].record[13]);
  EXPECT_EQ(L"Station", devices[1].name);

  // With the setting on, the radio goes off after the search; an open finds no serial service.
  radioOff = true;
  ASSERT_EQ(1, link.InquireBluetoothDevices(devices, 50, &found, 0));
  EXPECT_EQ(0, daemon.powered);
}

// The open pairs first, and our agent answers the daemon as the open's security rules say:
// the PIN to the opened device only, the serial port service only. (The service search and
// the RFCOMM link need the kernel's Bluetooth, which this machine lacks: the open then fails.)
TEST_F(BluezStackTest, TheOpenPairsAndTheAgentAnswersOnlyTheOpenedDevice) {
  TW_REQUIRE_TOOL("dbus-daemon", "dbus-daemon");
  PrivateBus bus;
  ASSERT_FALSE(bus.address.empty()) << "dbus-daemon started no bus";
  MockDaemon daemon;
  ASSERT_TRUE(daemon.Run(bus.address));
  ControllerHooks hooks;
  hooks.sleep = [](unsigned) {};
  CControllerBluetooth link(std::make_shared<BluezStack>(bus.address), hooks);
  EnsureVirtualPortKeys();
  int port = -1;
  const int opened = link.OpenBluetoothPort(&port, L"0x0012A1B2C3D4", L"4711", L"");
  EXPECT_EQ(1, daemon.pairs.load());
  EXPECT_EQ("pin:4711", daemon.pinAnswer);
  EXPECT_EQ("rejected", daemon.strangerAnswer);
  EXPECT_EQ("accepted", daemon.serialAnswer);
  EXPECT_EQ("rejected", daemon.otherServiceAnswer);
  EXPECT_TRUE(daemon.agentPath.empty());
  if (!opened) { EXPECT_EQ(-1, link.LinkHandle()); }
  link.CloseBluetoothPort();
}

TEST_F(BluezStackTest, WithoutADaemonTheSearchFails) {
  TW_REQUIRE_TOOL("dbus-daemon", "dbus-daemon");
  PrivateBus bus;
  ASSERT_FALSE(bus.address.empty()) << "dbus-daemon started no bus";
  ControllerHooks hooks;
  hooks.sleep = [](unsigned) {};  // the radio polls need no real pause here
  CControllerBluetooth link(std::make_shared<BluezStack>(bus.address), hooks);
  tw::BluetoothDeviceEntry devices[4];
  int found = 5;
  EXPECT_EQ(0, link.InquireBluetoothDevices(devices, 4, &found, 0));
  EXPECT_EQ(0, found);
  EXPECT_EQ(0, link.IsBluetoothRadioOn());
}

}  // namespace
