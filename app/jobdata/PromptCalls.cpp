/*
 * Free functions that put the job data's messages and progress on screen, with one progress window
 * shared by them all. A begin call creates it, steps and text changes update it, and EndProgress
 * destroys it, after which the calls find null and do nothing until the next begin.
 */
#include "app/jobdata/PromptCalls.h"

#include <memory>

#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"
#include "tools/base/ProgressWnd.h"

namespace tw::jobdata::prompts {

namespace {

// Returns a reference to the owning pointer itself, so Begin can replace the window and
// EndProgress can clear it for the other calls.
std::unique_ptr<CProgressWnd>& Progress() {
  static std::unique_ptr<CProgressWnd> progress;
  return progress;
}

void Begin(const CString& title, const CString& text, int range, int cancel) {
  auto& progress = Progress();
  progress = std::make_unique<CProgressWnd>(nullptr, title, cancel);
  progress->SetRange(0, range);
  // The text goes in as an argument, not as the format: a percent sign in "50% read" is shown as
  // it stands.
  progress->SetText(L"%s", text.GetString());
  progress->Show();
}

}  // namespace

void ShowNotice(const CString& title, const CString& text) {
  CPrompt prompt(title, AfxGetMainWnd());
  prompt.ShowNotice(text);
}

int AskYesNo(const CString& title, const CString& text) {
  CPrompt prompt(title, AfxGetMainWnd());
  return prompt.AskYesNo(text) == 1 ? 1 : 0;
}

void BeginProgress(const CString& title, const CString& text, int range) { Begin(title, text, range, 0); }

void BeginCancellableProgress(const CString& title, const CString& text, int range) { Begin(title, text, range, 1); }

void StepProgress(int position) {
  auto& progress = Progress();
  if (!progress) return;
  progress->SetPos(position);
  progress->PeekAndPump();
}

void SetProgressText(const CString& text) {
  if (auto& progress = Progress()) progress->SetText(L"%s", text.GetString());
}

void EndProgress() {
  auto& progress = Progress();
  if (progress) progress->Hide();
  progress.reset();
}

bool ProgressCancelled() {
  const auto& progress = Progress();
  // False without a window, so a loop that polls this simply carries on.
  return progress && progress->Cancelled();
}

void CheckFreeMemory() {
  if (CLindquayApp* app = GetLindquayApp()) app->CheckFreeMemory(1024.0, 1);
}

}  // namespace tw::jobdata::prompts
