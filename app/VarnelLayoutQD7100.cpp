// The field program for the controller build: the same application, with the port class's
// Bluetooth operations running over the controller's own stack.

#include <memory>

#include "app/ProgramMain.h"
#include "app/controller/ControllerBluetooth.h"
#include "app/controller/ControllerScreens.h"

int main(int argc, char** argv) {
  tw::controller::EnsureVirtualPortKeys();
  // No stack back end is built in yet: without one every port keeps "no Bluetooth".
  tw::controller::InstallControllerBluetooth([]() -> std::shared_ptr<tw::controller::ControllerStack> { return {}; },
                                             tw::controller::ProgramControllerHooks());
  return RunFieldProgram(argc, argv);
}
