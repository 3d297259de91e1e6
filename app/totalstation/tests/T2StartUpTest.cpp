// Connecting: the Bluetooth device chosen and bound through the installed flow, progress and
// its cancel key, the Robotic's radio set-up sequences; and the exchange's progress waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/totalstation/T2.h"
#include "app/totalstation/tests/LineLink.h"
#include "app/totalstation/tests/T2TestHost.h"
#include "platform/system/BluetoothLink.h"
#include "testing/WaitFor.h"

namespace {

using Family = tw::testing::LineInstrumentSimulator::Family;

constexpr uint32_t kMzq = 0x40001, kRobotic = 0x20001;

bool Has(const std::vector<std::string>& requests, const std::string& text) {
  return std::find(requests.begin(), requests.end(), text) != requests.end();
}

// A Bluetooth stack that finds one device and binds it to a given port number.
struct FakeStack {
  int bindTo = 8;  // 0: binding fails
  int selected = 0, bound = 0, released = 0;
  std::wstring boundAddress, boundPin;
};

class FakeFlow : public tw::BluetoothPortFlow {
 public:
  explicit FakeFlow(FakeStack& s) : s_(s) {}
  int SetBluetoothRadio(int) override { return 1; }
  int IsBluetoothRadioOn() override { return 1; }
  int InquireBluetoothDevices(tw::BluetoothDeviceEntry*, int, int* found, int) override {
    *found = 0;
    return 1;
  }
  int SelectBluetoothDevice(std::wstring& name, std::wstring& address, std::wstring& pin, std::wstring& parameter,
                            int) override {
    ++s_.selected;
    name = L"Instrument 42";
    address = L"0x001122334455";
    pin = L"1234";
    parameter.clear();
    return 1;
  }
  int OpenBluetoothPort(int* port, const std::wstring& address, const std::wstring& pin, const std::wstring&) override {
    s_.boundAddress = address;
    s_.boundPin = pin;
    if (!s_.bindTo) return 0;
    ++s_.bound;
    *port = s_.bindTo;
    return 1;
  }
  void CloseBluetoothPort() override { ++s_.released; }
  int GetBluetoothPortName(int, std::wstring*, int*) override { return 0; }

 private:
  FakeStack& s_;
};

class CountingHost : public ScriptedT2Host {
 public:
  void SaveSettings() override { ++saves; }
  void Notice(int, int textId, const wchar_t*) override { notices.push_back(textId); }
  void ProgressShow(int window, const std::wstring& title, const std::wstring&, int range) override {
    shown.push_back({window, range});
    titles.push_back(title);
  }
  void ProgressStep(int) override { ++steps; }
  int ProgressCancelled(int) override { return steps >= cancelAfterSteps ? 1 : 0; }
  int PowerControllerRadio(int, int) override { return powers; }

  int saves = 0, steps = 0, cancelAfterSteps = 1000, powers = 0;
  std::vector<int> notices;
  std::vector<std::pair<int, int>> shown;
  std::vector<std::wstring> titles;
};

// The profile's instrument port is a Bluetooth virtual port.
void OnBluetoothPort(T2& t2) {
  T2PortSettings s;
  s.port = -1;
  t2.SetPortSettings(s);
}

class BluetoothConnect : public ::testing::Test {
 protected:
  void SetUp() override {
    tw::SetBluetoothPortFlowFactory([this] { return std::make_unique<FakeFlow>(stack); });
  }
  void TearDown() override { tw::SetBluetoothPortFlowFactory(nullptr); }
  FakeStack stack;
};

// The profile names no device: the user picks one, the settings are saved, the device is bound
// and its virtual port opened; the next connect uses the stored address without asking.
TEST_F(BluetoothConnect, ChoosesBindsAndReleasesTheDevice) {
  CountingHost host;  // outlives the link
  LineLink link(Family::Mzq, kMzq);
  link.t2.SetHost(&host);
  OnBluetoothPort(link.t2);
  ASSERT_EQ(link.t2.Connect(), 1);
  EXPECT_EQ(stack.selected, 1);
  EXPECT_EQ(stack.bound, 1);
  EXPECT_EQ(host.saves, 1);
  EXPECT_EQ(stack.boundAddress, L"0x001122334455");
  EXPECT_EQ(stack.boundPin, L"1234");
  EXPECT_EQ(link.t2.CurrentProfile().ports[0].btName, L"Instrument 42");
  link.t2.Disconnect();
  EXPECT_EQ(stack.released, 1);

  ASSERT_EQ(link.t2.Connect(), 1);
  EXPECT_EQ(stack.selected, 1);
  EXPECT_EQ(stack.bound, 2);
  link.t2.Disconnect();
}

// A device that cannot be bound fails the connect with the Bluetooth message.
TEST_F(BluetoothConnect, AFailedBindingFailsTheConnect) {
  stack.bindTo = 0;
  CountingHost host;  // outlives the link
  LineLink link(Family::Mzq, kMzq);
  link.t2.SetHost(&host);
  OnBluetoothPort(link.t2);
  EXPECT_EQ(link.t2.Connect(), 0);
  EXPECT_EQ(link.t2.LastErrorText(), 34911);
  EXPECT_EQ(host.notices, std::vector<int>{34911});
  EXPECT_TRUE(link.sim.Requests().empty());
}

// A profile whose model no parser reads (the sample profile's model 0) fails the connect at
// once, and says so.
TEST(ConnectChecks, AModelWithoutAParserFailsTheConnectVisibly) {
  CountingHost host;
  T2 t2;
  t2.SetHost(&host);
  ASSERT_EQ(t2.SelectModel(t2models::At(0)->code), 1);
  EXPECT_EQ(t2.Connect(), 0);
  EXPECT_EQ(t2.LastErrorText(), T2::kTextNoCommunication);
  EXPECT_EQ(host.notices, std::vector<int>{T2::kTextNoCommunication});
}

// Without an installed stack there is no Bluetooth: the connect fails at once.
TEST(BluetoothDefault, NoBluetoothFailsTheConnect) {
  LineLink link(Family::Mzq, kMzq);
  OnBluetoothPort(link.t2);
  EXPECT_EQ(link.t2.Connect(), 0);
  EXPECT_EQ(link.t2.LastErrorText(), 34911);
}

// The connect shows its progress over four steps; cancelling it ends the connect there.
TEST(ConnectProgress, CancelEndsTheConnect) {
  {
    CountingHost host;  // outlives the link
    LineLink link(Family::Mzq, kMzq);
    link.t2.SetHost(&host);
    ASSERT_EQ(link.t2.Connect(), 1);
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown[0], (std::pair<int, int>{0, 4}));
    EXPECT_GE(host.steps, 3);
  }
  {
    CountingHost host;  // outlives the link
    LineLink link(Family::Mzq, kMzq);
    host.cancelAfterSteps = 1;  // cancelled once the port is open
    link.t2.SetHost(&host);
    EXPECT_EQ(link.t2.Connect(), 0);
    EXPECT_EQ(link.t2.IsConnected(), 0);
    EXPECT_TRUE(link.sim.Requests().empty());  // the instrument was not woken
  }
}

// An exchange with a progress title: one step a second, cancel sets the flag and ends the wait.
TEST(ConnectProgress, ExchangeWithProgressAndCancel) {
  CountingHost host;  // outlives the link
  LineLink link(Family::Mzq, kMzq);
  link.t2.SetHost(&host);
  ASSERT_EQ(link.t2.Connect(), 1);
  host.steps = 0;
  host.cancelAfterSteps = 1;
  link.sim.Refuse("*SJ000000");
  int cancel = 0;
  T2::Progress p;
  p.cancel = &cancel;
  p.title = L"Searching";
  EXPECT_EQ(link.t2.SendCommandWithProgress("*SJ000000\r\n", 0, '\n', 30, p), 0);
  EXPECT_EQ(cancel, 1);
  EXPECT_EQ(host.steps, 1);
  EXPECT_EQ(host.titles.back(), L"Searching");
}

// A host whose connect progress window's Cancel key is pressed once the test says so.
class CancelKeyHost : public ScriptedT2Host {
 public:
  int ProgressCancelled(int) override { return pressed ? 1 : 0; }
  void Notice(int, int textId, const wchar_t*) override { notices.push_back(textId); }
  std::atomic<bool> pressed{false};
  std::vector<int> notices;
};

// Runs body on the held clock, so that none of its waits can run out: only a cancel ends them.
// Another thread waits until started() says the body waits (its command is on the line), then
// cancels; a body still running WaitLimit() later gets the clock back (Flow), so that its waits
// run out and the test fails instead of hanging. Returns how far the clock moved while the body
// ran: only the cancel's own steps move it (a look at the Cancel key).
template <class Body, class Started, class Cancel>
int64_t HeldWithCancel(tw::testing::PortTestClock& clock, Body body, Started started, Cancel cancel) {
  std::atomic<bool> done{false};
  clock.Hold();
  const int64_t start = clock.SteadyMs();
  std::thread canceller([&] {
    EXPECT_TRUE(tw::testing::WaitUntil("the body waiting", started));
    cancel();
    if (!tw::testing::WaitUntil("the cancelled body's end", [&] { return done.load(); })) clock.Flow();
  });
  body();
  const int64_t took = clock.SteadyMs() - start;
  done = true;
  canceller.join();
  clock.Flow();
  return took;
}

// A connect to an instrument that stays silent ends at once when it is cancelled, by the
// progress window's Cancel key or from another thread (a close request), and says it was
// cancelled, not that the instrument does not answer; the object connects afterwards.
TEST(CancelledWaits, ACancelledConnectSaysSoAndTheNextConnectWorks) {
  for (const bool byKey : {true, false}) {
    SCOPED_TRACE(byKey ? "the Cancel key" : "another thread");
    tw::testing::PortTestClock clock;
    tw::testing::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    CancelKeyHost host;  // outlives the object
    T2 t2;
    LinkOnCom8(pty, t2, host, kMzq);
    int result = -1;
    // The connect has written its first wake-up: it waits for the answer.
    const auto started = [&] { return !pty.Receive(0, 0).empty(); };
    const int64_t took = HeldWithCancel(
        clock, [&] { result = t2.Connect(); }, started,
        [&] {
          if (!byKey) return t2.CancelWaits();
          host.pressed = true;
          clock.SkipToNextTimeOut();  // the connect's wait ends for a look at the key
        });
    EXPECT_EQ(result, 0);
    // It ended on the cancel, not at a time-out: the shortest wait for an answer is a second.
    EXPECT_LT(took, int64_t{t2.SecondMs()});
    EXPECT_EQ(t2.LastErrorText(), T2::kTextConnectCancelled);
    EXPECT_EQ(t2.IsConnected(), 0);
    EXPECT_TRUE(host.notices.empty());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find(L"cancelled"), std::wstring::npos);

    host.pressed = false;
    tw::testing::LineInstrumentSimulator sim(pty, Family::Mzq);
    EXPECT_EQ(t2.Connect(), 1);
    t2.Disconnect();
  }
}

// A command the instrument leaves unanswered (a distance that never comes) ends at once when
// another thread cancels; so does every command until the cancel is cleared.
TEST(CancelledWaits, ACancelEndsACommandsWait) {
  LineLink link(Family::Mzq, kMzq);
  ASSERT_EQ(link.t2.Connect(), 1);
  link.sim.Refuse("*SJ000000");
  link.sim.ClearRequests();
  int result = -1;
  const int64_t took = HeldWithCancel(
      link.clock, [&] { result = link.t2.SendCommand("*SJ000000\r\n", 0, '\n', 200); },
      [&] { return !link.sim.Requests().empty(); }, [&] { link.t2.CancelWaits(); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(took, 0);  // the clock held, only the cancel could end the wait
  EXPECT_EQ(link.t2.WaitsCancelled(), 1);
  TSObservation obs{};
  EXPECT_EQ(link.t2.ReadAngles(obs), 0);
  link.t2.ClearCancel();
  EXPECT_EQ(link.t2.ReadAngles(obs), 1);
}

struct RadioCase {
  const char* name;
  int radioConnection, channel, powers;
  int connects;
  std::vector<std::string> expected;
};

// The Robotic's radio set-up: the controller's radio programmed by registers (only when it could
// be powered), the channel by command.
TEST(RadioLink, RoboticSequences) {
  const RadioCase cases[] = {
      {"controller radio, channel 14", 6, 14, 1, 1, {"@REG11:00H", "@REG18:C2H", "@REG02:0EH", "@REG06:04H", "@RST"}},
      {"controller radio, channel 5", 6, 5, 1, 1, {"@REG02:05H", "@REG06:00H"}},
      {"controller radio that cannot be powered", 6, 5, 0, 0, {}},
      {"channel by command",
       7,
       3,
       0,
       1,
       {"\x02V440",
        "\x02V303"
        "38"}},
  };
  for (const RadioCase& c : cases) {
    SCOPED_TRACE(c.name);
    CountingHost host;  // outlives the link
    LineLink link(Family::Robotic, kRobotic);
    host.powers = c.powers;
    link.t2.SetHost(&host);
    structProfileT2 p = link.t2.CurrentProfile();
    p.ports[1].port = 0;
    p.radioConnection = c.radioConnection;
    p.radioChannel = c.channel;
    link.t2.SetCurrentProfile(p);
    EXPECT_EQ(link.t2.Connect(), c.connects);
    const auto r = link.sim.Requests();
    for (const std::string& e : c.expected) EXPECT_TRUE(Has(r, e)) << e;
    if (!c.connects) {
      EXPECT_EQ(link.t2.LastErrorText(), T2::kTextNoCommunication);
      EXPECT_TRUE(r.empty());
    }
  }
}

}  // namespace

namespace {

// The 5600 Robot's handshake fails closed: without an answer to register 127 (or without a
// formula) the table's commands stay and the level is not offered.
TEST(RadioLink, HandshakeFailsClosed) {
  for (const bool withFormula : {false, true}) {
    SCOPED_TRACE(withFormula);
    T2 t2;
    ASSERT_EQ(t2.SelectModel(0x80001), 1);
    ASSERT_NE(t2.ModelCopy().readTilt.length, 0);
    if (withFormula) t2.SetHandshakeFormula([](double, unsigned* answer) { return *answer = 1, true; });
    t2.InitialiseInstrument();  // nothing answers
    const T2Model m = t2.ModelCopy();
    EXPECT_EQ(m.readTilt.length, 0);
    EXPECT_STRNE(m.readAngles.text, "Angle\x04");
  }
}

}  // namespace

namespace {

// The remote radio link rewrites the Robotic's commands: each between "N078" and "F123118",
// byte for byte.
TEST(RadioLink, RemoteLinkRewritesTheCommands) {
  T2 t2;
  ASSERT_EQ(t2.SelectModel(0x20001), 1);
  structProfileT2 p = t2.CurrentProfile();
  p.radioConnection = 3;
  t2.SetCurrentProfile(p);
  EXPECT_EQ(t2.SetUpRadioLink(), 0);  // nothing answers the link's opening
  const T2Model m = t2.ModelCopy();
  EXPECT_EQ(std::string(m.levelOff.text), std::string("N078\x03"
                                                      "F123118\x03"));
  EXPECT_EQ(std::string(m.identify.text), std::string("N078\x03"
                                                      "C51071\x03\x02Y91\x03\x02T86\x03"
                                                      "F123118\x03"));
  EXPECT_EQ(std::string(m.readAngles.text), "Angle\x03");
  EXPECT_EQ(m.readAngles.length, -1);
  EXPECT_EQ(m.edmModes[5].command.length, 0);
  EXPECT_EQ(t2.CurrentProfile().search.mode, 0x400);
}

}  // namespace
