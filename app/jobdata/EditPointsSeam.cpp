/*
 * Holds those default answers that need the application shell or the job's raw file, and the
 * pointer to the seam in use. That pointer starts at the built-in default, so the getter has an
 * object to return when nothing was installed.
 */
#include "app/jobdata/EditPointsSeam.h"

#include "app/jobdata/JobDataSeams.h"

#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"
#include "platform/framework/values/NullValue.h"
#include "platform/system/SeamInstalls.h"

namespace tw::jobdata {

double EditPointsSeam::AntennaHeight() { return kNullValue; }

void EditPointsSeam::WriteStorePoint(const PNT& record) { GetSeams().raw->WriteStorePoint(record); }

void EditPointsSeam::SetCurrentCode(const CString& code) {
  m_currentCode = code;
  // The code is kept here even when there is no application object to pass it to.
  if (CLindquayApp* app = GetLindquayApp()) app->SetCurrentCode(code);
}

int EditPointsSeam::AskNameInUse(CWnd* parent, const CString& title, const CString& text) {
  CPrompt prompt(title, parent);
  prompt.SetLeftKey(ShellText(21259), 594);
  prompt.SetMiddleKey(ShellText(21260), 0);
  prompt.SetRightKey(prompt.GetAltRightKeyText(), 595);
  const int answer = prompt.Prompt3(text);
  // Whatever else the prompt returns becomes 0, so callers need to know two answers.
  return answer == 1 || answer == 2624 ? answer : 0;
}

void EditPointsSeam::ShowMessage(CWnd* parent, const CString& title, const CString& text) {
  (void)parent;
  ShellShowMessage(title, text);
}

int EditPointsSeam::AskYesNo(CWnd* parent, const CString& title, const CString& text) {
  CPrompt prompt(title, parent);
  return prompt.AskYesNo(text) == 1 ? 1 : 0;
}

namespace {
EditPointsSeam g_default;
EditPointsSeam* g_seam = &g_default;
const bool editPointsDeclared = tw::DeclareSeams({"jobdata::EditPointsSeam"});
}  // namespace

EditPointsSeam& GetEditPointsSeam() { return *g_seam; }
void SetEditPointsSeam(EditPointsSeam* seam) {
  // The default goes back in whenever MarkSeam answers false.
  g_seam = tw::MarkSeam("jobdata::EditPointsSeam", seam) ? seam : &g_default;
}

}  // namespace tw::jobdata
