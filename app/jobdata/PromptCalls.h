#pragma once
// The job data's messages and progress to the surveyor: the program's message dialog and its
// progress window (app/shell, tools/base, below this module). A message or question comes up
// over the main window, or alone without one. One progress window at a time; stepping,
// cancelling or ending it without one shown does nothing (never cancelled).
//
// User-interface thread only.

#include "platform/framework/values/CString.h"

namespace tw::jobdata::prompts {

// A one-key message with its title.
void ShowNotice(const CString& title, const CString& text);
// A yes/no question with its title; 1 for yes, 0 for no.
int AskYesNo(const CString& title, const CString& text);
// A progress window over 0..range, its title and text line; the cancellable one has a cancel
// key that ProgressCancelled reports.
void BeginProgress(const CString& title, const CString& text, int range);
void BeginCancellableProgress(const CString& title, const CString& text, int range);
// Moves the bar and lets the cancel key's tap through.
void StepProgress(int position);
// The progress window's text line.
void SetProgressText(const CString& text);
void EndProgress();
bool ProgressCancelled();
// The application's free memory warning during long loads (nothing without an application).
void CheckFreeMemory();

}  // namespace tw::jobdata::prompts
