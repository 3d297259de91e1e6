/*
 * Checks the Bluetooth controller link against a scripted stack, so no adapter is needed. A test
 * fills in the fake's answers, runs one operation of the link and then compares the call log, the
 * recorded waits and messages, and the security answers. The fixture hands the fake stack and its
 * recording hooks to each link it builds. One test swaps in a stack backed by a pseudo-terminal,
 * so that real bytes travel through the opened port. The last test leaves the fixture aside and
 * checks the process-wide factory that chooses the port flow.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <deque>
#include <map>

#include "app/controller/ControllerBluetooth.h"
#include "platform/system/Files.h"
#include "platform/system/Registry.h"
#include "platform/system/Serial.h"
#include "platform/system/SystemError.h"
#include "testing/TempDeviceRoot.h"

namespace {

using namespace tw::controller;

// A scripted stack: records every call in order and answers from its script.
class FakeStack : public ControllerStack {
 public:
  // Replies to security events do not appear here; they go to answers, so a comparison of whole
  // call lists says nothing about them.
  std::vector<std::string> calls;
  // An empty queue reports 1, so a test that does not care about the radio passes the poll at the
  // first question.
  std::deque<int> radioStates;  // successive RadioStatus answers (the last repeats)
  bool initialized = false;
  // Open and Init both return this. The low byte carries success: 0x101 counts as started, 0x100
  // does not.
  unsigned startResult = 0x101;
  int inquiryResult = 1;
  std::vector<DeviceRecord> found;
  std::map<std::uint64_t, std::string> names;
  int servicesResult = 1;
  // The type 6 service stands second on purpose: a link that simply took the first entry would
  // connect to type 3 and fail the open test.
  std::vector<ServiceRecord> services{{3, 1}, {6, 2}};
  // A port that is not listed is refused with handle 0.
  std::map<std::string, int> connectAnswers;  // port name -> handle
  // The whole list is replayed in every Connect call, so two tried ports double the answers.
  std::vector<SecurityEvent> eventsDuringConnect;
  SecurityHandler handler;
  // Kind 1 is a passkey reply and kind 2 an authorisation reply. For kind 2 the pin field holds
  // the request's param as decimal text.
  struct Answer {
    int kind;
    std::uint64_t address;
    std::string pin;
    int accept;
  };
  std::vector<Answer> answers;
  ServiceRecord connectedService;

  bool RadioOn() override { return Call("RadioOn"); }
  bool RadioOff() override { return Call("RadioOff"); }
  bool RadioStatus(int* state) override {
    calls.push_back("RadioStatus");
    *state = radioStates.empty() ? 1 : radioStates.front();
    // The last state is never popped: {0, 0, 0, 1} answers 0, 0, 0, 1 and then 1 for good, while
    // {0} answers 0 for good.
    if (radioStates.size() > 1) radioStates.pop_front();
    return true;
  }
  // Call returns true, so the question is logged first and the result is then just the flag.
  bool IsInitialized() override { return Call("IsInitialized") && initialized; }
  unsigned Open() override { return Call("Open") ? startResult : 0; }
  void SetTransportLayer(int layer) override { calls.push_back("SetTransportLayer " + std::to_string(layer)); }
  void SetUartDefaultPortParams(const std::wstring& port, int baud) override {
    calls.push_back("SetUart " + std::string(port.begin(), port.end()) + " " + std::to_string(baud));
  }
  unsigned Init() override { return Call("Init") ? startResult : 0; }
  void DeInit() override { Call("DeInit"); }
  void SetConnectableMode(int mode) override { calls.push_back("Connectable " + std::to_string(mode)); }
  void SetDiscoverableMode(int a, int b, int c) override {
    calls.push_back("Discoverable " + std::to_string(a) + std::to_string(b) + std::to_string(c));
  }
  // Copies at most maximum records and passes duplicates through, so that dropping them is left to
  // the link.
  int InquireAndRetrieveDevices(std::uint32_t code, std::uint8_t length, DeviceRecord* records, std::uint8_t maximum,
                                std::uint8_t* count) override {
    char text[64];
    // The code is padded to six hex digits; length 5 and maximum 50 give "Inquire 9E8B33 5 50",
    // the line the inquiry test counts.
    std::snprintf(text, sizeof text, "Inquire %06X %u %u", code, length, maximum);
    calls.push_back(text);
    std::uint8_t n = 0;
    for (const auto& r : found)
      if (n < maximum) records[n++] = r;
    *count = n;
    return inquiryResult;
  }
  bool GetRemoteDeviceName(const DeviceRecord& device, std::string& name) override {
    calls.push_back("GetRemoteDeviceName");
    std::uint64_t a = 0;
    // Byte 0 ends up as the most significant of the 48 bits, which matches the keys in names and
    // the layout that Record writes.
    for (int i = 0; i < 6; ++i) a = (a << 8) | device.bytes[i];
    auto it = names.find(a);
    // An address without a scripted name fails the request, and name is left untouched.
    if (it == names.end()) return false;
    name = it->second;
    return true;
  }
  void SetSecurityNotifyProc(SecurityHandler h) override {
    // An empty handler means the link is unsubscribing. It has to be tested before the move in the
    // next statement empties h.
    calls.push_back(h ? "SetSecurityNotifyProc" : "SetSecurityNotifyProc off");
    handler = std::move(h);
  }
  void AcceptPasskeyReq(std::uint64_t address, const std::string& pin, std::uint8_t length, int accept) override {
    // Only the announced length of the PIN is kept, so a length that is too short shows up as a
    // cut PIN in the answer.
    answers.push_back({1, address, pin.substr(0, length), accept});
  }
  void AcceptAuthorizeReq(std::uint64_t address, std::uint32_t param, int accept) override {
    answers.push_back({2, address, std::to_string(param), accept});
  }
  int GetRemoteServices(const DeviceRecord&, ServiceRecord* out, int maximum, int* count) override {
    calls.push_back("GetRemoteServices " + std::to_string(maximum));
    *count = 0;
    // Entries beyond maximum are dropped, and count tells how many were written.
    for (const auto& s : services)
      if (*count < maximum) out[(*count)++] = s;
    return servicesResult;
  }
  int Connect(const DeviceRecord&, const ServiceRecord& service, std::uint16_t* frameSize, int flags,
              const std::string& portName) override {
    // The frame size is logged as the link passed it in, which is how the tests see the 1500.
    calls.push_back("Connect " + portName + " " + std::to_string(*frameSize) + " " + std::to_string(flags));
    connectedService = service;
    // The events run synchronously, as if the device asked while connecting. All replies are
    // therefore in answers before Connect returns.
    for (const auto& e : eventsDuringConnect)
      if (handler) handler(e);
    auto it = connectAnswers.find(portName);
    return it == connectAnswers.end() ? 0 : it->second;
  }
  void Close(int handle) override { calls.push_back("Close " + std::to_string(handle)); }

 private:
  // The constant true lets an override log its name and form its result in one expression.
  bool Call(const char* name) {
    calls.push_back(name);
    return true;
  }
};

// Builds a 16-byte record: the address in bytes 0 to 5, most significant first, then fill + i in
// the rest. Byte 9 is cleared because the inquiry text has no place for it, and any other value
// there would be lost in the round trip.
DeviceRecord Record(std::uint64_t address, std::uint8_t fill) {
  DeviceRecord r;
  for (int i = 0; i < 6; ++i) r.bytes[i] = static_cast<std::uint8_t>(address >> (8 * (5 - i)));
  for (int i = 6; i < 16; ++i) r.bytes[i] = static_cast<std::uint8_t>(fill + i);
  r.bytes[9] = 0;
  return r;
}

class ControllerBluetoothTest : public tw::testing::TempDeviceRoot {
 protected:
  void SetUp() override {
    TempDeviceRoot::SetUp();
    tw::ReloadRegistry();
    stack = std::make_shared<FakeStack>();
    // The flag is read through the fixture at each call, so a test can change radioOff after the
    // link has been built.
    hooks.radioOffAfterUse = [this] { return radioOff; };
    // The wait is only noted, so ten polls a second apart take no real time.
    hooks.sleep = [this](unsigned ms) { sleeps.push_back(ms); };
    hooks.message = [this](unsigned id) { messages.push_back(id); };
    hooks.trace = [this](const std::string& line) { traces.push_back(line); };
  }
  void TearDown() override {
    TempDeviceRoot::TearDown();
    tw::ReloadRegistry();
  }
  std::unique_ptr<CControllerBluetooth> Link() { return std::make_unique<CControllerBluetooth>(stack, hooks); }
  // Compares whole log lines: a Connect line matches only if port, frame size and flags all agree.
  std::size_t Count(const std::string& call) const {
    return static_cast<std::size_t>(std::count(stack->calls.begin(), stack->calls.end(), call));
  }

  std::shared_ptr<FakeStack> stack;
  ControllerHooks hooks;
  bool radioOff = false;
  std::vector<unsigned> sleeps, messages;
  std::vector<std::string> traces;
};

TEST_F(ControllerBluetoothTest, TheRadioIsPolledOncePlusTenTimesASecondApart) {
  // Three answers of 0 and then a 1 mean four polls with three waits between them.
  stack->radioStates = {0, 0, 0, 1};
  auto link = Link();
  EXPECT_EQ(1, link->SetBluetoothRadio(1));
  EXPECT_EQ(std::vector<unsigned>(3, 1000), sleeps);
  sleeps.clear();
  // A radio that never comes on is polled once and then ten more times, each after a wait, before
  // the link gives up with 0.
  stack->radioStates = {0};
  EXPECT_EQ(0, link->SetBluetoothRadio(1));
  EXPECT_EQ(std::vector<unsigned>(10, 1000), sleeps);
  // The log was not cleared, so the four polls of the first call are still counted.
  EXPECT_EQ(11u + 4u, Count("RadioStatus"));
}

TEST_F(ControllerBluetoothTest, AnInquiryStartsTheStackListsEachAddressOnceAndEnds) {
  // The first two records are identical. The link has to report two devices and ask for two names,
  // not three.
  stack->found = {Record(0x0012A1B2C3D4, 1), Record(0x0012A1B2C3D4, 1), Record(0xFFEEDDCCBBAA, 7)};
  stack->names = {{0x0012A1B2C3D4, "Rover \xC3\xA9"}, {0xFFEEDDCCBBAA, "Station"}};
  tw::BluetoothDeviceEntry devices[50];
  int found = -1;
  auto link = Link();
  EXPECT_EQ(1, link->InquireBluetoothDevices(devices, 50, &found, 5));
  ASSERT_EQ(2, found);
  EXPECT_EQ(L"Rover \u00e9", devices[0].name);  // names are UTF-8
  EXPECT_EQ(0x0012A1B2C3D4u, devices[0].address);
  // The full 16 bytes have to survive, not just the address, because the inquiry data text is made
  // from them.
  EXPECT_EQ(0, std::memcmp(devices[1].record, Record(0xFFEEDDCCBBAA, 7).bytes, 16));
  // Comparing the complete list fixes the order: radio on and confirmed, port parameters set
  // before Init, connectable and discoverable modes off before the inquiry, DeInit at the end.
  const std::vector<std::string> expected = {"RadioOn",
                                             "RadioStatus",
                                             "IsInitialized",
                                             "SetTransportLayer 4",
                                             "SetUart COM3: 115200",
                                             "Init",
                                             "Connectable 0",
                                             "Discoverable 000",
                                             "Inquire 9E8B33 5 50",
                                             "GetRemoteDeviceName",
                                             "GetRemoteDeviceName",
                                             "DeInit"};
  EXPECT_EQ(expected, stack->calls);  // radio left on: the setting is off

  // A running stack is opened; a failed start or inquiry fails and still shuts down.
  radioOff = true;
  stack->calls.clear();
  // With a stack that is already initialised the link has to call Open instead of setting up the
  // port and calling Init.
  stack->initialized = true;
  stack->startResult = 0x100;  // low byte 0: did not start
  EXPECT_EQ(0, link->InquireBluetoothDevices(devices, 50, &found, 5));
  // found still held 2 from the first search, so this shows that a failed search resets it.
  EXPECT_EQ(0, found);
  EXPECT_EQ(1u, Count("Open"));
  EXPECT_EQ(0u, Count("Inquire 9E8B33 5 50"));
  // With the setting on, the radio goes off after DeInit, even though the start failed.
  EXPECT_EQ("RadioOff", stack->calls.back());
  EXPECT_EQ(1u, Count("DeInit"));
}

TEST_F(ControllerBluetoothTest, TextsReadBackIntoTheSameRecord) {
  // Fill 40 gives bytes 46, 47, 48, 0, 50, 51, 52 to 55 after the address. Bytes 10 and 11 are
  // written as one little-endian number, 51 * 256 + 50 = 13106, and byte 9 is left out.
  const DeviceRecord r = Record(0x00A0B1C2D3E4, 40);
  const std::wstring address = CControllerBluetooth::AddressText(0x00A0B1C2D3E4);
  EXPECT_EQ(L"0x00A0B1C2D3E4", address);
  const std::wstring data = CControllerBluetooth::InquiryDataText(r);
  EXPECT_EQ(L"46 47 48 13106 52 53 54 55", data);
  DeviceRecord back;
  ASSERT_TRUE(CControllerBluetooth::RecordFromTexts(address, data, back));
  EXPECT_EQ(0, std::memcmp(r.bytes, back.bytes, 16));
  // Rejected in turn: no text, a prefix without digits, a digit that is not hexadecimal, a missing
  // prefix, a trailing space, and 17 digits, one more than 64 bits can hold.
  for (const wchar_t* bad : {L"", L"0x", L"0x12G4", L"12 34", L"0x00A0B1C2D3E4 ", L"0x11112222333344445"})
    EXPECT_FALSE(CControllerBluetooth::RecordFromTexts(bad, data, back)) << bad;
  tw::BluetoothDeviceEntry entry;
  entry.name = L"GNSS";
  entry.address = 0x0012A1B2C3D4;
  EXPECT_EQ(L"GNSS\n(0012A1B2C3D4)", CControllerBluetooth::EntryText(entry));
}

TEST_F(ControllerBluetoothTest, SelectionSearchesAgainOnTheKeyAndCutsTheTexts) {
  stack->found = {Record(0x0012A1B2C3D4, 1)};
  stack->names = {{0x0012A1B2C3D4, std::string(150, 'n')}};
  int searches = 0;
  hooks.chooseDevice = [&](const std::vector<std::wstring>& entries, int& index) {
    EXPECT_EQ(1u, entries.size());
    index = 0;
    // Answer 1 asks for another search and 8 accepts the entry at index, so two searches are
    // expected.
    return ++searches == 1 ? 1 : 8;
  };
  std::wstring asked;
  hooks.askPin = [&](const std::wstring& name, std::wstring& pin) {
    asked = name;
    pin = std::wstring(40, L'7');
    return true;
  };
  std::wstring name, address, pin, data;
  auto link = Link();
  EXPECT_EQ(1, link->SelectBluetoothDevice(name, address, pin, data, 5));
  EXPECT_EQ(2, searches);
  // The PIN question shows the full 150 characters; the cut to 99 applies only to the name handed
  // back.
  EXPECT_EQ(150u, asked.size());
  EXPECT_EQ(99u, name.size());
  EXPECT_EQ(L"0x0012A1B2C3D4", address);
  // The 40 typed digits are cut to 29.
  EXPECT_EQ(29u, pin.size());
  EXPECT_EQ(CControllerBluetooth::InquiryDataText(Record(0x0012A1B2C3D4, 1)), data);

  // Nothing found: message 27088 and the empty list; a failed search: 27089 and 0.
  stack->found.clear();
  // Answer 2 leaves the list without a choice, and it is given only if the list really is empty.
  hooks.chooseDevice = [](const std::vector<std::wstring>& entries, int&) { return entries.empty() ? 2 : 8; };
  link = Link();
  EXPECT_EQ(0, link->SelectBluetoothDevice(name, address, pin, data, 5));
  stack->inquiryResult = 0;
  EXPECT_EQ(0, link->SelectBluetoothDevice(name, address, pin, data, 5));
  // The fixture collects messages over the whole test, so this also shows that the successful
  // selection sent none.
  EXPECT_EQ((std::vector<unsigned>{27088, 27089}), messages);
}

TEST_F(ControllerBluetoothTest, OpenTriesTheSecondVirtualPortAndAnswersOnlyTheOpenedDevice) {
  EnsureVirtualPortKeys();
  // COM8: is missing from the script and is refused, so the link has to go on to COM9:.
  stack->connectAnswers = {{"COM9:", 77}};
  const std::uint64_t device = 0x0012A1B2C3D4, stranger = 0x00FFFFFFFFFF;
  // Each entry gives kind, address, param and service. 0x1101 is the serial port service class,
  // the only one the link should authorise, and only for the device being opened.
  stack->eventsDuringConnect = {
      {1, stranger, 0, 0}, {1, device, 0, 0}, {2, device, 5, 0x1101}, {2, device, 6, 0x1105}, {2, stranger, 7, 0x1101}};
  auto link = Link();
  int port = -1;
  EXPECT_EQ(1, link->OpenBluetoothPort(&port, L"0x0012A1B2C3D4", L"1234", L"1 2 3 4 5 6 7 8"));
  EXPECT_EQ(9, port);
  EXPECT_EQ(77, link->LinkHandle());
  EXPECT_EQ(1u, Count("Connect COM8: 1500 0"));
  // Type 6 is taken although type 3 comes first in the list.
  EXPECT_EQ(6, stack->connectedService.type);  // the serial port service before the first one
  // Five events in each of two connects make ten answers; indexes 5 to 9 belong to the second
  // connect, the one to COM9:.
  ASSERT_EQ(10u, stack->answers.size());       // each event answered once per connect
  const auto& a = stack->answers;
  // Per connect: the stranger's PIN request refused, ours answered, SPP authorised, others not.
  EXPECT_EQ(0, a[5].accept);
  // A refusal carries no PIN text, so the stranger does not learn the real one.
  EXPECT_EQ("", a[5].pin);
  EXPECT_EQ(1, a[6].accept);
  EXPECT_EQ("1234", a[6].pin);
  EXPECT_EQ(1, a[7].accept);
  // The reply repeats the param of its request, here 5, which ties it to the right question.
  EXPECT_EQ("5", a[7].pin);
  EXPECT_EQ(0, a[8].accept);
  EXPECT_EQ(0, a[9].accept);
  // The handler has to be gone once the port is open, or later events would still reach it.
  EXPECT_EQ("SetSecurityNotifyProc off", stack->calls.back());
  // Traces may end up in logs, so the PIN must not appear in any line.
  for (const auto& line : traces) EXPECT_EQ(std::string::npos, line.find("1234"));

  // Close ends the link; the radio stays on unless the setting says otherwise.
  link->CloseBluetoothPort();
  EXPECT_EQ(-1, link->LinkHandle());
  EXPECT_EQ(1u, Count("Close 77"));
  EXPECT_EQ(0u, Count("RadioOff"));
  radioOff = true;
  // Closing again with no link open must not close handle 77 twice, but it still switches the
  // radio off now that the setting asks for it.
  link->CloseBluetoothPort();
  EXPECT_EQ(1u, Count("Close 77"));
  EXPECT_EQ(1u, Count("RadioOff"));
}

TEST_F(ControllerBluetoothTest, AFailedOpenReleasesTheStackAndAnEmptyPinIsAllowed) {
  auto link = Link();
  int port = -1;
  // No virtual port registered.
  EXPECT_EQ(0, link->OpenBluetoothPort(&port, L"0x0012A1B2C3D4", L"", L"0 0 0 0 0 0 0 0"));
  EXPECT_EQ(1u, Count("DeInit"));
  EXPECT_EQ(0u, Count("Connect COM8: 1500 0"));
  EXPECT_NE(std::find(traces.begin(), traces.end(), "Bluetooth: empty PIN, the link is unauthenticated"), traces.end());
  // An address that does not read: nothing is asked of the device.
  EnsureVirtualPortKeys();
  // The failed open above may already have asked for services, so the count is compared with its
  // value here and not with 0.
  const std::size_t asked = Count("GetRemoteServices 10");
  EXPECT_EQ(0, link->OpenBluetoothPort(&port, L"0x12%G", L"1", L""));
  EXPECT_EQ(asked, Count("GetRemoteServices 10"));
  // Both ports refused.
  stack->eventsDuringConnect = {{1, 0x0012A1B2C3D4, 0, 0}};
  EXPECT_EQ(0, link->OpenBluetoothPort(&port, L"0x0012A1B2C3D4", L"", L""));
  EXPECT_EQ(1u, Count("Connect COM8: 1500 0"));
  EXPECT_EQ(1u, Count("Connect COM9: 1500 0"));
  EXPECT_EQ(-1, link->LinkHandle());
  // One passkey event in each of the two refused connects.
  ASSERT_EQ(2u, stack->answers.size());
  EXPECT_EQ(1, stack->answers[0].accept);  // an empty PIN is answered as a zero-length passkey
  EXPECT_EQ("", stack->answers[0].pin);
  // Three failed opens, each with its own DeInit, whichever step it stopped at.
  EXPECT_EQ(3u, Count("DeInit"));
}

TEST_F(ControllerBluetoothTest, VirtualPortNamesComeFromTheRegistryAndKeptValuesStay) {
  auto link = Link();
  std::wstring prefix;
  int number = 0;
  // No keys exist yet, so even index 0 has no name.
  EXPECT_EQ(0, link->GetBluetoothPortName(0, &prefix, &number));
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_LOCAL_MACHINE, L"Drivers\\BuiltIn\\AveBT2\\", 0, nullptr, 0,
                                          KEY_ALL_ACCESS, nullptr, &key, &disposition));
  // The value 5 is stored before the default keys are made. The second port would otherwise be 9,
  // as the open test shows.
  const DWORD kept = 5;
  RegSetValueEx(key, L"Index", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&kept), sizeof(kept));
  RegCloseKey(key);
  EnsureVirtualPortKeys();
  EXPECT_EQ(1, link->GetBluetoothPortName(0, &prefix, &number));
  EXPECT_EQ(L"COM", prefix);
  EXPECT_EQ(8, number);
  EXPECT_EQ(1, link->GetBluetoothPortName(1, &prefix, &number));
  // The preset number is kept while the missing prefix is still filled in.
  EXPECT_EQ(5, number);
  // Two virtual ports exist, so 2 and -1 both lie outside the range.
  EXPECT_EQ(0, link->GetBluetoothPortName(2, &prefix, &number));
  EXPECT_EQ(0, link->GetBluetoothPortName(-1, &prefix, &number));
}

// A stack whose link is a pseudo-terminal: the virtual port is mapped to its slave side, as the
// kernel's RFCOMM tty would be, and the test plays the far device on the master side.
class PtyStack : public FakeStack {
 public:
  // -1 means nothing to close. A test that closes the master itself has to set this back, or the
  // destructor would close the descriptor again.
  int master = -1;
  ~PtyStack() override {
    if (master >= 0) close(master);
  }
  int Connect(const DeviceRecord& d, const ServiceRecord& s, std::uint16_t* frame, int flags,
              const std::string& portName) override {
    // Called for its log line and the replayed events; its handle is ignored.
    FakeStack::Connect(d, s, frame, flags, portName);
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    master = posix_openpt(O_RDWR | O_NOCTTY);
    // The slave side cannot be opened until it has been granted and unlocked. A failure is
    // reported as a refused connect.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 0;
    // The mapping has to be in place before the test opens the port by name.
    tw::SetComPortPath(std::wstring(portName.begin(), portName.end()), ptsname(master));
    return 5;
  }
};

TEST_F(ControllerBluetoothTest, TheOpenedPortCarriesBytesBothWaysUntilTheDeviceGoes) {
  EnsureVirtualPortKeys();
  auto pty = std::make_shared<PtyStack>();
  CControllerBluetooth link(pty, hooks);
  int number = -1;
  ASSERT_EQ(1, link.OpenBluetoothPort(&number, L"0x0012A1B2C3D4", L"0000", L"0 0 0 0 0 0 0 0"));
  ASSERT_EQ(8, number);
  const std::wstring name = L"COM" + std::to_wstring(number) + L":";
  HANDLE port = CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, port);
  COMMTIMEOUTS timeouts;
  // Bounds the read to two seconds, so missing bytes fail the test instead of hanging it.
  timeouts.ReadTotalTimeoutConstant = 2000;
  ASSERT_TRUE(SetCommTimeouts(port, &timeouts));
  // The bytes are written before the read, which asks for exactly three.
  ASSERT_EQ(3, write(pty->master, "$GP", 3));
  char buf[8] = {};
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(port, buf, 3, &got, nullptr));
  EXPECT_EQ("$GP", std::string(buf, got));
  EXPECT_TRUE(WriteFile(port, "ok", 2, &got, nullptr));
  char back[4] = {};
  EXPECT_EQ(2, read(pty->master, back, 2));
  EXPECT_EQ("ok", std::string(back, 2));
  // Closing the master hangs up the slave side, which is how a device that disappears looks to the
  // reader.
  close(pty->master);
  pty->master = -1;
  EXPECT_FALSE(ReadFile(port, buf, sizeof buf, &got, nullptr));
  EXPECT_TRUE(tw::IsDeviceGone(port));
  CloseHandle(port);
  link.CloseBluetoothPort();
  // The fake made this mapping, not the link, so the test takes it back itself before another test
  // uses the name.
  tw::SetComPortPath(name, "");
}

TEST(BluetoothPortFlow, TheDefaultIsNoBluetoothAndTheInstalledFlowReplacesIt) {
  auto none = tw::MakeBluetoothPortFlow();
  int port = 0;
  // The default flow reports failure for each operation instead of being a null pointer, so
  // callers need no check.
  EXPECT_EQ(0, none->OpenBluetoothPort(&port, L"0x0012A1B2C3D4", L"", L""));
  EXPECT_EQ(0, none->SetBluetoothRadio(1));
  auto fake = std::make_shared<FakeStack>();
  // The lambda returns the same shared fake at each call.
  InstallControllerBluetooth([fake] { return fake; }, {});
  auto flow = tw::MakeBluetoothPortFlow();
  EXPECT_NE(nullptr, dynamic_cast<CControllerBluetooth*>(flow.get()));
  // The factory belongs to the whole process; without this reset, later tests would get the fake
  // flow.
  tw::SetBluetoothPortFlowFactory(nullptr);
  EXPECT_EQ(nullptr, dynamic_cast<CControllerBluetooth*>(tw::MakeBluetoothPortFlow().get()));
}

}  // namespace
