#pragma once
// A temporary device root, the toolkit (offscreen), the default resource library and one
// application object for the shell's tests; messages are collected instead of shown.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"
#include "platform/resources/ResourceLibrary.h"
#include "platform/system/DevicePath.h"
#include "testing/TempDeviceRoot.h"

inline std::vector<CString>& ShellMessages() {
  static std::vector<CString> messages;
  return messages;
}

inline CLindquayApp& TestApp() {
  static CLindquayApp* app = [] {
    AfxWinInit();
    if (!tw::res::CurrentModule()) AfxSetResourceHandle(tw::res::LoadDefaultModule());
    auto* a = new CLindquayApp;
    a->SetProgramFolder(L"\\Programs");
    return a;
  }();
  return *app;
}

// The file's bytes with one byte of the `length` bytes at `at` (a group line's header) damaged,
// each byte in turn and in each way a byte goes wrong: another character in its place, the byte
// lost, the byte doubled.
inline std::vector<std::string> OneByteDamaged(const std::string& sound, size_t at, size_t length) {
  std::vector<std::string> variants;
  for (size_t i = 0; i < length; ++i) {
    for (const char c : {'X', 'x', ' ', ';', '=', '[', ']', '\xC4'}) {
      std::string v = sound;
      v[at + i] = c;
      if (v != sound) variants.push_back(v);
    }
    variants.push_back(sound.substr(0, at + i) + sound.substr(at + i + 1));              // lost
    variants.push_back(sound.substr(0, at + i) + sound[at + i] + sound.substr(at + i));  // doubled
  }
  return variants;
}

class ShellTest : public tw::testing::TempDeviceRoot {
 protected:
  void SetUp() override {
    TestApp();
    TempDeviceRoot::SetUp();
    std::filesystem::create_directories(Host("Programs"));
    std::filesystem::create_directories(Host("Projects"));
    ShellMessages().clear();
    ShellSetMessageHook([](const CString&, const CString& text) { ShellMessages().push_back(text); });
  }
  void TearDown() override {
    ShellSetMessageHook(nullptr);
    TempDeviceRoot::TearDown();
  }
};
