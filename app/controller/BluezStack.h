#pragma once
// The controller stack over the Bluetooth daemon (BlueZ) on D-Bus: the radio is the adapter's
// "Powered", the stack runs when the daemon lists an adapter, and an inquiry is a discovery of
// length x 1.28 s whose devices become records (bytes 0-5 the address, most significant first,
// 12-14 the class, the rest 0). The services are the device's Serial Port records (SDP, type
// 6); a link is an RFCOMM channel the kernel turns into /dev/rfcommN, which the virtual port
// name ("COM8:") is mapped to, so the caller opens it like any serial port. Before its
// services are asked for, the device is paired while our agent answers the daemon's requests through the security
// handler (PIN requests as event 1, authorisations as event 2).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/controller/ControllerStack.h"
#include "platform/bluetooth/Rfcomm.h"

namespace tw::bluetooth {
class BluezAdapter;
}

namespace tw::controller {

// How the serial links are made: the device's serial port channels (SDP) and a connected
// RFCOMM channel as a tty, and its release. Each left empty is the kernel's (platform/bluetooth);
// tests put a pseudo-terminal in.
struct SerialLinkMaker {
  std::function<bool(std::uint64_t address, std::vector<std::uint8_t>& channels, std::string& error)> channels;
  std::function<bool(std::uint64_t address, std::uint8_t channel, tw::bluetooth::RfcommLink& link, std::string& error)>
      connect;
  std::function<void(tw::bluetooth::RfcommLink& link)> release;
};

class BluezStack : public ControllerStack {
 public:
  // busAddress empty: the system bus.
  explicit BluezStack(const std::string& busAddress = {}, SerialLinkMaker links = {});
  ~BluezStack() override;

  bool RadioOn() override;
  bool RadioOff() override;
  bool RadioStatus(int* state) override;
  bool IsInitialized() override;
  unsigned Open() override;
  void SetTransportLayer(int) override {}
  void SetUartDefaultPortParams(const std::wstring&, int) override {}  // attaching the module is the system's
  unsigned Init() override;
  void DeInit() override {}
  void SetConnectableMode(int) override {}
  void SetDiscoverableMode(int mode, int, int) override;
  int InquireAndRetrieveDevices(std::uint32_t accessCode, std::uint8_t length, DeviceRecord* records,
                                std::uint8_t maximum, std::uint8_t* found) override;
  bool GetRemoteDeviceName(const DeviceRecord& device, std::string& name) override;
  void SetSecurityNotifyProc(SecurityHandler handler) override { security_ = std::move(handler); }
  void AcceptPasskeyReq(std::uint64_t address, const std::string& pin, std::uint8_t length, int accept) override;
  void AcceptAuthorizeReq(std::uint64_t address, std::uint32_t param, int accept) override;
  int GetRemoteServices(const DeviceRecord& device, ServiceRecord* services, int maximum, int* count) override;
  int Connect(const DeviceRecord& device, const ServiceRecord& service, std::uint16_t* frameSize, int flags,
              const std::string& portName) override;
  void Close(int handle) override;

 private:
  std::unique_ptr<tw::bluetooth::BluezAdapter> adapter_;
  SerialLinkMaker serial_;
  std::map<std::uint64_t, std::string> names_;
  struct Link;
  std::map<int, std::shared_ptr<Link>> links_;
  int nextHandle_ = 1;
  SecurityHandler security_;
  // The answer the security handler gave to the request in progress.
  struct Answer {
    bool given = false;
    bool accept = false;
    std::string pin;
  } answer_;
};

}  // namespace tw::controller
