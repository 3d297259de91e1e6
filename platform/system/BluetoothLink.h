#pragma once
// The port class's Bluetooth operations as one replaceable flow: switch and test the radio,
// search for devices, let the user pick one, open a serial-port link onto a virtual serial
// port, name that port and close the link. Each port object holds a flow of its own (it keeps
// the link handle), made by the factory the program installs at start-up; the default factory
// makes a flow that reports no Bluetooth (every operation answers 0 and changes nothing).
//
// Texts are the profile's: the device name, the address ("0x" and twelve hex digits), the PIN
// and the inquiry data ("%u %u %u %u %u %u %u %u").

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tw {

// One device an inquiry found.
struct BluetoothDeviceEntry {
  std::wstring name;             // as the stack gives it
  std::uint64_t address = 0;     // 48-bit address, first record byte most significant
  std::uint8_t record[16] = {};  // the stack's inquiry record, unchanged
};

class BluetoothPortFlow {
 public:
  virtual ~BluetoothPortFlow() = default;
  // on 1: switches the radio on and answers 1 when it reports on; on 0: switches it off when
  // the program's settings ask for that.
  virtual int SetBluetoothRadio(int on) = 0;
  virtual int IsBluetoothRadioOn() = 0;
  // Up to maxDevices distinct devices into devices; 1 when the search ran.
  virtual int InquireBluetoothDevices(BluetoothDeviceEntry* devices, int maxDevices, int* found, int inquiryLength) = 0;
  // Searches, lets the user pick a device and enter its PIN; 1 with the four texts.
  virtual int SelectBluetoothDevice(std::wstring& name, std::wstring& address, std::wstring& pin,
                                    std::wstring& inquiryData, int inquiryLength) = 0;
  // Opens the link; 1 with the number of the virtual serial port ("COM<n>:") to open.
  virtual int OpenBluetoothPort(int* port, const std::wstring& address, const std::wstring& pin,
                                const std::wstring& inquiryData) = 0;
  virtual void CloseBluetoothPort() = 0;
  // The prefix and number of virtual serial port 0 or 1; 1 when both are registered.
  virtual int GetBluetoothPortName(int index, std::wstring* prefix, int* number) = 0;
};

using BluetoothPortFlowFactory = std::function<std::unique_ptr<BluetoothPortFlow>()>;

// Installs the program's flow (null restores "no Bluetooth"); called before any port exists.
void SetBluetoothPortFlowFactory(BluetoothPortFlowFactory factory);
// A new flow for one port object.
std::unique_ptr<BluetoothPortFlow> MakeBluetoothPortFlow();

}  // namespace tw
