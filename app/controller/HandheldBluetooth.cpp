/*
 * Runs a port object's Bluetooth work directly on the daemon through one adapter. A search fills
 * the device entries, the selection turns one into profile texts, and an open takes those texts
 * through pairing, channel lookup and RFCOMM connect to a virtual COM port mapped to the link's
 * tty. The link, port name and port number are kept in members until Release undoes them. The set
 * of held port numbers is shared by all the objects, so two links never take the same COM port.
 */
#include "app/controller/HandheldBluetooth.h"

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <set>
#include <vector>

#include "app/controller/DeviceMenu.h"
#include "platform/bluetooth/Bluez.h"
#include "platform/system/Serial.h"
#include "platform/system/TextCodec.h"

namespace tw::controller {
namespace {

constexpr unsigned kPairTimeoutMs = 30000;
constexpr int kRadioPolls = 10;

// The virtual ports the hand-held links hold, across all port objects.
std::mutex g_portsLock;
// Read and changed under g_portsLock: OpenBluetoothPort enters a number and Release erases it.
std::set<int> g_portsHeld;

constexpr int kMaxDevices = 50;
constexpr std::size_t kNameField = 100, kPinField = 30;

std::wstring PortName(int number) { return L"COM" + std::to_wstring(number) + L":"; }

}  // namespace

CHandheldBluetooth::CHandheldBluetooth(const std::string& busAddress, ControllerHooks hooks, SerialLinkMaker links)
    : adapter_(std::make_unique<tw::bluetooth::BluezAdapter>(busAddress)),
      hooks_(std::move(hooks)),
      serial_(std::move(links)) {
  // Each function the caller left unset gets the real RFCOMM one, so a test can replace the link
  // steps without a Bluetooth kernel.
  if (!serial_.channels) serial_.channels = tw::bluetooth::SerialPortChannels;
  if (!serial_.connect) serial_.connect = tw::bluetooth::RfcommConnect;
  if (!serial_.release) serial_.release = tw::bluetooth::RfcommRelease;
}

CHandheldBluetooth::~CHandheldBluetooth() { Release(); }

int CHandheldBluetooth::IsBluetoothRadioOn() {
  bool on = false;
  // A state that cannot be read counts as off, so the poll in SetBluetoothRadio goes on asking.
  return adapter_->Powered(on) && on ? 1 : 0;
}

// On: the radio is switched on and asked again once a second until it reports on, at most ten
// more times. Off: only when the program's setting asks for it.
int CHandheldBluetooth::SetBluetoothRadio(int on) {
  if (!on) {
    if (hooks_.radioOffAfterUse && hooks_.radioOffAfterUse()) adapter_->SetPowered(false);
    return 0;
  }
  adapter_->SetPowered(true);
  int state = IsBluetoothRadioOn();
  for (int i = 0; i < kRadioPolls && !state; ++i) {
    if (hooks_.sleep) hooks_.sleep(1000);
    state = IsBluetoothRadioOn();
  }
  return state;
}

int CHandheldBluetooth::InquireBluetoothDevices(BluetoothDeviceEntry* devices, int maxDevices, int* found,
                                                int inquiryLength) {
  // The count is zeroed before the other checks, so a failed search never leaves an old count
  // behind.
  if (found) *found = 0;
  if (!devices || !found || maxDevices <= 0) return 0;
  SetBluetoothRadio(1);
  // The inquiry length is in seconds; the daemon searches in units of 1.28 s.
  const unsigned units = static_cast<unsigned>(std::max(0, inquiryLength) * 0.78125);
  std::vector<tw::bluetooth::BluezDevice> list;
  // The conversion drops fractions: 10 seconds give 7.8125, so 7 units, and 7 times 1280 is 8960
  // ms.
  const bool ok = adapter_->Discover(units * 1280u, list);
  if (ok) {
    for (const auto& d : list) {
      // Devices beyond the caller's room are dropped and the search still counts as a success.
      if (*found >= maxDevices) break;
      BluetoothDeviceEntry& entry = devices[*found];
      // The reset clears what an earlier search left in the entry; record bytes past the address
      // keep their defaults.
      entry = BluetoothDeviceEntry{};
      entry.name = d.name.empty() ? std::wstring(L"<Empty>") : Utf8ToWide(d.name);
      entry.address = d.address;
      // The most significant byte comes first: for 0x0012A1B2C3D4, i = 0 shifts by 40 and gives
      // 0x00, i = 1 shifts by 32 and gives 0x12, and i = 5 gives 0xD4.
      for (int i = 0; i < 6; ++i) entry.record[i] = static_cast<std::uint8_t>(d.address >> (8 * (5 - i)));
      ++*found;
    }
  } else if (hooks_.trace) {
    hooks_.trace("Bluetooth: the search failed: " + adapter_->LastError());
  }
  // Reached after success and failure alike, so the radio setting is applied in both cases.
  SetBluetoothRadio(0);
  return ok ? 1 : 0;
}

int CHandheldBluetooth::SelectBluetoothDevice(std::wstring& name, std::wstring& address, std::wstring& pin,
                                              std::wstring& inquiryData, int inquiryLength) {
  std::vector<BluetoothDeviceEntry> devices(kMaxDevices);
  const int index = ChooseInquiredDevice(
      hooks_,
      [&](BluetoothDeviceEntry* list, int most, int* found) {
        return InquireBluetoothDevices(list, most, found, inquiryLength);
      },
      devices);
  if (index < 0) return 0;
  const BluetoothDeviceEntry& chosen = devices[static_cast<size_t>(index)];
  std::wstring typed;
  // The output strings are written only past this point, so giving up at the menu or the PIN
  // prompt leaves the caller's profile texts as they were.
  if (!hooks_.askPin || !hooks_.askPin(chosen.name, typed)) return 0;
  name = chosen.name.substr(0, kNameField);
  address = DeviceAddressText(chosen.address);
  pin = typed.substr(0, kPinField);
  // No inquiry data is needed here, since OpenBluetoothPort works from the address alone and
  // ignores that argument.
  inquiryData.clear();
  return 1;
}

int CHandheldBluetooth::OpenBluetoothPort(int* port, const std::wstring& address, const std::wstring& pin,
                                          const std::wstring&) {
  // An object holds one link at most, so an earlier one is given up before the new open.
  Release();
  SetBluetoothRadio(1);
  std::uint64_t device = 0;
  {
    const std::wstring digits =
        address.rfind(L"0x", 0) == 0 || address.rfind(L"0X", 0) == 0 ? address.substr(2) : address;
    wchar_t* end = nullptr;
    device = digits.empty() ? 0 : std::wcstoull(digits.c_str(), &end, 16);
    // The whole text must read as hex, be non-zero and fit in 48 bits. "0x0012A1B2C3D4" passes;
    // "0x12G4" stops at the G and is refused.
    if (digits.empty() || !end || *end || device == 0 || device >> 48) return 0;
  }
  // The PIN goes to this device only; every other request of the daemon is refused.
  std::string secret;
  for (wchar_t c : pin.substr(0, 39)) secret += static_cast<char>(c & 0xFF);
  tw::bluetooth::AgentAnswers answers;
  // The callbacks refer to device and secret by reference, so both must stay alive and unchanged
  // until Pair returns.
  answers.pin = [&](std::uint64_t asking, std::string& out) {
    if (asking != device) return false;
    out = secret;
    return true;
  };
  answers.authorize = [&](std::uint64_t asking, std::uint16_t service) {
    return asking == device && (service == 0x1101 || service == 0);
  };
  const bool paired = adapter_->Pair(device, answers, kPairTimeoutMs);
  std::fill(secret.begin(), secret.end(), '\0');
  // Taken now so that a failed pairing has its reason in the trace; the later steps receive the
  // same string for theirs.
  std::string error = adapter_->LastError();
  std::vector<std::uint8_t> channels;
  int result = 0;
  // The chain stops at its first failure: no channel is looked up without a pairing, and no
  // connect is tried without a channel. The first channel listed is used.
  if (paired && serial_.channels(device, channels, error) && !channels.empty() &&
      serial_.connect(device, channels.front(), link_, error)) {
    // Set before the port search, so that Release also drops the link when COM4 to COM8 are all
    // held.
    linked_ = true;
    // The first virtual port no other link of the program holds.
    std::lock_guard<std::mutex> guard(g_portsLock);
    for (int n = kFirstPort; n <= kLastPort && !result; ++n) {
      if (g_portsHeld.count(n)) continue;
      g_portsHeld.insert(n);
      portNumber_ = n;
      portName_ = PortName(n);
      SetComPortPath(portName_, link_.tty);
      if (port) *port = n;
      result = 1;
    }
  }
  if (!result) {
    if (hooks_.trace) hooks_.trace("Bluetooth: the binding failed: " + error);
    Release();
    SetBluetoothRadio(0);
  }
  return result;
}

// May be called at any time and repeatedly, because each part is undone only if it is held. The
// destructor, a new open, a failed open and the close all rely on this.
void CHandheldBluetooth::Release() {
  if (linked_) serial_.release(link_);
  linked_ = false;
  link_ = tw::bluetooth::RfcommLink{};
  // The mapping is cleared before the number is given back; otherwise another object could take
  // the number and then lose its new mapping here.
  if (!portName_.empty()) SetComPortPath(portName_, "");
  portName_.clear();
  if (portNumber_) {
    std::lock_guard<std::mutex> guard(g_portsLock);
    g_portsHeld.erase(portNumber_);
  }
  portNumber_ = 0;
}

void CHandheldBluetooth::CloseBluetoothPort() {
  Release();
  SetBluetoothRadio(0);
}

void InstallHandheldBluetooth(ControllerHooks hooks) {
  // The factory keeps its own copy of the hooks and makes a separate flow, with its own adapter
  // and link, on each call.
  SetBluetoothPortFlowFactory([hooks]() -> std::unique_ptr<BluetoothPortFlow> {
    return std::make_unique<CHandheldBluetooth>(std::string(), hooks);
  });
}

}  // namespace tw::controller
