/*
 * Turns a finished inquiry into one picked index. ChooseInquiredDevice runs the caller's inquiry
 * into the caller's vector, builds the entry texts from it and hands them to the menu hook,
 * looping while the user asks for another search.
 */
#include "app/controller/DeviceMenu.h"

#include <cinttypes>
#include <cwchar>

namespace tw::controller {
namespace {

constexpr int kMenuSearchAgain = 1;
constexpr int kMenuChosen = 8;
constexpr unsigned kMessageNoDevice = 27088;
constexpr unsigned kMessageSearchFailed = 27089;

}  // namespace

std::wstring DeviceAddressText(std::uint64_t address) {
  wchar_t text[40];
  // Zero padding keeps the width fixed: 0x12A1B2C3D4 becomes 0x0012A1B2C3D4.
  std::swprintf(text, 40, L"0x%012" PRIX64, address);
  return text;
}

std::wstring DeviceEntryText(const BluetoothDeviceEntry& entry) {
  // The 40 extra places hold the line break, brackets, digits and terminator.
  std::vector<wchar_t> text(entry.name.size() + 40);
  std::swprintf(text.data(), text.size(), L"%ls\n(%012" PRIX64 L")", entry.name.c_str(), entry.address);
  return text.data();
}

int ChooseInquiredDevice(const ControllerHooks& hooks, const DeviceInquiry& inquire,
                         std::vector<BluetoothDeviceEntry>& devices) {
  for (;;) {
    int found = 0;
    if (hooks.waitCursor) hooks.waitCursor(true);
    // The vector's size is the room offered, so the caller must size it beforehand.
    const int ok = inquire(devices.data(), static_cast<int>(devices.size()), &found);
    if (hooks.waitCursor) hooks.waitCursor(false);
    if (!ok) {
      if (hooks.message) hooks.message(kMessageSearchFailed);
      return -1;
    }
    // An empty result still reaches the menu, where a new search can be started.
    if (found == 0 && hooks.message) hooks.message(kMessageNoDevice);
    std::vector<std::wstring> entries;
    for (int i = 0; i < found; ++i) entries.push_back(DeviceEntryText(devices[static_cast<std::size_t>(i)]));
    int index = -1;
    const int result = hooks.chooseDevice ? hooks.chooseDevice(entries, index) : 0;
    if (result == kMenuSearchAgain) continue;
    // The index comes from the hook and is checked before callers use it on the vector.
    if (result != kMenuChosen || index < 0 || index >= found) return -1;
    return index;
  }
}

}  // namespace tw::controller
