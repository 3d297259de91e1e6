#pragma once
// The program's prompts (CPrompt) as they come up, answered by their keys as a surveyor taps
// them, for any module's tests: a question by the next of `answers` (1 its Yes key, 0 its No
// key; none left: `otherwise`), a message by its one key. What each prompt showed is kept;
// onQuestion sees a question before it is answered (the surveyor may do something first).
// Answers from a timer of its own window, which ticks inside every modal loop (ScreenAnswers
// of testing/ScriptedDialog.h); one at a time.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

#include "app/shell/Prompt.h"
#include "platform/framework/Afx.h"
#include "platform/framework/DocView.h"
#include "testing/ScriptedDialog.h"

namespace tw::testing {

struct PromptKeys {
  struct Shown {
    CString title, text, helpPage;
    bool question;
  };
  std::vector<Shown> shown;
  std::deque<int> answers;
  int otherwise = 0;
  std::function<void(const CString&)> onQuestion;

  PromptKeys() = default;
  PromptKeys(const PromptKeys&) = delete;
  PromptKeys& operator=(const PromptKeys&) = delete;
  ~PromptKeys() { Stop(); }

  void Start() {
    window_ = new CFrameWnd;
    window_->Create(nullptr, L"Prompt keys", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100));
    handler_ = [this](CPrompt& p) { Answer(p); };
    ScreenAnswers<CPrompt>::handler = &handler_;
    window_->SetTimer(kTimer, 5, ScreenAnswers<CPrompt>::Answer);
  }
  void Stop() {
    if (ScreenAnswers<CPrompt>::handler == &handler_) ScreenAnswers<CPrompt>::handler = nullptr;
    if (window_ && window_->GetSafeHwnd()) {
      window_->KillTimer(kTimer);
      window_->DestroyWindow();
    }
    window_ = nullptr;
  }
  std::vector<CString> Messages() const { return Texts(false, false); }
  std::vector<CString> Questions() const { return Texts(true, false); }
  std::vector<CString> MessageTitles() const { return Texts(false, true); }
  std::vector<CString> QuestionTitles() const { return Texts(true, true); }
  std::vector<CString> HelpPages() const {
    std::vector<CString> out;
    for (const Shown& s : shown)
      if (s.question) out.push_back(s.helpPage);
    return out;
  }
  void Clear() { shown.clear(); }

 private:
  static constexpr UINT_PTR kTimer = 0x9A07;
  std::vector<CString> Texts(bool questions, bool titles) const {
    std::vector<CString> out;
    for (const Shown& s : shown)
      if (s.question == questions) out.push_back(titles ? s.title : s.text);
    return out;
  }
  void Answer(CPrompt& p) {
    // Yes/no questions have both keys (layout 1), messages their one right key (layout 2).
    const bool question = p.GetKeyLayout() == 1;
    shown.push_back({p.GetTitle(), p.GetMessage(), p.GetHelpPage(), question});
    int key = 1;
    if (question) {
      if (onQuestion) onQuestion(p.GetMessage());
      int answer = otherwise;
      if (!answers.empty()) answer = answers.front(), answers.pop_front();
      key = answer == 1 ? 0 : 1;
    }
    if (CButton* b = p.GetKey(key)) {
      b->SendMessage(BM_CLICK, 0, 0);
      return;
    }
    ADD_FAILURE() << "a prompt without its key: " << p.GetMessage().ToUtf8();
    p.EndDialog(IDCANCEL);
  }
  CFrameWnd* window_ = nullptr;
  std::function<void(CPrompt&)> handler_;
};

}  // namespace tw::testing
