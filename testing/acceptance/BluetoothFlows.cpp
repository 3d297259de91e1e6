// A GNSS receiver on a Bluetooth port in each build's flow, against dbusmock's stand-in of the
// Bluetooth daemon on a private bus and a terminal standing in for the RFCOMM channel: the
// sensor page's "Find Device..." searches, the device menu and the PIN prompt choose the rover,
// the connect binds it, and a point is measured and stored over the link.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/controller/BluezStack.h"
#include "app/controller/ControllerBluetooth.h"
#include "app/controller/ControllerScreens.h"
#include "app/controller/HandheldBluetooth.h"
#include "testing/Require.h"
#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/gnss/NmeaText.h"

using namespace tw::acceptance;
using tw::testing::Nmea;
using tw::testing::NmeaSimulator;

namespace {

// The rover profile on a Bluetooth port with no device chosen yet.
const char* const kBluetoothRover =
    "[INSTRUMENT]\nType=4\nGNSSProfileRov=1\n[GNSS01]\nGNSSProfile=NMEA rover\nGNSSMode=4\nGNSSModel=4194305\n"
    "Port=-1\nBaud=9600\n";

// A private message bus with dbusmock's daemon on it (one adapter, the rover); both ended by
// their process ids.
class TemplateBus {
 public:
  // An early return leaves ok false, so a missing bus or temporary file shows up as one failed
  // assertion in the test. Steps already taken are still undone by the destructor, which goes by
  // the process ids recorded so far.
  TemplateBus() {
    // The daemon prints its address on the first line and its process id on the second; the split
    // below relies on that order.
    const std::string bus = RunCommand("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null");
    const auto nl = bus.find('\n');
    if (nl == std::string::npos) return;
    address = bus.substr(0, nl);
    busPid_ = std::atoi(bus.c_str() + nl + 1);
    // The mock's output is sent to /dev/null because RunCommand reads until the pipe closes: a
    // background process holding it would block the call for as long as it ran. Only the echoed
    // process id comes back.
    mockPid_ =
        std::atoi(RunCommand("DBUS_SYSTEM_BUS_ADDRESS='" + address +
                             "' /usr/bin/python3 -m dbusmock --system --template bluez5 >/dev/null 2>&1 & echo $!")
                      .c_str());
    char path[] = "/tmp/tw-bluez-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return;
    // The mock was started in the background and may not answer yet, so adding the adapter is
    // retried up to 400 times, 0.05 s apart (about 20 s of sleeping). An uncaught exception ends
    // Python with a non-zero status.
    const std::string script =
        "import dbus, sys, time\n"
        "b = dbus.bus.BusConnection(sys.argv[1])\n"
        "for i in range(400):\n"
        "  try:\n"
        "    m = dbus.Interface(b.get_object('org.bluez', '/'), 'org.bluez.Mock'); m.AddAdapter('hci0', 'tw')\n"
        "    break\n"
        "  except dbus.exceptions.DBusException: time.sleep(0.05)\n"
        "dbus.Interface(b.get_object('org.bluez', '/org/bluez/hci0'), 'org.bluez.Adapter1')"
        ".SetDiscoveryFilter(dbus.Dictionary({}, signature='sv'))\n"
        "m.AddDevice('hci0', '00:12:A1:B2:C3:D4', 'Rover 7')\n";
    // A short write counts as a failure: the script is not run and status stays -1.
    const bool written = write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
    close(fd);
    int status = -1;
    if (written) RunCommand("/usr/bin/python3 " + std::string(path) + " '" + address + "' 2>&1", &status);
    unlink(path);
    ok = status == 0;
  }
  ~TemplateBus() {
    // An id of 0 means not started or not parsed; kill with 0 would signal the test's own process
    // group.
    if (mockPid_ > 0) kill(mockPid_, SIGTERM);
    if (busPid_ > 0) kill(busPid_, SIGTERM);
  }
  std::string address;
  bool ok = false;

 private:
  int busPid_ = 0, mockPid_ = 0;
};

// The name becomes the test's suffix; handheld selects which Bluetooth implementation the session
// installs.
struct Build {
  const char* name;
  bool handheld;
};

class BluetoothFlows : public ::testing::TestWithParam<Build> {};

// RunSession executes the test program again for the session, so everything before it runs in both
// processes, each with its own bus and simulator. The checks after it run only in the parent, on
// the files the session left.
TEST_P(BluetoothFlows, TheSensorPageFindsTheRoverAndAPointIsMeasuredOverTheLink) {
  TW_REQUIRE_TOOL("dbus-daemon", "dbus-daemon");
  TW_REQUIRE_PYTHON("dbusmock", "python3-dbusmock");
  TemplateBus bus;
  ASSERT_TRUE(bus.ok);
  NmeaSimulator sim{9600};
  ASSERT_TRUE(sim.ok());
  sim.SetScript({Nmea("GPGGA,120000.00,5006.12345678,N,00841.23456789,E,4,12,0.8,110.000,M,47.500,M,1.0,0001", true)},
                200);
  DeviceFolder device;
  device.Write("Programs/Tarnwell.ini", kBluetoothRover);
  const Build build = GetParam();
  SessionOptions options;
  const std::string address = bus.address, tty = sim.slavePath();
  options.prepare = [address, tty, build] {
    tw::controller::SerialLinkMaker maker;
    // The comma expression stores the channel list, then returns true.
    maker.channels = [](std::uint64_t, std::vector<std::uint8_t>& out, std::string&) { return out = {3}, true; };
    // No radio link is made: the simulator's terminal path is handed over as the link, whatever
    // the channel.
    maker.connect = [tty](std::uint64_t, std::uint8_t, tw::bluetooth::RfcommLink& link, std::string&) {
      link.tty = tty;
      return true;
    };
    maker.release = [](tw::bluetooth::RfcommLink& link) { link.tty.clear(); };
    const tw::controller::ControllerHooks hooks = tw::controller::ProgramControllerHooks();
    if (build.handheld) {
      tw::SetBluetoothPortFlowFactory([address, hooks, maker]() -> std::unique_ptr<tw::BluetoothPortFlow> {
        return std::make_unique<tw::controller::CHandheldBluetooth>(address, hooks, maker);
      });
    } else {
      tw::controller::EnsureVirtualPortKeys();
      tw::controller::InstallControllerBluetooth(
          [address, maker] { return std::make_shared<tw::controller::BluezStack>(address, maker); }, hooks);
    }
  };
  const SessionResult r = RunSession(
      device,
      [&](Driver& d) {
        NewMetricJob(d, L"Bt1");
        d.Tap(L"Instrument");
        d.WaitScreen(L"Instrument");
        d.TapId(1184);
        d.WaitScreen(L"GNSS Configuration");
        d.Tap(L"Receiver and Connection");
        d.WaitText(L"Find Device...");
        EXPECT_EQ(d.TextOf(2976), L"Device: (none)");
        d.Tap(L"Find Device...");
        d.WaitScreen(L"Bluetooth devices");
        d.WaitText(L"Rover 7");
        // Tap needs the whole text to match; the prefix also accepts an entry that continues after
        // the name.
        d.TapPrefix(L"Rover 7");
        d.WaitText(L"PIN for Rover 7");
        d.Fill(2978, L"0000");
        d.Tap(L"OK");
        d.WaitText(L"Device: Rover 7");
        // Connect from the page: the job's system is chosen, the device bound, the rover heard.
        d.Tap(L"Connect");
        ChooseSystemOnConnect(d);
        d.WaitText(L"GNSS Measurement");
        BackToMainMenu(d, L"Bt1");
        StoreGnssPoint(d, L"Bt1");
        ExitProgram(d);
      },
      options);
  ASSERT_TRUE(r.flowPassed);
  EXPECT_EQ(r.exitCode, 0);
  // The profile keeps the device; the point came over the link.
  const std::string settings = device.Read(device.Programs() / "Tarnwell.ini");
  // The device address 00:12:A1:B2:C3:D4 is stored as one hexadecimal number without colons.
  EXPECT_NE(settings.find("BluetoothAddress=0x0012A1B2C3D4"), std::string::npos) << settings;
  EXPECT_NE(settings.find("BluetoothName=Rover 7"), std::string::npos) << settings;
  const std::vector<TablePoint> points = ReadPointsTable(device.Projects() / "Bt1" / "Bt1.dbf");
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].name, "1");
  const std::string raw = device.Read(device.Projects() / "Bt1" / "Bt1.raw");
  // From the GGA sentence: 50 + 6.12345678/60 = 50.1020576130, 8 + 41.23456789/60 = 8.6872427982,
  // and height 110.000 + 47.500 = 157.5000.
  EXPECT_NE(raw.find("EP,TM12:00:00,LA50.1020576130,LN8.6872427982,HT157.5000,"), std::string::npos) << raw;
}

// RunSession filters by the full test name, suffix included, so the names must differ for a
// session to run its own build alone.
INSTANTIATE_TEST_SUITE_P(Builds, BluetoothFlows, ::testing::Values(Build{"Controller", false}, Build{"Handheld", true}),
                         [](const ::testing::TestParamInfo<Build>& info) { return std::string(info.param.name); });

}  // namespace
