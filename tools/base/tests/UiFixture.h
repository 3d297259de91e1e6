#pragma once
// Shared set-up of the control tests: the toolkit (offscreen), the default resource library,
// and an application and main frame whose hooks answer as each test sets them and record
// what the controls asked of them.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "platform/framework/Afx.h"
#include "platform/resources/ResourceLibrary.h"
#include "tools/base/LQBaseApp.h"
#include "testing/FrameworkSession.h"

class CTestLQApp : public CLQBaseApp {
 public:
  unsigned int extendedEdit = 2;
  unsigned int sipType = 0;
  int english = 1;
  int fullScreen = 0;
  int screenW = 240, screenH = 320;
  int validDisto = 0;
  int startTips = 0;
  int fontLarge = 0;
  int desktop = 0;
  bool hasColours = false;
  structAppColours colours;
  CString distance = L"12.345";
  CString device = L"Laser...";
  CString calculatorResult;
  CString storedName;
  int storeResult = 0;

  CWnd* distoPost = nullptr;
  int distoPostCalls = 0;
  CString calculatorGot;
  int calculatorFlag = -1;
  std::function<void()> calculatorRuns;  // what the calculator does while it is up
  CWnd* keyPadTarget = nullptr;
  int keyPadNumeric = -1, keyPadPassword = -1, keyPadCalls = 0;
  int createMenuCalls = 0;
  int hiddenBars = 0, shownBars = 0;

  unsigned int GetExtendedEditEnable() override { return extendedEdit; }
  unsigned int GetSIPType() override { return sipType; }
  int IsLanguageEnglish() override { return english; }
  int GetFullScreen() override { return fullScreen; }
  int GetScreenWidth() override { return screenW; }
  int GetScreenHeight() override { return screenH; }
  int GetStartTips() override { return startTips; }
  int GetFontLarge() override { return fontLarge; }
  int IsDesktop() override { return desktop; }
  structAppColours* GetAppColoursPtr() override { return hasColours ? &colours : nullptr; }
  int CEditEx_IsValidDisto() override { return validDisto; }
  int CEditEx_GetDistoDist(CString* out) override {
    *out = distance;
    return 1;
  }
  int CEditEx_GetDistoDeviceStr(CString* out) override {
    *out = device;
    return 1;
  }
  void CEditEx_SetDistoPost(CWnd* wnd) override {
    distoPost = wnd;
    ++distoPostCalls;
  }
  CString Calculator(CString start, int flag) override {
    calculatorGot = start;
    calculatorFlag = flag;
    if (calculatorRuns) calculatorRuns();
    return calculatorResult;
  }
  void KeyPad(CWnd* target, int numeric, int password) override {
    keyPadTarget = target;
    keyPadNumeric = numeric;
    keyPadPassword = password;
    ++keyPadCalls;
  }
  int CEditEx_PopupEditPntsDlg(CString* name) override {
    *name = storedName;
    return storeResult;
  }
  // No menu: a field with several items then counts the tap as "nothing chosen".
  int CEditEx_CreateMenu(unsigned int, CMenu*) override {
    ++createMenuCalls;
    return 0;
  }
  int CEditEx_HideDialogBar(CWnd*) override { return ++hiddenBars; }
  int CEditEx_OpenDialogBar(CWnd*) override { return ++shownBars; }
};

class CTestLQFrame : public CLQBaseMainFrame {
 public:
  int uiMode = 7;
  int setUIMode = -1;
  int cmdMenuCalls = 0;
  int inverseMode = 0;
  CEditEx* inverseField = nullptr;
  CString selectPrompt, selectStart;
  CEditEx* selectField = nullptr;

  int GetUIMode() override { return uiMode; }
  void SetUIMode(int mode) override { setUIMode = mode; }
  void SetCmdMenu() override { ++cmdMenuCalls; }
  CInverseToolbar* ActivateInverseTool(int, CgPoint*, CEditEx* field, unsigned int mode) override {
    inverseField = field;
    inverseMode = static_cast<int>(mode);
    return nullptr;
  }
  CSelectPointToolbar* ActivateSelectPointTool(int, const wchar_t* prompt, const wchar_t* start,
                                               void (*)(int, CgPointLQ*), int, CEditEx* field) override {
    selectPrompt = prompt;
    selectStart = start;
    selectField = field;
    return nullptr;
  }
};

class UiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(tw::testing::StartFramework(&error)) << error;
  }
  void SetUp() override { app = std::make_unique<CTestLQApp>(); }
  void TearDown() override {
    if (frame && frame->m_hWnd) frame->DestroyWindow();  // deletes the frame
    frame = nullptr;
    tw::PumpMessages();
    app.reset();
  }
  // A visible main frame of the application.
  CTestLQFrame* MakeFrame(int w = 320, int h = 240) {
    frame = new CTestLQFrame;
    EXPECT_TRUE(frame->Create(nullptr, L"Map", WS_POPUP | WS_VISIBLE, CRect(0, 0, w, h)));
    app->m_pMainWnd = frame;
    frame->SetActiveWindow();
    tw::PumpMessages();
    return frame;
  }
  static bool PumpUntil(const std::function<bool()>& cond, int ms = 3000) {
    auto* f = const_cast<std::function<bool()>*>(&cond);
    return tw::PumpUntil([](void* p) { return (*static_cast<std::function<bool()>*>(p))(); }, f,
                         static_cast<DWORD>(ms));
  }

  std::unique_ptr<CTestLQApp> app;
  CTestLQFrame* frame = nullptr;
};
