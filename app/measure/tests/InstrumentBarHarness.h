#pragma once
// The program's instrument bar for the measuring tests: the total-station link's services
// installed on the test application (with their own total-station object, not connected) make
// the bar on a plain frame as they make it on the main frame, for a total station (type 2).
// Tests read the bar's own state: its measure mode and the persistent mode it returns to, its
// tracking key, the angle-offset kind and the measure commands waiting in its queue.

#include <memory>

#include "app/shell/tests/ShellTestSupport.h"
#include "app/totalstation/T2.h"
#include "app/totalstation/T2DialogBar.h"
#include "app/totalstation/T2Program.h"
#include "platform/framework/DocView.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/Wnd.h"

class InstrumentBarHarness {
 public:
  bool Start(int instrumentType = 2) {
    CLindquayApp& app = TestApp();
    typeBefore_ = app.GetInstType();
    app.SetInstType(static_cast<unsigned>(instrumentType));
    auto services = std::make_unique<CT2ProgramServices>(app);
    services_ = services.get();
    app.SetTotalStationServices(std::move(services));
    frame_ = new CFrameWnd;
    if (!frame_->Create(nullptr, L"Instrument bar", WS_OVERLAPPEDWINDOW, RECT{0, 0, 480, 640})) return false;
    return services_->CreateInstrumentBar(frame_) != nullptr;
  }
  void Stop() {
    if (!services_) return;
    // The services destroy the bar's window; the frame goes after it.
    TestApp().SetTotalStationServices(std::make_unique<CTotalStationServices>());
    services_ = nullptr;
    if (frame_ && frame_->GetSafeHwnd()) frame_->DestroyWindow();
    frame_ = nullptr;
    TestApp().SetInstType(typeBefore_);
  }

  CT2DialogBar& Bar() { return *services_->InstrumentBar(); }
  T2& TotalStation() { return *services_->TotalStation(); }
  int Mode() { return Bar().Core().MeasureMode(); }
  // The persistent mode a one-shot mode goes back to.
  int ReturnMode() { return Bar().Core().ReturnMode(); }
  // A one-shot mode (3-6, 11-15, 17-19, 21-24) on the bar, as a mode's start leaves it; the
  // persistent mode stays.
  void PutInMode(int mode) { Bar().SetMeasureMode(mode); }
  // Back in the persistent mode (after a one-shot mode ended).
  bool InPersistentMode() { return Mode() == ReturnMode() && t2bar::IsPersistentMode(Mode()); }
  // The tracking key pressed (1) or released: what the bar shows as map follow.
  void SetFollow(int on) {
    if (CBtn* b = Bar().Button(CT2DialogBar::kTracking)) b->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
  }
  int AngleOffsetKind() { return Bar().Core().Settings().angleOffset; }
  // Runs the messages waiting in the queues; the measurements the bar started from its measure
  // command (each fails on the object not connected and prompts that it failed).
  int RunPostedMeasures() {
    static int prompts;
    prompts = 0;
    tw::SetMessageBoxHook([](const CString&, const CString&, UINT) {
      ++prompts;
      return IDOK;
    });
    tw::PumpMessages();
    tw::SetMessageBoxHook(nullptr);
    return prompts;
  }

 private:
  CT2ProgramServices* services_ = nullptr;
  CFrameWnd* frame_ = nullptr;
  unsigned typeBefore_ = 64;
};
