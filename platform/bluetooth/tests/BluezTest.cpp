/*
 * Checks address parsing by itself, and the adapter's calls over D-Bus against a mock daemon on a
 * private bus. The bus tests start the bus first, then the mock where one is wanted, then an
 * adapter given the same address, so the machine's own Bluetooth is not involved. Results are
 * checked on both sides: what the adapter returns, and the counters and answers the mock has
 * recorded.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/bluetooth/Bluez.h"
#include "platform/bluetooth/tests/MockBluez.h"
#include "testing/Require.h"

namespace {

using tw::bluetooth::BluezAdapter;
using tw::bluetooth::BluezDevice;
using tw::bluetooth::testing::MockDaemon;
using tw::bluetooth::testing::PrivateBus;

TEST(Bluez, AddressesReadOnlyInTheirWholeForm) {
  std::uint64_t a = 0;
  EXPECT_TRUE(BluezAdapter::ParseAddress("00:12:a1:B2:C3:D4", a));
  // The first pair lands in the highest of the 48 bits and the last, D4, in the lowest; upper and
  // lower case digits may mix.
  EXPECT_EQ(0x0012A1B2C3D4u, a);
  // In turn: empty, a pair short, a trailing colon, the wrong separator, and a digit that is not
  // hexadecimal.
  for (const char* bad : {"", "00:12:A1:B2:C3", "00:12:A1:B2:C3:D4:", "00-12-A1-B2-C3-D4", "00:12:A1:B2:C3:G4"})
    EXPECT_FALSE(BluezAdapter::ParseAddress(bad, a)) << bad;
}

TEST(Bluez, NoDaemonIsAClearFailure) {
  TW_REQUIRE_TOOL("dbus-daemon", "dbus-daemon");
  PrivateBus bus;
  ASSERT_FALSE(bus.address.empty()) << "dbus-daemon started no bus";
  BluezAdapter adapter(bus.address);
  EXPECT_FALSE(adapter.Find());
  EXPECT_FALSE(adapter.LastError().empty());
  bool on = true;
  // Asked after Find has failed, so there is no adapter to ask: this must be a plain false as
  // well.
  EXPECT_FALSE(adapter.Powered(on));
}

TEST(Bluez, PowerDiscoverableAndDiscoveryAgainstTheDaemonsInterface) {
  TW_REQUIRE_TOOL("dbus-daemon", "dbus-daemon");
  PrivateBus bus;
  ASSERT_FALSE(bus.address.empty()) << "dbus-daemon started no bus";
  // Declared after the bus and before the adapter, so that on leaving the test the adapter goes
  // first and the bus last.
  MockDaemon daemon;
  ASSERT_TRUE(daemon.Run(bus.address));
  BluezAdapter adapter(bus.address);
  ASSERT_TRUE(adapter.Find()) << adapter.LastError();
  EXPECT_EQ("/org/bluez/hci0", adapter.Path());
  // Starts as the opposite of the expected answer, so a call that succeeds without writing the
  // value is caught.
  bool on = true;
  ASSERT_TRUE(adapter.Powered(on));
  EXPECT_FALSE(on);
  ASSERT_TRUE(adapter.SetPowered(true));
  ASSERT_TRUE(adapter.Powered(on));
  EXPECT_TRUE(on);
  EXPECT_TRUE(adapter.SetDiscoverable(false));
  EXPECT_EQ(0, daemon.discoverable);

  std::vector<BluezDevice> devices;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(adapter.Discover(300, devices)) << adapter.LastError();
  // Discover has to stay for the whole time asked, not return with the first devices.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(1, daemon.discoveries.load());
  // A discovery left running would show here as a missing stop.
  EXPECT_EQ(1, daemon.stops.load());
  // An ASSERT, because the lines below index both entries.
  ASSERT_EQ(2u, devices.size());
  // The daemon lists its objects in no set order.
  std::sort(devices.begin(), devices.end(),
            [](const BluezDevice& a, const BluezDevice& b) { return a.address < b.address; });
  EXPECT_EQ(0x0012A1B2C3D4u, devices[0].address);
  EXPECT_EQ("Rover \xC3\xA9", devices[0].name);
  EXPECT_EQ(0x1F00u, devices[0].deviceClass);
  EXPECT_EQ(0xFFEEDDCCBBAAu, devices[1].address);
  EXPECT_EQ("Station", devices[1].name);  // no name: the alias
}

}  // namespace

namespace {

// Our agent, called as the daemon calls it during a pairing: the PIN only for the device being
// paired, the serial port service only; everything else is refused.
TEST(Bluez, PairingAnswersOnlyTheDeviceBeingPairedAndOnlyItsSerialPort) {
  TW_REQUIRE_TOOL("dbus-daemon", "dbus-daemon");
  PrivateBus bus;
  ASSERT_FALSE(bus.address.empty()) << "dbus-daemon started no bus";
  MockDaemon daemon;
  ASSERT_TRUE(daemon.Run(bus.address));
  BluezAdapter adapter(bus.address);
  // Pair is called without Find before it, so it must locate the adapter by itself.
  const std::uint64_t device = 0x0012A1B2C3D4;
  tw::bluetooth::AgentAnswers answers;
  // Both answers capture device by reference, which holds because they run only while Pair does.
  answers.pin = [&](std::uint64_t address, std::string& pin) {
    if (address != device) return false;
    pin = "0000";
    return true;
  };
  answers.authorize = [&](std::uint64_t address, std::uint16_t service) {
    return address == device && service == 0x1101;
  };
  ASSERT_TRUE(adapter.Pair(device, answers, 5000)) << adapter.LastError();
  EXPECT_EQ(1, daemon.pairs.load());
  EXPECT_EQ("pin:0000", daemon.pinAnswer);
  // The mock also asks on behalf of another device, and for another service of this one; the
  // answers above refuse both.
  EXPECT_EQ("rejected", daemon.strangerAnswer);
  EXPECT_EQ("accepted", daemon.serialAnswer);
  EXPECT_EQ("rejected", daemon.otherServiceAnswer);
  EXPECT_TRUE(daemon.agentPath.empty()) << "the agent is withdrawn after the pairing";
}

}  // namespace
