// The device's registry file under fuzzing: each input is the registry file ("\Registry.txt"
// under the device root), read for the keys and values the program asks for, then changed
// (which writes the whole registry back, the damaged file kept aside) and read again: what the
// registry writes must read without a damaged line.
// Seeds (fuzz/registry): written by hand from the format (keys, quoted names, texts with
// escapes, dwords, hex values of any type, comments, damaged lines).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system/DevicePath.h"
#include "platform/system/Registry.h"
#include "platform/system/SystemError.h"
#include "testing/FuzzInputFile.h"

namespace {

struct Asked {
  HKEY root;
  const wchar_t* key;
  const wchar_t* value;
};
// What the program reads, and a few more.
const Asked kAsked[] = {
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tarnwick Software, Inc.\\Lindquay", L"InstallDir"},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tarnwick Software, Inc.\\Lindquay", L""},
    {HKEY_CURRENT_USER, L"ControlPanel\\Sip", L"SuggWords"},
    {HKEY_LOCAL_MACHINE, L"System\\State\\Hardware", L"Camera"},
    {HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Bluetooth\\Serial\\Ports", L"Prefix"},
    {HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Bluetooth\\Serial\\Ports", L"Index"},
    {HKEY_LOCAL_MACHINE, L"a", L"b"},
};

void ReadAll() {
  for (const Asked& a : kAsked) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(a.root, a.key, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    DWORD type = 0, size = 0;
    RegQueryValueEx(key, a.value, nullptr, &type, nullptr, &size);
    BYTE small[4];
    DWORD smallSize = sizeof small;
    RegQueryValueEx(key, a.value, nullptr, &type, small, &smallSize);
    BYTE big[512];
    DWORD bigSize = sizeof big;
    RegQueryValueEx(key, a.value, nullptr, &type, big, &bigSize);
    RegCloseKey(key);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tw::testing::FuzzInputFile input("");
  static const bool rooted = [] {
    tw::SetDeviceRoot(input.folder() + "/device");
    return true;
  }();
  (void)rooted;
  const std::string file = tw::DeviceRoot() + "/Registry.txt", bad = file + ".bad";
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  std::remove(bad.c_str());
  tw::ReloadRegistry();
  ReadAll();
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, L"ControlPanel\\Sip", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                     nullptr, &key, &disposition) == ERROR_SUCCESS) {
    const DWORD on = 1;
    RegSetValueEx(key, L"SuggWords", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    RegCloseKey(key);
  }
  // The registry as written, read afresh and changed again: no damaged line to keep aside.
  std::remove(bad.c_str());
  tw::ReloadRegistry();
  ReadAll();
  if (RegOpenKeyEx(HKEY_CURRENT_USER, L"ControlPanel\\Sip", 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    const wchar_t text[] = L"x";
    RegSetValueEx(key, L"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    RegCloseKey(key);
  }
  if (std::filesystem::exists(bad)) __builtin_trap();  // the registry wrote a line it cannot read
  return 0;
}
