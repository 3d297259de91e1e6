#pragma once
// The program's real main frame for the measuring tests, as the application makes it: the
// survey services hand it plain bars for the resection bar (row 8) and the reduced screen's
// measure bar (row 28) and hear their switches; the map tools hear the work-area text mode and
// make the map bars a test asks for (none unless asked, before Start).

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/mapview/MapToolsProgram.h"
#include "app/shell/MainFrm.h"
#include "app/shell/MapBars.h"
#include "app/shell/MapTools.h"
#include "app/shell/SurveyServices.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "tools/base/XGToolbar.h"

class MainFrameHarness {
 public:
  struct Services : CSurveyServices {
    std::unique_ptr<CXGToolbar> bars[29];
    std::vector<std::pair<int, int>> switched;
    CControlBar* CreateBar(int row, CFrameWnd* frame) override {
      const UINT id = row == 8 ? 2975 : row == 28 ? 2147 : 0;
      if (!id) return nullptr;
      bars[row] = std::make_unique<CXGToolbar>();
      if (!bars[row]->Create(frame, id, CBRS_BOTTOM, id)) return nullptr;
      return bars[row].get();
    }
    void BarSwitched(int row, int on) override { switched.emplace_back(row, on); }
  };
  struct Tools : tw::shell::MapTools {
    std::vector<int> textModes;
    void SetModelDisplayMode(int mode) override { textModes.push_back(mode); }
    std::unique_ptr<CXGToolbar> MakeBar(int row) override { return makeBar ? makeBar(row) : nullptr; }
    // The inverse tool's start answers this bar (null: the tool does not start).
    CInverseToolbar* StartInverse(CgPoint*) override { return inverse; }
    // The select-point tool is the program's (its bar made when makeBar makes it).
    CSelectPointToolbar* StartSelectPoint(const wchar_t* prompt, const wchar_t* startName,
                                          void (*callback)(int, CgPointLQ*), int storeFirst) override {
      return program.StartSelectPoint(prompt, startName, callback, storeFirst);
    }
    CgPoint* SelectedPoint() override { return program.SelectedPoint(); }
    CString SelectedPointName() override { return program.SelectedPointName(); }
    tw::mapview::ProgramMapTools program;
    std::function<std::unique_ptr<CXGToolbar>(int row)> makeBar;
    CInverseToolbar* inverse = nullptr;
  };

  bool Start() {
    auto services = std::make_unique<Services>();
    services_ = services.get();
    TestApp().SetSurveyServices(std::move(services));
    tw::shell::SetMapTools(&tools);
    frame_ = new CMainFrame;
    if (!frame_->Create(nullptr, L"Varnel Layout", WS_OVERLAPPEDWINDOW, RECT{0, 0, 480, 640})) return false;
    TestApp().m_pMainWnd = frame_;
    frame_->ShowWindow(SW_SHOW);
    return true;
  }
  void Stop() {
    TestApp().m_pMainWnd = nullptr;
    if (frame_ && frame_->GetSafeHwnd()) frame_->DestroyWindow();
    frame_ = nullptr;
    tw::shell::SetMapTools(nullptr);
    TestApp().SetSurveyServices(std::make_unique<CSurveyServices>());
    services_ = nullptr;
  }

  CMainFrame* operator->() { return frame_; }
  // The resection bar's switches (1 on, 0 off), in order.
  std::vector<int> ResectionSwitches() const {
    std::vector<int> out;
    for (auto [row, on] : services_->switched)
      if (row == 8) out.push_back(on);
    return out;
  }
  void ClearSwitches() { services_->switched.clear(); }
  // Whether the frame shows the current mode's measure bar: the reduced screen's bar shows in
  // UI mode 4 exactly when it does. The frame's mode is put back.
  int MeasureBarShown() {
    const int mode = frame_->GetUIMode();
    frame_->SetUIMode(4);
    frame_->SetCmdMenu();
    CControlBar* bar = frame_->GetMeasureBar(28);
    const int shown = bar && bar->IsWindowVisible() ? 1 : 0;
    frame_->SetUIMode(mode);
    frame_->SetCmdMenu();
    return shown;
  }
  // The dialog the map's return bar brings back, while the frame is in its UI mode 21.
  CXGDialog* MapViewCaller() const {
    CMapViewBar* bar = frame_->GetMapViewBar();
    return frame_->GetUIMode() == 21 && bar ? bar->GetCaller() : nullptr;
  }

  Tools tools;

 private:
  CMainFrame* frame_ = nullptr;
  Services* services_ = nullptr;
};
