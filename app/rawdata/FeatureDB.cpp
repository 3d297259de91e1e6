/*
 * Keeps the one pending error in a function-local static that its callers share, shows it on
 * request, and answers 0 for any attribute file.
 */
#include "app/rawdata/FeatureDB.h"

#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/PromptCalls.h"

int CFeatureDB::LoadAttributeFile(const CString& path) {
  (void)path;
  return 0;
}

FigPendingError& fig_pendingError() {
  static FigPendingError pending;
  return pending;
}

void fig_showError() {
  FigPendingError& p = fig_pendingError();
  if (p.Empty()) return;
  CString text = p.detail;
  if (p.third[0]) text += CString(L"\n") + p.third;
  const CString message = p.message;
  // The texts are copied out first, so the buffers are already free for a new error while the box
  // is open.
  p.Clear();
  tw::jobdata::prompts::ShowNotice(message, text);
}
