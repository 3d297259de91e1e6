/*
 * Runs the controller stack on a BlueZ adapter: an inquiry fills device records and remembers
 * their names, a service query pairs first and then lists serial channels, and a connect turns one
 * channel into a tty mapped to a port name. The first six bytes of a record carry the device
 * address through these steps. While pairing runs, a request goes to the security handler, which
 * must answer through the Accept calls before it returns, because the shared answer is read right
 * after. Open links are kept by handle until they are closed or the object is destroyed.
 */
#include "app/controller/BluezStack.h"

#include <algorithm>
#include <vector>

#include "platform/bluetooth/Bluez.h"
#include "platform/bluetooth/Rfcomm.h"
#include "platform/system/Serial.h"
#include "platform/system/TextCodec.h"

namespace tw::controller {
namespace {

constexpr unsigned kInquiryUnitMs = 1280;
constexpr unsigned kPairTimeoutMs = 30000;

// Byte 0 ends up on top: 00 11 22 33 44 55 gives 0x001122334455. The inquiry splits addresses in
// the same order, so a record leads back to the key of its name.
std::uint64_t AddressOf(const DeviceRecord& record) {
  std::uint64_t address = 0;
  for (int i = 0; i < 6; ++i) address = (address << 8) | record.bytes[i];
  return address;
}

}  // namespace

BluezStack::BluezStack(const std::string& busAddress, SerialLinkMaker links)
    : adapter_(std::make_unique<tw::bluetooth::BluezAdapter>(busAddress)), serial_(std::move(links)) {
  // Each empty function is filled on its own, so a caller can replace just one, and later calls
  // need no check.
  if (!serial_.channels) serial_.channels = tw::bluetooth::SerialPortChannels;
  if (!serial_.connect) serial_.connect = tw::bluetooth::RfcommConnect;
  if (!serial_.release) serial_.release = tw::bluetooth::RfcommRelease;
}

bool BluezStack::RadioOn() { return adapter_->SetPowered(true); }
bool BluezStack::RadioOff() { return adapter_->SetPowered(false); }

bool BluezStack::RadioStatus(int* state) {
  bool on = false;
  if (!adapter_->Powered(on)) return false;
  if (state) *state = on ? 1 : 0;
  return true;
}

bool BluezStack::IsInitialized() { return adapter_->Find(); }
unsigned BluezStack::Open() { return adapter_->Find() ? 1u : 0u; }
unsigned BluezStack::Init() { return adapter_->Find() ? 1u : 0u; }

void BluezStack::SetDiscoverableMode(int mode, int, int) { adapter_->SetDiscoverable(mode != 0); }

int BluezStack::InquireAndRetrieveDevices(std::uint32_t, std::uint8_t length, DeviceRecord* records,
                                          std::uint8_t maximum, std::uint8_t* found) {
  if (found) *found = 0;
  std::vector<tw::bluetooth::BluezDevice> devices;
  if (!records || !found || !adapter_->Discover(static_cast<unsigned>(length) * kInquiryUnitMs, devices)) return 0;
  // The old names go only after a successful discovery; a failed one leaves them readable.
  names_.clear();
  for (const auto& device : devices) {
    if (*found >= maximum) break;
    DeviceRecord& record = records[*found];
    record = DeviceRecord{};
    for (int i = 0; i < 6; ++i) record.bytes[i] = static_cast<std::uint8_t>(device.address >> (8 * (5 - i)));
    // The class goes in low byte first, unlike the address: 0x5A020C is stored as 0C 02 5A.
    record.bytes[12] = static_cast<std::uint8_t>(device.deviceClass);
    record.bytes[13] = static_cast<std::uint8_t>(device.deviceClass >> 8);
    record.bytes[14] = static_cast<std::uint8_t>(device.deviceClass >> 16);
    names_[device.address] = device.name;
    ++*found;
  }
  return 1;
}

bool BluezStack::GetRemoteDeviceName(const DeviceRecord& device, std::string& name) {
  const auto it = names_.find(AddressOf(device));
  if (it == names_.end()) return false;
  name = it->second;
  return true;
}

struct BluezStack::Link {
  tw::bluetooth::RfcommLink rfcomm;
  std::wstring portName;
};

int BluezStack::GetRemoteServices(const DeviceRecord& device, ServiceRecord* services, int maximum, int* count) {
  if (count) *count = 0;
  // Pairing first: the daemon's requests go to the security handler of the open in progress.
  tw::bluetooth::AgentAnswers answers;
  answers.pin = [this](std::uint64_t address, std::string& pin) {
    // Cleared first so that an answer to an earlier request cannot count for this one; a handler
    // that gives none refuses the pairing.
    answer_ = Answer{};
    if (security_) security_(SecurityEvent{1, address, 0, 0});
    const bool accept = answer_.given && answer_.accept;
    pin = answer_.pin;
    // Overwrites the PIN before the reset, which alone could leave its characters in memory.
    std::fill(answer_.pin.begin(), answer_.pin.end(), '\0');
    answer_ = Answer{};
    return accept;
  };
  answers.authorize = [this](std::uint64_t address, std::uint16_t serviceId) {
    answer_ = Answer{};
    if (security_) security_(SecurityEvent{2, address, 0, serviceId});
    const bool accept = answer_.given && answer_.accept;
    answer_ = Answer{};
    return accept;
  };
  // A pairing refused (a wrong PIN, a device gone) ends the open here: nothing is linked.
  if (!adapter_->Pair(AddressOf(device), answers, kPairTimeoutMs)) return 0;
  std::vector<std::uint8_t> channels;
  std::string error;
  if (!services || !count || !serial_.channels(AddressOf(device), channels, error)) return 0;
  for (std::uint8_t channel : channels) {
    if (*count >= maximum) break;
    services[(*count)++] = ServiceRecord{6, channel};
  }
  return 1;
}

void BluezStack::AcceptPasskeyReq(std::uint64_t, const std::string& pin, std::uint8_t length, int accept) {
  answer_.given = true;
  answer_.accept = accept != 0;
  // Only the first length characters count; a shorter text is taken whole.
  answer_.pin = pin.substr(0, length);
}

void BluezStack::AcceptAuthorizeReq(std::uint64_t, std::uint32_t, int accept) {
  answer_.given = true;
  answer_.accept = accept != 0;
}

int BluezStack::Connect(const DeviceRecord& device, const ServiceRecord& service, std::uint16_t*, int,
                        const std::string& portName) {
  auto link = std::make_shared<Link>();
  std::string error;
  if (!serial_.connect(AddressOf(device), service.channel, link->rfcomm, error)) return 0;
  link->portName = Utf8ToWide(portName);
  SetComPortPath(link->portName, link->rfcomm.tty);
  // Handles start at 1, which leaves 0 free to report failure.
  const int handle = nextHandle_++;
  links_[handle] = link;
  return handle;
}

void BluezStack::Close(int handle) {
  const auto it = links_.find(handle);
  if (it == links_.end()) return;
  // Both the release and the unmapping read the entry, so it is erased last.
  serial_.release(it->second->rfcomm);
  SetComPortPath(it->second->portName, "");
  links_.erase(it);
}

// Links nobody closed still give back their channel and port name here.
BluezStack::~BluezStack() {
  for (auto& [handle, link] : links_) {
    serial_.release(link->rfcomm);
    SetComPortPath(link->portName, "");
  }
}

}  // namespace tw::controller
