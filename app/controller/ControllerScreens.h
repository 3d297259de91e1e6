#pragma once
// The controller flow's hooks on the program's own screens and settings: the "BluetoothOff"
// setting, the wait cursor, the messages, the device list and the masked PIN prompt.

#include "app/controller/ControllerBluetooth.h"

namespace tw::controller {

ControllerHooks ProgramControllerHooks();

}  // namespace tw::controller
