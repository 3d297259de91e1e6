// The launcher's packed program under fuzzing: the bytes lie in the launcher's folder as the
// packed program, beside an installed one or none, and the launcher looks for the program to
// start. Only a file with the launcher's own digest (the seed "packed.ex_") is installed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "launcher/LauncherSteps.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "testing/FuzzInputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tw::testing::FuzzInputFile root("");
  static const bool once = (tw::SetDeviceRoot(root.folder()), true);
  (void)once;
  tw::launcher::LauncherConfig config;
  config.programName = L"Survey";
  config.productName = L"Survey";
  // SHA-256 of "packed program\n".
  config.programDigest = "00ee6942b4209ce1523dbc9462456ca4564a6bbf391c65c00348eaf0ee171440";
  tw::launcher::LauncherSteps steps(config);
  for (const bool installed : {false, true}) {
    tw::CreateFolders(L"\\Launch");
    tw::CreateFolders(L"\\Windows");
    std::ofstream(root.folder() + "/Launch/Survey.ex_", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const std::string program = root.folder() + "/Windows/Survey.exe";
    if (installed) std::ofstream(program, std::ios::binary) << "installed program\n";
    else std::remove(program.c_str());
    steps.LocateProgram(L"\\Launch\\");
  }
  return 0;
}
