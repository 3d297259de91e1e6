// The field program for the hand-held build: the application object and the framework's entry,
// with the port class's Bluetooth operations of the hand-held build on the Bluetooth daemon.

#include "app/ProgramMain.h"
#include "app/controller/ControllerScreens.h"
#include "app/controller/HandheldBluetooth.h"

int main(int argc, char** argv) {
  tw::controller::InstallHandheldBluetooth(tw::controller::ProgramControllerHooks());
  return RunFieldProgram(argc, argv);
}
