/*
 * Drives a controller stack through the whole life of a Bluetooth serial link: it finds devices,
 * lets the user choose one, opens a virtual COM port to it and closes it again. The radio and
 * stack are started for each inquiry and each open; an inquiry shuts them down at its end, while a
 * successful open leaves them up until the port is closed. During an open, the PIN and the address
 * being opened are held in members, from which the security callback answers the stack's requests.
 * The port names come from two registry keys, which a separate function fills with defaults.
 */
#include "app/controller/ControllerBluetooth.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cwchar>
#include <mutex>
#include <thread>

#include "app/controller/DeviceMenu.h"
#include "platform/system/Registry.h"
#include "platform/system/SystemError.h"
#include "platform/system/TextCodec.h"

namespace tw::controller {
namespace {

// Together these bound the wait for the radio: ten pauses of 1000 ms, about 10 s.
constexpr int kRadioPolls = 10;
constexpr unsigned kRadioPause = 1000;
constexpr int kMaxServices = 10;
constexpr std::uint8_t kSerialPortType = 6;
constexpr std::uint16_t kSerialPortService = 0x1101;
constexpr std::uint16_t kFrameSize = 1500;

// Opens of every port object, one at a time: the PIN and the security answer belong to one.
std::timed_mutex g_openMutex;

// The field size counts the terminator, so a field of 40 keeps 39 characters. It must be at least
// 1: with 0 the subtraction wraps round and nothing is cut.
std::wstring Cut(std::wstring text, std::size_t field) {
  if (text.size() > field - 1) text.resize(field - 1);
  return text;
}

void Wipe(std::string& secret) {
  // The characters are overwritten first because clear() only sets the length and can leave them
  // in the buffer.
  std::fill(secret.begin(), secret.end(), '\0');
  secret.clear();
}

std::uint64_t AddressOf(const DeviceRecord& record) {
  std::uint64_t address = 0;
  for (int i = 0; i < 6; ++i) address = (address << 8) | record.bytes[i];
  return address;
}

// Reads a whole hexadecimal text ("0x" optional) into value; false when anything is left over.
bool ReadHex(const std::wstring& text, std::uint64_t& value) {
  std::size_t i = 0;
  if (text.size() >= 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) i = 2;
  // Refuses an empty text or a bare "0x", and more than 16 digits, whose top bits would be shifted
  // out of the 64-bit value.
  if (i >= text.size() || text.size() - i > 16) return false;
  value = 0;
  for (; i < text.size(); ++i) {
    const wchar_t c = text[i];
    int digit;
    if (c >= L'0' && c <= L'9') digit = c - L'0';
    else if (c >= L'a' && c <= L'f') digit = c - L'a' + 10;
    else if (c >= L'A' && c <= L'F') digit = c - L'A' + 10;
    else return false;
    // Each digit moves the earlier ones up four bits: "1A" gives 1, then 0x1A.
    value = (value << 4) | static_cast<std::uint64_t>(digit);
  }
  return true;
}

}  // namespace

CControllerBluetooth::CControllerBluetooth(std::shared_ptr<ControllerStack> stack, ControllerHooks hooks)
    : stack_(std::move(stack)), hooks_(std::move(hooks)) {
  // Empty hooks get harmless defaults so the calls below need no check: the radio stays on after
  // use and no PIN is typed. The trace hook is left empty and is tested where it is called.
  if (!hooks_.radioOffAfterUse) hooks_.radioOffAfterUse = [] { return false; };
  if (!hooks_.sleep) hooks_.sleep = [](unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  if (!hooks_.waitCursor) hooks_.waitCursor = [](bool) {};
  if (!hooks_.message) hooks_.message = [](unsigned) {};
  if (!hooks_.chooseDevice) hooks_.chooseDevice = [](const std::vector<std::wstring>&, int&) { return 0; };
  if (!hooks_.askPin) hooks_.askPin = [](const std::wstring&, std::wstring&) { return false; };
}

CControllerBluetooth::~CControllerBluetooth() = default;

void CControllerBluetooth::Trace(const std::string& line) const {
  if (hooks_.trace) hooks_.trace(line);
}

std::wstring CControllerBluetooth::AddressText(std::uint64_t address) { return DeviceAddressText(address); }

std::wstring CControllerBluetooth::InquiryDataText(const DeviceRecord& r) {
  // Bytes 10 and 11 form one number, low byte first: 0x34 and 0x12 print as 4660. Byte 9 is not
  // written, so the text has eight numbers for nine bytes, in the order that RecordFromTexts reads
  // them.
  const unsigned value16 = static_cast<unsigned>(r.bytes[10]) | (static_cast<unsigned>(r.bytes[11]) << 8);
  wchar_t text[80];
  std::swprintf(text, 80, L"%u %u %u %u %u %u %u %u", r.bytes[6], r.bytes[7], r.bytes[8], value16, r.bytes[12],
                r.bytes[13], r.bytes[14], r.bytes[15]);
  return text;
}

bool CControllerBluetooth::RecordFromTexts(const std::wstring& address, const std::wstring& inquiryData,
                                           DeviceRecord& record) {
  // Zeroed before the address is read, so a failure leaves an empty record and byte 9 stays 0
  // after a round trip.
  record = DeviceRecord{};
  std::uint64_t value = 0;
  if (!ReadHex(address, value)) return false;
  // Takes the low 48 bits, top byte first: 0x001122334455 fills bytes 0 to 5 with 00 11 22 33 44
  // 55.
  for (int i = 0; i < 6; ++i) record.bytes[i] = static_cast<std::uint8_t>(value >> (8 * (5 - i)));
  unsigned v[8] = {};
  // Scanning stops at the first number that does not read; the rest keep their 0. A short or empty
  // inquiry text is therefore no error, and only the address decides the result.
  std::swscanf(inquiryData.c_str(), L"%u %u %u %u %u %u %u %u", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
  record.bytes[6] = static_cast<std::uint8_t>(v[0]);
  record.bytes[7] = static_cast<std::uint8_t>(v[1]);
  record.bytes[8] = static_cast<std::uint8_t>(v[2]);
  record.bytes[10] = static_cast<std::uint8_t>(v[3] & 0xFF);
  record.bytes[11] = static_cast<std::uint8_t>((v[3] >> 8) & 0xFF);
  for (int i = 0; i < 4; ++i) record.bytes[12 + i] = static_cast<std::uint8_t>(v[4 + i]);
  return true;
}

std::wstring CControllerBluetooth::EntryText(const BluetoothDeviceEntry& entry) { return DeviceEntryText(entry); }

int CControllerBluetooth::IsBluetoothRadioOn() {
  int state = 0;
  // A status call that fails counts as off.
  return stack_->RadioStatus(&state) && state != 0 ? 1 : 0;
}

int CControllerBluetooth::SetBluetoothRadio(int on) {
  if (!on) {
    // The hook decides whether the radio really goes off; the result is 0 either way.
    if (hooks_.radioOffAfterUse()) stack_->RadioOff();
    return 0;
  }
  stack_->RadioOn();
  // Asked once without waiting, so a radio that is already on costs no pause; after that, once per
  // pause until it is on or the polls run out.
  int result = IsBluetoothRadioOn();
  for (int i = 0; i < kRadioPolls && !result; ++i) {
    hooks_.sleep(kRadioPause);
    result = IsBluetoothRadioOn();
  }
  return result;
}

// Called before an inquiry and before an open. The radio must come first, and its result is not
// used here: only the stack's own start decides what is returned. Callers balance it with DeInit
// and SetBluetoothRadio(0).
bool CControllerBluetooth::StartStack() {
  SetBluetoothRadio(1);
  unsigned result;
  if (stack_->IsInitialized()) {
    result = stack_->Open();
  } else {
    stack_->SetTransportLayer(4);
    stack_->SetUartDefaultPortParams(L"COM3:", 115200);
    result = stack_->Init();
  }
  stack_->SetConnectableMode(0);
  stack_->SetDiscoverableMode(0, 0, 0);
  // Only the low byte tells success: 1 is a start, 0x100 is a failure.
  return (result & 0xFF) != 0;
}

int CControllerBluetooth::InquireBluetoothDevices(BluetoothDeviceEntry* devices, int maxDevices, int* found,
                                                  int inquiryLength) {
  const bool started = StartStack();
  // The stack takes the maximum and returns the count in 8 bits, so a request for 1000 devices
  // asks for 255, and a negative one for none.
  const int maximum = std::clamp(maxDevices, 0, 255);
  std::vector<DeviceRecord> records(static_cast<std::size_t>(maximum));
  bool ok = false;
  if (found) *found = 0;
  if (started && devices && found) {
    std::uint8_t count = 0;
    ok = stack_->InquireAndRetrieveDevices(kGeneralInquiryAccessCode, static_cast<std::uint8_t>(inquiryLength),
                                           records.data(), static_cast<std::uint8_t>(maximum), &count) == 1;
    if (ok) {
      const int have = std::min<int>(count, maximum);
      for (int i = 0; i < have; ++i) {
        const DeviceRecord& record = records[static_cast<std::size_t>(i)];
        std::uint64_t address = 0;
        // The address makes a round trip through its text form, and a device whose text does not
        // read back is left out. AddressText must therefore give plain hexadecimal digits without
        // separators.
        if (!ReadHex(AddressText(AddressOf(record)), address)) continue;
        bool seen = false;
        // A device reported twice is listed once; the first record wins.
        for (int k = 0; k < *found && !seen; ++k) seen = devices[k].address == address;
        if (seen) continue;
        std::string name;
        // A device without a known name is still listed, with an empty one.
        if (!stack_->GetRemoteDeviceName(record, name)) name.clear();
        if (*found < maxDevices) {
          BluetoothDeviceEntry& entry = devices[*found];
          entry.name = Utf8ToWide(name).substr(0, 500);
          entry.address = address;
          std::copy(std::begin(record.bytes), std::end(record.bytes), entry.record);
          ++*found;
        }
      }
    }
  }
  // Runs after a failed start or inquiry too, so the stack and radio are not left up.
  stack_->DeInit();
  SetBluetoothRadio(0);
  return started && ok ? 1 : 0;
}

int CControllerBluetooth::SelectBluetoothDevice(std::wstring& name, std::wstring& address, std::wstring& pin,
                                                std::wstring& inquiryData, int inquiryLength) {
  std::vector<BluetoothDeviceEntry> devices(kMaxDevices);
  const int index = ChooseInquiredDevice(
      hooks_,
      [&](BluetoothDeviceEntry* list, int most, int* found) {
        return InquireBluetoothDevices(list, most, found, inquiryLength);
      },
      devices);
  // Nothing was chosen: the caller's four texts stay as they were.
  if (index < 0) return 0;
  const BluetoothDeviceEntry& chosen = devices[static_cast<std::size_t>(index)];
  std::wstring typed;
  hooks_.askPin(chosen.name, typed);  // the text the field holds is the PIN, even empty
  DeviceRecord record;
  std::copy(std::begin(chosen.record), std::end(chosen.record), record.bytes);
  // All four texts are cut to the sizes of their fields. The address and inquiry data are what
  // OpenBluetoothPort later needs to rebuild the record without another inquiry.
  name = Cut(chosen.name, kNameField);
  address = Cut(AddressText(chosen.address), kAddressField);
  pin = Cut(typed, kPinField);
  inquiryData = Cut(InquiryDataText(record), kInquiryField);
  return 1;
}

int CControllerBluetooth::GetBluetoothPortName(int index, std::wstring* prefix, int* number) {
  if (index != 0 && index != 1) return 0;
  wchar_t keyName[64];
  // Index 0 reads AveBT1 and index 1 reads AveBT2.
  std::swprintf(keyName, 64, L"Drivers\\BuiltIn\\AveBT%d\\", index + 1);
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  // Room for nine characters and a terminator; a longer prefix makes the query fail, and with it
  // the whole call.
  wchar_t text[10] = {};
  DWORD type = 0, size = sizeof(text);
  DWORD value = 0, valueSize = sizeof(value), valueType = 0;
  const bool havePrefix =
      RegQueryValueEx(key, L"Prefix", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) == ERROR_SUCCESS &&
      type == REG_SZ;
  const bool haveIndex = RegQueryValueEx(key, L"Index", nullptr, &valueType, reinterpret_cast<LPBYTE>(&value),
                                         &valueSize) == ERROR_SUCCESS &&
                         valueType == REG_DWORD;
  RegCloseKey(key);
  if (!havePrefix || !haveIndex) return 0;
  // A registry string can be stored without its terminator, so the last place is forced to zero
  // before the text is used.
  text[9] = L'\0';
  if (prefix) *prefix = text;
  if (number) *number = static_cast<int>(value);
  return 1;
}

// Answers within the callback, from the state OpenBluetoothPort has set. Only the device being
// opened is accepted; once the open has ended, or when its address did not read, each PIN or
// authorisation request is refused.
void CControllerBluetooth::OnBluetoothSecurity(const SecurityEvent& event) {
  const bool forOpened = opening_active_ && event.address == opening_;
  switch (event.code) {
    case 1:
      if (forOpened) {
        // The size fits in 8 bits because the open keeps at most 39 characters.
        stack_->AcceptPasskeyReq(event.address, pin_, static_cast<std::uint8_t>(pin_.size()), 1);
      } else {
        Trace("Bluetooth: PIN request from another device refused");
        stack_->AcceptPasskeyReq(event.address, std::string(), 0, 0);
      }
      break;
    case 2:
      // The right device is not enough: it must also ask for the serial port service, and any
      // other service is refused.
      if (forOpened && event.service == kSerialPortService) {
        stack_->AcceptAuthorizeReq(event.address, event.param, 1);
      } else {
        Trace("Bluetooth: authorisation refused");
        stack_->AcceptAuthorizeReq(event.address, event.param, 0);
      }
      break;
    default: break;
  }
}

// Returns 1 with the port number set, or 0 after everything has been shut down again. On success
// the stack and radio stay up for the link, and CloseBluetoothPort must follow to release them.
int CControllerBluetooth::OpenBluetoothPort(int* port, const std::wstring& address, const std::wstring& pin,
                                            const std::wstring& inquiryData) {
  // Taken before any member is touched, so a timed-out open returns without disturbing the stack
  // or the PIN of the one in progress.
  std::unique_lock<std::timed_mutex> lock(g_openMutex, std::defer_lock);
  if (!lock.try_lock_for(kOpenTimeout)) {
    Trace("Bluetooth: another link is being opened; open refused");
    return 0;
  }
  StartStack();
  DeviceRecord record;
  const bool addressRead = RecordFromTexts(address, inquiryData, record);
  // The PIN as the stack takes it: the low byte of each character, at most 39.
  pin_.clear();
  for (wchar_t c : pin.substr(0, 39)) pin_ += static_cast<char>(c & 0xFF);
  // The address and PIN must be in place before the handler is set and the services are asked for,
  // since that query can raise the security requests.
  opening_ = AddressOf(record);
  opening_active_ = addressRead;
  if (pin_.empty()) Trace("Bluetooth: empty PIN, the link is unauthenticated");
  stack_->SetSecurityNotifyProc([this](const SecurityEvent& event) { OnBluetoothSecurity(event); });

  int result = 0;
  if (addressRead) {
    ServiceRecord services[kMaxServices];
    int count = 0;
    if (stack_->GetRemoteServices(record, services, kMaxServices, &count) == 1 && count > 0) {
      count = std::min(count, kMaxServices);
      // The first service is the fallback when none has the serial port type.
      const ServiceRecord* service = &services[0];
      for (int i = 0; i < count; ++i) {
        if (services[i].type == kSerialPortType) {
          service = &services[i];
          break;
        }
      }
      // Tries the second port name only if the first did not connect, and stops at the first
      // success. A key that does not read ends the search, so AveBT2 is not tried when AveBT1 is
      // missing.
      for (int index = 0; index < 2 && !result; ++index) {
        std::wstring prefix;
        int number = 0;
        if (!GetBluetoothPortName(index, &prefix, &number)) break;
        std::string portName;  // 8-bit: the low byte of each character
        for (wchar_t c : prefix) portName += static_cast<char>(c & 0xFF);
        // Prefix "COM" and number 8 give "COM8:".
        portName += std::to_string(number) + ":";
        std::uint16_t frameSize = kFrameSize;
        const int handle = stack_->Connect(record, *service, &frameSize, 0, portName);
        if (handle != 0) {
          link_ = handle;
          if (port) *port = number;
          result = 1;
        } else {
          // -1 stands for no link, which CloseBluetoothPort checks before it closes.
          link_ = -1;
        }
      }
    }
  } else {
    Trace("Bluetooth: the device address does not read");
  }
  // The open has ended: the PIN goes, and so does the security answer.
  stack_->SetSecurityNotifyProc(nullptr);
  Wipe(pin_);
  opening_active_ = false;
  opening_ = 0;
  if (!result) {
    // A failed open releases the stack and the radio as a close does.
    stack_->DeInit();
    SetBluetoothRadio(0);
  }
  return result;
}

void CControllerBluetooth::CloseBluetoothPort() {
  // The link goes before the stack it runs on. Without a link, the stack and radio are still shut
  // down.
  if (link_ != -1) stack_->Close(link_);
  link_ = -1;
  stack_->DeInit();
  SetBluetoothRadio(0);
}

// Fills in only what is missing, so values already set are kept and repeated calls change nothing.
// The defaults are COM8 for AveBT1 and COM9 for AveBT2.
void EnsureVirtualPortKeys() {
  for (int index = 0; index < 2; ++index) {
    wchar_t keyName[64];
    std::swprintf(keyName, 64, L"Drivers\\BuiltIn\\AveBT%d\\", index + 1);
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, keyName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                       &disposition) != ERROR_SUCCESS)
      continue;
    DWORD type = 0, size = 0;
    // With no buffer the query only tells whether the value exists.
    if (RegQueryValueEx(key, L"Prefix", nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
      const wchar_t prefix[] = L"COM";
      // The size is in bytes and includes the terminator, as REG_SZ data requires.
      RegSetValueEx(key, L"Prefix", 0, REG_SZ, reinterpret_cast<const BYTE*>(prefix), sizeof(prefix));
    }
    // The query above may have written a size here, so it is reset.
    size = 0;
    if (RegQueryValueEx(key, L"Index", nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
      const DWORD number = 8 + static_cast<DWORD>(index);
      RegSetValueEx(key, L"Index", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
    }
    RegCloseKey(key);
  }
}

void InstallControllerBluetooth(std::function<std::shared_ptr<ControllerStack>()> stack, ControllerHooks hooks) {
  // The factory keeps its own copies of the stack maker and the hooks, and each call builds a new
  // flow. With no maker, or one that returns no stack, it yields no flow, so the constructor's
  // stack is not null.
  SetBluetoothPortFlowFactory([stack, hooks]() -> std::unique_ptr<BluetoothPortFlow> {
    std::shared_ptr<ControllerStack> s = stack ? stack() : nullptr;
    if (!s) return nullptr;
    return std::make_unique<CControllerBluetooth>(std::move(s), hooks);
  });
}

}  // namespace tw::controller
