#pragma once
// A host for GNSS tests without windows: the wait dialog is a wait on the calling thread that
// ends when the task finishes it (or after a guard time, failing), and every text, note,
// settings save and tool-bar notification is recorded.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/gnss/G2Host.h"
#include "platform/resources/ResourceLibrary.h"

namespace tw::testing {

class FakeG2Host : public G2Host {
 public:
  FakeG2Host() { SetG2Host(this); }
  ~FakeG2Host() override { SetG2Host(nullptr); }

  int RunWaitDialog(const CString& title, const CString& text) override {
    std::unique_lock<std::mutex> g(lock);
    titles.push_back(title);
    waitTexts.push_back(text);
    dialogOpen = true;
    ++dialogsRun;
    changed.notify_all();
    const bool done = changed.wait_for(g, std::chrono::milliseconds(guardMs), [&] { return finished; });
    dialogOpen = false;
    const int result = done && finishOk == 1 ? 1 : 0;
    if (done && finishOk != 1) messages.push_back(finishText);
    finished = false;
    return result;
  }
  void UpdateWaitDialog(const CString& text) override {
    std::lock_guard<std::mutex> g(lock);
    waitTexts.push_back(text);
  }
  void FinishWaitDialog(int ok, const CString& text) override {
    std::lock_guard<std::mutex> g(lock);
    finished = true;
    finishOk = ok;
    finishText = text;
    changed.notify_all();
  }
  void SaveSettings() override { ++settingsSaved; }
  void WriteRawNote(const CString& text) override {
    std::lock_guard<std::mutex> g(lock);
    notes.push_back(text);
  }
  void NotifyToolbar() override { ++toolbarNotes; }
  CString GetModuleFolder() override { return folder; }
  int GetInstrumentType() override { return instrumentType; }
  // "<id>", or the text a test gave that number.
  CString LoadText(UINT id) override {
    std::lock_guard<std::mutex> g(lock);
    auto it = texts.find(id);
    if (it != texts.end()) return it->second;
    if (libraryTexts) return CString(tw::res::TextOrMissing(id).c_str());
    CString t;
    t.Format(L"<%u>", id);
    return t;
  }
  int IsTraceOn() override { return traceOn; }

  bool WaitTextSeen(const CString& text) {
    std::lock_guard<std::mutex> g(lock);
    for (auto& t : waitTexts)
      if (t == text) return true;
    return false;
  }

  std::mutex lock;
  std::condition_variable changed;
  std::vector<CString> titles, waitTexts, messages, notes;
  CString finishText;
  bool dialogOpen = false, finished = false;
  int finishOk = 0;
  int dialogsRun = 0;
  int guardMs = 60000;
  // Texts not set in `texts` come from the current resource library (tests that read the
  // program's own words); otherwise they are "<id>".
  bool libraryTexts = false;
  std::atomic<int> settingsSaved{0};
  std::atomic<int> toolbarNotes{0};
  std::map<UINT, CString> texts;
  CString folder = L"\\Programs";
  int instrumentType = 4;
  int traceOn = 0;
};

}  // namespace tw::testing
