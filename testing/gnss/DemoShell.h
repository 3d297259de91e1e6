#pragma once
// The program shell of the GNSS demos that show a real window: a device root of their own (the
// TW_DEVICE_ROOT folder, else a folder of that name under the temporary folder), the framework
// started, the application object with its program folder and a portrait screen.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/shell/LindquayApp.h"
#include "platform/system/DevicePath.h"
#include "testing/FrameworkSession.h"

namespace tw::testing {

inline CLindquayApp* StartDemoShell(const std::string& folderName) {
  const char* env = std::getenv("TW_DEVICE_ROOT");
  const std::filesystem::path root = env ? env : std::filesystem::temp_directory_path() / folderName;
  std::filesystem::create_directories(root / "Programs");
  tw::SetDeviceRoot(root.string());
  StartFramework();
  auto* app = new CLindquayApp;
  app->SetProgramFolder(L"\\Programs");
  app->SetScreenSize(480, 640);
  return app;
}

}  // namespace tw::testing
