#pragma once
// Shared set-up of the framework's tests: the toolkit (offscreen) and the default resource
// library as the current module.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/framework/Afx.h"
#include "platform/resources/ResourceLibrary.h"
#include "testing/FrameworkSession.h"

class FrameworkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(tw::testing::StartFramework(&error)) << error;
  }
  // Runs the message loop until cond holds; false after the time-out.
  static bool PumpUntil(const std::function<bool()>& cond, int ms = 3000) {
    auto* f = const_cast<std::function<bool()>*>(&cond);
    return tw::PumpUntil([](void* p) { return (*static_cast<std::function<bool()>*>(p))(); }, f,
                         static_cast<DWORD>(ms));
  }
  static void PumpFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    PumpUntil([&] { return std::chrono::steady_clock::now() >= end; }, ms + 1000);
  }
};

// A plain top-level window that tests hang controls and handlers on.
class CTestWnd : public CWnd {
 public:
  BOOL CreateTop(int w = 320, int h = 240) {
    return CreateEx(0, L"TwTest", L"test", WS_POPUP | WS_VISIBLE, CRect(0, 0, w, h), nullptr, 0);
  }
};
