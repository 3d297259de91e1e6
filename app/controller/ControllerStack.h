#pragma once
// The controller's Bluetooth stack, as the link code calls it: radio control, the stack's
// start and shut-down, inquiry, names, security answers and serial-port-profile links. One
// small interface so the link code runs over the real stack or a scripted fake alike.

#include <cstdint>
#include <functional>
#include <string>

namespace tw::controller {

// A device's 16-byte inquiry record: bytes 0-5 the address, most significant first.
struct DeviceRecord {
  std::uint8_t bytes[16] = {};
};

// One remote service; the type byte 6 marks the serial port service the link prefers.
struct ServiceRecord {
  std::uint8_t type = 0;
  std::uint8_t channel = 0;  // RFCOMM server channel
};

// A security request during a link set-up: 1 a PIN (passkey) request, 2 an authorisation.
struct SecurityEvent {
  int code = 0;
  std::uint64_t address = 0;  // the requesting device
  std::uint32_t param = 0;    // the authorisation's parameter word, given back in the answer
  std::uint16_t service = 0;  // the service an authorisation is for (0x1101 the serial port)
};

constexpr std::uint32_t kGeneralInquiryAccessCode = 0x9E8B33;

class ControllerStack {
 public:
  virtual ~ControllerStack() = default;

  // Radio.
  virtual bool RadioOn() = 0;
  virtual bool RadioOff() = 0;
  virtual bool RadioStatus(int* state) = 0;  // false when the state cannot be read

  // Stack start and shut-down. Open and Init answer a result whose low byte is 0 on failure.
  virtual bool IsInitialized() = 0;
  virtual unsigned Open() = 0;
  virtual void SetTransportLayer(int layer) = 0;
  virtual void SetUartDefaultPortParams(const std::wstring& port, int baud) = 0;
  virtual unsigned Init() = 0;
  virtual void DeInit() = 0;
  virtual void SetConnectableMode(int mode) = 0;
  virtual void SetDiscoverableMode(int mode, int a, int b) = 0;

  // Inquiry: up to maximum records into records; 1 on success with the count in found.
  virtual int InquireAndRetrieveDevices(std::uint32_t accessCode, std::uint8_t length, DeviceRecord* records,
                                        std::uint8_t maximum, std::uint8_t* found) = 0;
  // The device's name as the stack gives it (UTF-8); false when it has none.
  virtual bool GetRemoteDeviceName(const DeviceRecord& device, std::string& name) = 0;

  // Security: the handler is called during Connect; it answers through the two Accept calls.
  using SecurityHandler = std::function<void(const SecurityEvent&)>;
  virtual void SetSecurityNotifyProc(SecurityHandler handler) = 0;
  virtual void AcceptPasskeyReq(std::uint64_t address, const std::string& pin, std::uint8_t length, int accept) = 0;
  virtual void AcceptAuthorizeReq(std::uint64_t address, std::uint32_t param, int accept) = 0;

  // Serial port profile: 1 with up to maximum services; Connect answers a link handle, 0 when
  // refused, and puts the link on the named virtual port.
  virtual int GetRemoteServices(const DeviceRecord& device, ServiceRecord* services, int maximum, int* count) = 0;
  virtual int Connect(const DeviceRecord& device, const ServiceRecord& service, std::uint16_t* frameSize, int flags,
                      const std::string& portName) = 0;
  virtual void Close(int handle) = 0;
};

}  // namespace tw::controller
