// linktool: the controller link's operations from a terminal, for a machine with a Bluetooth
// adapter (see manual_link.sh).
//   linktool search [inquiry length]           lists the devices found (length x 1.28 s)
//   linktool open <0x address> [PIN] [text]    pairs (answering the PIN), opens the link,
//                                              sends the text, shows what comes back for
//                                              five seconds, closes

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/controller/BluezStack.h"
#include "app/controller/ControllerBluetooth.h"
#include "platform/system/Files.h"
#include "platform/system/Serial.h"
#include "platform/system/TextCodec.h"

using namespace tw::controller;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: linktool search [length] | open <0xaddress> [PIN] [text]\n");
    return 2;
  }
  // The link takes its port names from these registry keys; without them an open fails before any
  // connect.
  EnsureVirtualPortKeys();
  ControllerHooks hooks;
  // Traces go to stderr, so stdout carries only results and can be piped.
  hooks.trace = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  CControllerBluetooth link(std::make_shared<BluezStack>(), hooks);
  const std::string command = argv[1];
  if (command == "search") {
    // The default of 5 units of 1.28 s makes a search of 6.4 s.
    const int length = argc > 2 ? std::atoi(argv[2]) : 5;
    tw::BluetoothDeviceEntry devices[CControllerBluetooth::kMaxDevices];
    int found = 0;
    if (!link.InquireBluetoothDevices(devices, CControllerBluetooth::kMaxDevices, &found, length)) {
      std::fprintf(stderr, "the search failed\n");
      return 1;
    }
    for (int i = 0; i < found; ++i) {
      DeviceRecord record;
      // The entry keeps the raw record bytes, while InquiryDataText takes a DeviceRecord, so they
      // are copied over.
      std::copy(std::begin(devices[i].record), std::end(devices[i].record), record.bytes);
      std::printf("%s  %s  [%s]\n", tw::WideToUtf8(CControllerBluetooth::AddressText(devices[i].address)).c_str(),
                  tw::WideToUtf8(devices[i].name).c_str(),
                  tw::WideToUtf8(CControllerBluetooth::InquiryDataText(record)).c_str());
    }
    return 0;
  }
  if (command == "open" && argc > 2) {
    int port = -1;
    // Without a PIN the link is still tried, with an empty one.
    const std::wstring pin = argc > 3 ? tw::Utf8ToWide(argv[3]) : std::wstring();
    if (!link.OpenBluetoothPort(&port, tw::Utf8ToWide(argv[2]), pin, L"")) {
      std::fprintf(stderr, "the link did not open\n");
      return 1;
    }
    // The trailing colon is part of the port name: number 8 gives "COM8:".
    const std::wstring name = L"COM" + std::to_wstring(port) + L":";
    std::printf("link open on %s\n", tw::WideToUtf8(name).c_str());
    HANDLE h = CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Stays 1 unless the read succeeds, so a port that does not open also counts as failure.
    int rc = 1;
    if (h != INVALID_HANDLE_VALUE) {
      COMMTIMEOUTS timeouts;
      // This is the five seconds for which the tool shows what comes back.
      timeouts.ReadTotalTimeoutConstant = 5000;
      SetCommTimeouts(h, &timeouts);
      // The line end is sent even without a text, so a bare open sends an empty line.
      const std::string text = (argc > 4 ? std::string(argv[4]) : std::string()) + "\r\n";
      DWORD done = 0;
      WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
      char buffer[512];
      if (ReadFile(h, buffer, sizeof buffer, &done, nullptr)) {
        // The buffer has no terminating zero, so the precision limits the output to the bytes
        // received.
        std::printf("received %lu bytes: %.*s\n", static_cast<unsigned long>(done), static_cast<int>(done), buffer);
        rc = 0;
      } else {
        std::printf("read failed%s\n", tw::IsDeviceGone(h) ? " (device gone)" : "");
      }
      CloseHandle(h);
    } else {
      std::fprintf(stderr, "the port %s does not open\n", tw::WideToUtf8(name).c_str());
    }
    // Runs after the port handle is closed, and also when the port could not be opened, because
    // the link itself is still up.
    link.CloseBluetoothPort();
    return rc;
  }
  std::fprintf(stderr, "unknown command\n");
  // 2 means wrong usage and 1 a failed operation; "open" without an address ends up here too.
  return 2;
}
