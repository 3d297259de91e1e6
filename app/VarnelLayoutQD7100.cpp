// The field program for the controller build: the same application, with the port class's
// Bluetooth operations running over the controller's own stack.

#include <memory>

#include "app/ProgramMain.h"
#include "app/controller/BluezStack.h"
#include "app/controller/ControllerBluetooth.h"
#include "app/controller/ControllerScreens.h"

int main(int argc, char** argv) {
  tw::controller::EnsureVirtualPortKeys();
  // The stack is the Bluetooth daemon on the system bus.
  tw::controller::InstallControllerBluetooth(
      []() -> std::shared_ptr<tw::controller::ControllerStack> {
        return std::make_shared<tw::controller::BluezStack>();
      },
      tw::controller::ProgramControllerHooks());
  return RunFieldProgram(argc, argv);
}
