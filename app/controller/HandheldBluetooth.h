#pragma once
// The port class's Bluetooth operations of the hand-held build, straight on the Bluetooth
// daemon (platform/bluetooth): the radio is the adapter's power, an inquiry is a discovery, the
// device choice is the program's device menu and PIN prompt, and a binding pairs the device
// with the PIN, links its serial port service over RFCOMM and puts the link's tty on the first
// free virtual port COM4 to COM8, which the owner then opens like any serial port.
//
// A binding that fails at any step (a refused PIN, a device gone, no serial port service, no
// free virtual port) releases what it made and answers 0: nothing stays half-bound.

#include <cstdint>
#include <memory>
#include <string>

#include "app/controller/BluezStack.h"
#include "app/controller/ControllerBluetooth.h"
#include "platform/system/BluetoothLink.h"

namespace tw::bluetooth {
class BluezAdapter;
}

namespace tw::controller {

class CHandheldBluetooth : public BluetoothPortFlow {
 public:
  // busAddress empty: the system bus. The hooks have the controller flow's form (the program's
  // screens fill them the same way); no code of that flow is used.
  CHandheldBluetooth(const std::string& busAddress, ControllerHooks hooks, SerialLinkMaker links = {});
  ~CHandheldBluetooth() override;

  int SetBluetoothRadio(int on) override;
  int IsBluetoothRadioOn() override;
  int InquireBluetoothDevices(BluetoothDeviceEntry* devices, int maxDevices, int* found, int inquiryLength) override;
  int SelectBluetoothDevice(std::wstring& name, std::wstring& address, std::wstring& pin, std::wstring& inquiryData,
                            int inquiryLength) override;
  int OpenBluetoothPort(int* port, const std::wstring& address, const std::wstring& pin,
                        const std::wstring& inquiryData) override;
  void CloseBluetoothPort() override;
  int GetBluetoothPortName(int, std::wstring*, int*) override { return 0; }

  static constexpr int kFirstPort = 4, kLastPort = 8;

 private:
  void Release();

  std::unique_ptr<tw::bluetooth::BluezAdapter> adapter_;
  ControllerHooks hooks_;
  SerialLinkMaker serial_;
  tw::bluetooth::RfcommLink link_;
  bool linked_ = false;
  std::wstring portName_;
  int portNumber_ = 0;
};

// Installs the hand-held flow for every port object the program makes.
void InstallHandheldBluetooth(ControllerHooks hooks);

}  // namespace tw::controller
