#pragma once
// The program's total-station object (the instrument bar's, MeasureTest::t2()) on the Robotic
// simulator's pseudo-terminal, as measure calls it (InstrumentCalls.h), for as long as this
// lives in a test: the connection, the circle, the prism lock, turning and searching are the
// simulator's answers, and the checks read what it was sent.

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/measure/InstrumentCalls.h"
#include "app/measure/tests/ScriptedRuns.h"
#include "app/totalstation/T2.h"
#include "app/totalstation/T2LevelDlg.h"
#include "platform/framework/DocView.h"
#include "testing/instruments/PortTestClock.h"
#include "testing/instruments/LineInstrumentSimulator.h"
#include "testing/instruments/PseudoTerminal.h"

namespace mt {

// The level window that opens with a total station's connection, closed with its OK key once it
// is up, for as long as Start'ed (the code under test's own connections too).
class LevelKeys {
 public:
  void Start() {
    if (window_) return;
    window_ = new CFrameWnd;
    window_->Create(nullptr, L"Level keys", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100));
    window_->SetTimer(kTimer, 20, &CloseLevel);
  }
  void Stop() {
    if (!window_) return;
    window_->KillTimer(kTimer);
    window_->DestroyWindow();
    window_ = nullptr;
  }
  bool Started() const { return window_ != nullptr; }
  ~LevelKeys() { Stop(); }

 private:
  static constexpr UINT_PTR kTimer = 0x7A12;
  static void CloseLevel(HWND, UINT, UINT_PTR, DWORD) {
    if (auto* level = dynamic_cast<CT2LevelDlg*>(CWnd::GetActiveWindow())) level->PostMessage(WM_COMMAND, IDOK);
  }
  CFrameWnd* window_ = nullptr;
};

struct SimulatedRobotic {
  static constexpr uint32_t kRobotic = 0x20001;
  tw::testing::PortTestClock clock;  // the link's pauses pass at once
  tw::testing::PseudoTerminal pty;
  tw::testing::LineInstrumentSimulator sim{pty, tw::testing::LineInstrumentSimulator::Family::Robotic};

  // The object on the simulator's port (not connected yet), no radio on a second port.
  bool Attach(T2& t2) {
    if (!OnPseudoTerminal(t2, pty, 7, kRobotic)) return false;
    structProfileT2 profile = t2.CurrentProfile();
    profile.ports[1].port = 0;
    t2.SetCurrentProfile(profile);
    t2_ = &t2;
    return true;
  }
  // Connects as the surveyor does: the level window that opens with the connection is closed
  // with its OK key once it is up.
  int Connect() {
    T2* t2 = t2_;
    if (!t2) return 0;
    const bool closing = level_.Started();
    level_.Start();
    const int connected = t2->Connect();
    if (!closing) level_.Stop();
    return connected;
  }
  // From now on the level window of every connection (the code under test's own too) is closed
  // with its OK key once it is up.
  void CloseLevelOnConnect() { level_.Start(); }
  ~SimulatedRobotic() {
    if (t2_) t2_->Disconnect();
  }
  // The requests the simulator saw, for a failure's message.
  std::string Requests() const {
    std::string out;
    for (const auto& r : sim.Requests()) out += "[" + r + "]";
    return out;
  }
  // How many requests began with `prefix`.
  int Count(const std::string& prefix) const {
    const auto all = sim.Requests();
    return static_cast<int>(
        std::count_if(all.begin(), all.end(), [&](const std::string& r) { return r.rfind(prefix, 0) == 0; }));
  }

 private:
  T2* t2_ = nullptr;
  LevelKeys level_;
};

}  // namespace mt
