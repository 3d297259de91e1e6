#pragma once
// What both Bluetooth flows show the surveyor when a device is chosen: the address as the
// profile keeps it, the device menu's entries, and the inquiry with the menu until a device is
// picked. It holds no code of either flow, so the hand-held build may link it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/controller/ControllerBluetooth.h"

namespace tw::controller {

// "0x" and twelve hex digits, as the profile keeps an address.
std::wstring DeviceAddressText(std::uint64_t address);
// One entry of the device menu: the name, then "(address)" on a line of its own.
std::wstring DeviceEntryText(const BluetoothDeviceEntry& entry);

// Fills up to maxDevices entries and sets found; 0 when the search failed.
using DeviceInquiry = std::function<int(BluetoothDeviceEntry* devices, int maxDevices, int* found)>;

// Inquires (the wait cursor up meanwhile) and offers the devices found on the device menu
// until the surveyor picks one or gives up; "search again" inquires anew. A failed search says
// so (text 27089) and an empty one says that nothing was found (27088) before the menu. The
// index of the device picked in `devices`, or -1.
int ChooseInquiredDevice(const ControllerHooks& hooks, const DeviceInquiry& inquire,
                         std::vector<BluetoothDeviceEntry>& devices);

}  // namespace tw::controller
