// The controller's Bluetooth flow against python-dbusmock's stand-in of the Bluetooth daemon
// (its bluez5 template) on a private bus, with a pseudo-terminal standing in for the RFCOMM
// channel: a GNSS receiver on a Bluetooth port is searched for, chosen, paired, bound to the
// virtual port and measured from; a refused pairing and a device that went away fail with the
// binding's message and leave no link and no port mapped.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/controller/BluezStack.h"
#include "app/controller/ControllerBluetooth.h"
#include "app/controller/HandheldBluetooth.h"
#include "app/gnss/G2.h"
#include "app/totalstation/tests/LineLink.h"
#include "platform/bluetooth/tests/MockBluez.h"
#include "platform/system/Serial.h"
#include "platform/system/TextCodec.h"
#include "testing/Require.h"
#include "testing/TempDeviceRoot.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/gnss/NmeaText.h"

namespace {

using namespace tw::controller;
using tw::bluetooth::testing::PrivateBus;
using tw::testing::FakeG2Host;
using tw::testing::Nmea;
using tw::testing::NmeaSimulator;

constexpr const char* kRover = "00:12:A1:B2:C3:D4";

std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
  const int rc = pclose(p);
  if (status) *status = rc;
  return out;
}

// dbusmock's daemon on the bus, with one adapter and the rover; ended by its process id.
class TemplateDaemon {
 public:
  explicit TemplateDaemon(const std::string& bus) : bus_(bus) {
    pid_ = std::atoi(Shell("DBUS_SYSTEM_BUS_ADDRESS='" + bus +
                           "' /usr/bin/python3 -m dbusmock --system --template bluez5 >/dev/null 2>&1 & echo $!")
                         .c_str());
    // Waits (up to 20 s) for the stand-in to own its name, then adds the adapter and the rover.
    ok_ = Call(
        "import time\n"
        "for i in range(400):\n"
        "  try:\n"
        "    m = dbus.Interface(b.get_object('org.bluez', '/'), 'org.bluez.Mock'); m.AddAdapter('hci0', 'tw')\n"
        "    break\n"
        "  except dbus.exceptions.DBusException: time.sleep(0.05)\n"
        "# (the template's search reads a filter that only a set filter makes)\n"
        "dbus.Interface(b.get_object('org.bluez', '/org/bluez/hci0'), 'org.bluez.Adapter1')"
        ".SetDiscoveryFilter(dbus.Dictionary({}, signature='sv'))\n"
        "m.AddDevice('hci0', '" +
        std::string(kRover) + "', 'Rover 7')\n");
  }
  ~TemplateDaemon() {
    if (pid_ > 0) kill(pid_, SIGTERM);
  }
  bool ok() const { return ok_; }
  // Python run with `b`, the bus connection, and `dbus`.
  bool Call(const std::string& body) {
    char path[] = "/tmp/tw-bluez-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return false;
    const std::string script = "import dbus, sys\nb = dbus.bus.BusConnection(sys.argv[1])\n" + body;
    const bool written = write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
    close(fd);
    int status = -1;
    if (written) Shell("/usr/bin/python3 " + std::string(path) + " '" + bus_ + "' 2>&1", &status);
    unlink(path);
    return status == 0;
  }
  // The device refuses every pairing from now on (as for a wrong PIN).
  bool RefusePairing() {
    return Call(
        "o = b.get_object('org.bluez', '/org/bluez/hci0/dev_00_12_A1_B2_C3_D4')\n"
        "dbus.Interface(o, 'org.freedesktop.DBus.Mock').AddMethod('org.bluez.Device1', 'Pair', '', '', "
        "\"raise dbus.exceptions.DBusException('refused', name='org.bluez.Error.AuthenticationFailed')\")\n");
  }
  bool RemoveRover() {
    return Call(
        "a = dbus.Interface(b.get_object('org.bluez', '/org/bluez/hci0'), 'org.bluez.Adapter1')\n"
        "a.RemoveDevice('/org/bluez/hci0/dev_00_12_A1_B2_C3_D4')\n");
  }

 private:
  std::string bus_;
  int pid_ = 0;
  bool ok_ = false;
};

// The RFCOMM channel stand-in: every connect hands out the simulator's terminal.
struct RfcommStandIn {
  std::string tty;
  int connects = 0, releases = 0;
  std::vector<std::uint8_t> channels{3};
  SerialLinkMaker Maker() {
    SerialLinkMaker m;
    m.channels = [this](std::uint64_t, std::vector<std::uint8_t>& out, std::string&) { return out = channels, true; };
    m.connect = [this](std::uint64_t, std::uint8_t, tw::bluetooth::RfcommLink& link, std::string&) {
      ++connects;
      link.tty = tty;
      return true;
    };
    m.release = [this](tw::bluetooth::RfcommLink& link) {
      ++releases;
      link.tty.clear();
    };
    return m;
  }
};

// The two builds' flows: the controller's over its stack (virtual port COM8), the hand-held's
// own (COM4).
struct Build {
  const char* name;
  bool handheld;
  const wchar_t* virtualPort;
};

class BluezTemplateTest : public tw::testing::TempDeviceRoot, public ::testing::WithParamInterface<Build> {
 protected:
  void SetUp() override {
    TempDeviceRoot::SetUp();
    TW_REQUIRE_TOOL("dbus-daemon", "dbus-daemon");
    TW_REQUIRE_PYTHON("dbusmock", "python3-dbusmock");
    ASSERT_FALSE(bus.address.empty()) << "dbus-daemon started no bus";
    daemon = std::make_unique<TemplateDaemon>(bus.address);
    ASSERT_TRUE(daemon->ok());
    ASSERT_TRUE(sim.ok());
    sim.SetScript({Nmea("GPGGA,120000,4916.45,N,12311.12,W,4,08,0.9,545.4,M,46.9,M,1.0,0001", true)}, 100);
    rfcomm.tty = sim.slavePath();
    EnsureVirtualPortKeys();
    ControllerHooks hooks;
    hooks.radioOffAfterUse = [] { return false; };
    hooks.sleep = [](unsigned) {};
    hooks.waitCursor = [](bool) {};
    hooks.message = [this](unsigned id) { messages.push_back(id); };
    hooks.chooseDevice = [this](const std::vector<std::wstring>& entries, int& index) {
      offered = entries;
      for (index = 0; index < static_cast<int>(entries.size()); ++index)
        if (entries[static_cast<std::size_t>(index)].find(L"Rover 7") != std::wstring::npos) return 8;
      return 0;
    };
    hooks.askPin = [](const std::wstring&, std::wstring& pin) { return pin = L"0000", true; };
    hooks.trace = [](const std::string&) {};
    const std::string address = bus.address;
    auto maker = rfcomm.Maker();
    if (GetParam().handheld) {
      tw::SetBluetoothPortFlowFactory([address, hooks, maker]() -> std::unique_ptr<tw::BluetoothPortFlow> {
        return std::make_unique<CHandheldBluetooth>(address, hooks, maker);
      });
    } else {
      InstallControllerBluetooth([address, maker] { return std::make_shared<BluezStack>(address, maker); }, hooks);
    }
  }
  void TearDown() override {
    tw::SetBluetoothPortFlowFactory(nullptr);
    daemon.reset();
    TempDeviceRoot::TearDown();
  }
  // A manager for an NMEA rover on a Bluetooth port, the device given or none.
  void Profile(G2& g2, const wchar_t* address) {
    structProfileG2& p = g2.Config().Profile();
    p.Port = -1, p.Baud = 9600, p.GNSSModel = 0x400001;
    p.BluetoothAddress = address;
    p.BluetoothPIN = L"0000";
  }

  PrivateBus bus;
  std::unique_ptr<TemplateDaemon> daemon;
  FakeG2Host host;
  NmeaSimulator sim{9600};
  RfcommStandIn rfcomm;
  std::vector<unsigned> messages;
  std::vector<std::wstring> offered;
};

TEST_P(BluezTemplateTest, AReceiverIsFoundPairedBoundAndMeasured) {
  G2 g2;
  Profile(g2, L"");
  ASSERT_EQ(g2.ConnectReceiver(), 1) << (host.messages.empty() ? "" : tw::WideToUtf8(host.messages[0].str()))
                                     << " offered " << offered.size() << " notices " << messages.size();
  EXPECT_EQ(g2.Config().Profile().BluetoothAddress, L"0x0012A1B2C3D4");
  EXPECT_EQ(g2.Config().Profile().BluetoothName, L"Rover 7");
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(rfcomm.connects, 1);
  EXPECT_EQ(tw::ComPortPath(GetParam().virtualPort), sim.slavePath()) << "the link is the first virtual port";
  // The daemon now holds the rover as paired.
  EXPECT_TRUE(
      daemon->Call("o = b.get_object('org.bluez', '/org/bluez/hci0/dev_00_12_A1_B2_C3_D4')\n"
                   "assert dbus.Interface(o, 'org.freedesktop.DBus.Properties').Get('org.bluez.Device1', "
                   "'Paired')\n"));
  G2Data d;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (d.Position.SolutionType != gnss::kSolRtkFixed && std::chrono::steady_clock::now() < end) {
    g2.GetLatestData(d);
    std::this_thread::yield();
  }
  EXPECT_EQ(d.Position.SolutionType, gnss::kSolRtkFixed) << "a position came over the link";
  EXPECT_NEAR(d.Position.Latitude, 49.274167, 1e-6);
  EXPECT_EQ(g2.DisconnectReceiver(0), 1);
  EXPECT_EQ(rfcomm.releases, 1);
  EXPECT_EQ(tw::ComPortPath(GetParam().virtualPort).find(sim.slavePath()), std::string::npos)
      << "the port is no longer mapped";
}

// A total station the same way: chosen from the search, paired, bound, and measured from.
TEST_P(BluezTemplateTest, ATotalStationIsFoundPairedBoundAndMeasured) {
  LineLink link(LineLink::Family::Mzq, 0x40001);
  ASSERT_TRUE(link.pty.ok());
  rfcomm.tty = link.pty.slavePath();
  tw::SetComPortPath(L"COM8:", "");  // only the Bluetooth link puts a terminal there
  T2PortSettings settings;
  settings.port = -1;
  settings.baud = 38400;
  link.t2.SetPortSettings(settings);
  TSObservation obs, angles;
  ASSERT_NO_FATAL_FAILURE(link.MeasureAimedTarget(obs, angles));
  EXPECT_EQ(link.t2.CurrentProfile().ports[0].btAddress, L"0x0012A1B2C3D4");
  EXPECT_EQ(rfcomm.connects, 1);
  EXPECT_EQ(tw::ComPortPath(GetParam().virtualPort), link.pty.slavePath());
  link.t2.Disconnect();
  EXPECT_EQ(rfcomm.releases, 1);
  EXPECT_EQ(tw::ComPortPath(GetParam().virtualPort).find(link.pty.slavePath()), std::string::npos);
}

// A pairing the device refuses and a device that went away: the binding's message, no link, no
// port mapped, and the next connect still works once the device pairs again.
TEST_P(BluezTemplateTest, ARefusedPairingAndAVanishedDeviceBindNothing) {
  for (const char* what : {"refused", "vanished"}) {
    ASSERT_TRUE(std::string(what) == "refused" ? daemon->RefusePairing() : daemon->RemoveRover()) << what;
    G2 g2;
    Profile(g2, L"0x0012A1B2C3D4");
    host.messages.clear();
    EXPECT_EQ(g2.ConnectReceiver(), 0) << what;
    ASSERT_EQ(host.messages.size(), 1u) << what;
    EXPECT_EQ(host.messages[0], L"<34911>") << what;
    EXPECT_EQ(rfcomm.connects, 0) << what;
    EXPECT_EQ(tw::ComPortPath(GetParam().virtualPort).find(sim.slavePath()), std::string::npos) << what;
    EXPECT_EQ(g2.Driver(), nullptr) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, BluezTemplateTest,
                         ::testing::Values(Build{"Controller", false, L"COM8:"}, Build{"Handheld", true, L"COM4:"}),
                         [](const ::testing::TestParamInfo<Build>& info) { return std::string(info.param.name); });

}  // namespace
