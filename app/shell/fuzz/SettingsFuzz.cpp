// Settings files under fuzzing: the program's settings are read from the bytes (the groups it
// keeps without knowing them found by their names), checked for missing items, and written
// back out to a second file.
#include <cstddef>
#include <cstdint>

#include "app/shell/ProgramSettings.h"
#include "testing/FuzzInputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tw::testing::FuzzInputFile input(".ini");
  static tw::testing::FuzzInputFile output(".ini");
  const CString path(input.Write(data, size).c_str());
  ProgramSettings settings;
  if (!settings_load(path, settings)) return 0;
  settings_missingItems(path);
  settings_save(CString(output.Write(nullptr, 0).c_str()), settings);
  return 0;
}
