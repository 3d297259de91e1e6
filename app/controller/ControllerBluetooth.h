#pragma once
// The port class's Bluetooth operations over the controller's own stack.
//
// Starting the stack (every inquiry and open): the radio on; the stack opened when it runs,
// else started on the module's serial port; neither connectable nor discoverable. Every
// inquiry ends with the stack shut down and the radio switched per the "BluetoothOff" setting;
// an open keeps both until its close (an open that fails releases them at once).
//
// Security: the PIN belongs to the open in progress. Only the device being opened gets it,
// and only that device's serial port service is authorised; every other request is refused.
// The PIN is wiped when the open ends and is never traced. Opens of all port objects are taken
// one at a time (a second waits up to a time-out, then fails).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/controller/ControllerStack.h"
#include "platform/system/BluetoothLink.h"

namespace tw::controller {

// How the operations meet the user and the program; tests replace each.
struct ControllerHooks {
  std::function<bool()> radioOffAfterUse;  // the "BluetoothOff" setting
  std::function<void(unsigned ms)> sleep;  // the radio poll's pause
  std::function<void(bool on)> waitCursor;
  std::function<void(unsigned messageId)> message;  // texts 27088 and 27089, titled 27086
  // The device list: entry texts; answers 1 (search again), 8 with index set, or 0.
  std::function<int(const std::vector<std::wstring>& entries, int& index)> chooseDevice;
  // The masked PIN prompt for the device's name; false when cancelled.
  std::function<bool(const std::wstring& deviceName, std::wstring& pin)> askPin;
  std::function<void(const std::string& line)> trace;
};

class CControllerBluetooth : public BluetoothPortFlow {
 public:
  CControllerBluetooth(std::shared_ptr<ControllerStack> stack, ControllerHooks hooks);
  ~CControllerBluetooth() override;

  int SetBluetoothRadio(int on) override;
  int IsBluetoothRadioOn() override;
  int InquireBluetoothDevices(BluetoothDeviceEntry* devices, int maxDevices, int* found, int inquiryLength) override;
  int SelectBluetoothDevice(std::wstring& name, std::wstring& address, std::wstring& pin, std::wstring& inquiryData,
                            int inquiryLength) override;
  int OpenBluetoothPort(int* port, const std::wstring& address, const std::wstring& pin,
                        const std::wstring& inquiryData) override;
  void CloseBluetoothPort() override;
  int GetBluetoothPortName(int index, std::wstring* prefix, int* number) override;

  // The stack's security request during an open; answers only the device being opened.
  void OnBluetoothSecurity(const SecurityEvent& event);

  int LinkHandle() const { return link_; }

  // Texts of the profile fields (cut to the fields' room).
  static std::wstring AddressText(std::uint64_t address);
  static std::wstring InquiryDataText(const DeviceRecord& record);
  // The record an address and inquiry data text describe; false when the address does not
  // read whole.
  static bool RecordFromTexts(const std::wstring& address, const std::wstring& inquiryData, DeviceRecord& record);
  static std::wstring EntryText(const BluetoothDeviceEntry& entry);

  static constexpr int kMaxDevices = 50;
  static constexpr std::size_t kNameField = 100, kAddressField = 30, kPinField = 30, kInquiryField = 35;
  static constexpr std::chrono::seconds kOpenTimeout{60};

 private:
  bool StartStack();
  void Trace(const std::string& line) const;

  std::shared_ptr<ControllerStack> stack_;
  ControllerHooks hooks_;
  int link_ = -1;
  // The open in progress (only during OpenBluetoothPort).
  std::string pin_;
  std::uint64_t opening_ = 0;
  bool opening_active_ = false;
};

// Registers the two virtual serial ports (HKEY_LOCAL_MACHINE "Drivers\BuiltIn\AveBT1\" and
// "...AveBT2\", "Prefix" "COM" and "Index" 8 and 9) where they are missing; kept values stay.
void EnsureVirtualPortKeys();

// Installs the controller flow for every port object the program makes.
void InstallControllerBluetooth(std::function<std::shared_ptr<ControllerStack>()> stack, ControllerHooks hooks);

}  // namespace tw::controller
