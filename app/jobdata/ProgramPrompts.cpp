/*
 * Shows the job data's notices, questions and progress through CPrompt and CProgressWnd, behind
 * the PromptSeam interface. Both ways of beginning progress meet in one helper that fills
 * progress_; stepping, cancelling and ending then act on that window, or do nothing while it is
 * null.
 */
#include "app/jobdata/ProgramPrompts.h"

#include <memory>

#include "app/jobdata/JobDataSeams.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"
#include "tools/base/ProgressWnd.h"

namespace tw::jobdata {

namespace {

class ProgramPrompts : public PromptSeam {
 public:
  void ShowNotice(const CString& title, const CString& text) override {
    CPrompt prompt(title, AfxGetMainWnd());
    prompt.ShowNotice(text);
  }
  int AskYesNo(const CString& title, const CString& text) override {
    CPrompt prompt(title, AfxGetMainWnd());
    // Only an answer of 1 counts as yes; whatever else AskYesNo returns becomes 0.
    return prompt.AskYesNo(text) == 1 ? 1 : 0;
  }
  void BeginProgress(const CString& title, const CString& text, int range) override { Begin(title, text, range, 0); }
  void BeginCancellableProgress(const CString& title, const CString& text, int range) override {
    Begin(title, text, range, 1);
  }
  bool ProgressCancelled() override { return progress_ && progress_->Cancelled(); }
  void Begin(const CString& title, const CString& text, int range, int cancel) {
    // A begin without an end before it replaces the earlier window, which the assignment destroys.
    progress_ = std::make_unique<CProgressWnd>(nullptr, title, cancel);
    progress_->SetRange(0, range);
    progress_->SetText(L"%s", text.GetString());
    progress_->Show();
  }
  void StepProgress(int position) override {
    if (!progress_) return;
    progress_->SetPos(position);
    progress_->PeekAndPump();
  }
  void EndProgress() override {
    if (progress_) progress_->Hide();
    progress_.reset();
  }
  void CheckFreeMemory() override {
    if (CLindquayApp* app = GetLindquayApp()) app->CheckFreeMemory(1024.0, 1);
  }

 private:
  std::unique_ptr<CProgressWnd> progress_;
};

}  // namespace

void InstallProgramPrompts() {
  // Static, so the address handed to the seam stays valid after this returns, and a later call
  // passes the same object.
  static ProgramPrompts prompts;
  SetPromptSeam(&prompts);
}

}  // namespace tw::jobdata
