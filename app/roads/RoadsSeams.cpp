/*
 * Supplies the default dialogs behind the road screens' questions and messages, and the text
 * conversions those screens share. Callers reach the dialogs through GetRoadsSeams().ui, which
 * SetRoadsUi can redirect to another object. The conversions ask the application's unit object
 * first and fall back to plain numbers when there is no application.
 */
#include "app/roads/RoadsSeams.h"

#include "app/mapview/TextDlg.h"
#include "app/shell/FileBrowseDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"
#include "app/shell/SurveyUtility.h"

namespace tw::roads {

void RoadsUi::Message(const CString& title, const CString& text) { ShellShowMessage(title, text); }

bool RoadsUi::Confirm(const CString& title, const CString& text) {
  CPrompt prompt(title);
  return prompt.AskConfirm(text) == IDOK;
}

bool RoadsUi::AskText(const CString& title, const CString& label, CString& text) {
  CPrompt prompt(title);
  // Cancel returns before text is assigned, so the caller's value stays as it was.
  if (prompt.AskText(label, text, 64) != IDOK) return false;
  text = prompt.GetInputText();
  return true;
}

CString RoadsUi::BrowseFile(const CString& title, int flags, const CString& filter, const CString& folder) {
  CFileBrowse browse;
  browse.SetTitle(title);
  browse.SetMode(flags);
  browse.SetFilter(filter);
  browse.SetInitialPath(folder);
  if (browse.DoModal() != IDOK) return CString();
  return browse.GetFilePath();
}

void RoadsUi::ReportFileSaved(const CString& path) {
  ShellShowMessage(ShellText(28785), CString::Formatted(static_cast<const wchar_t*>(ShellText(28544)), path));
}

void RoadsUi::ShowReport(const CString& title, const CString& text, const CString& helpPage) {
  CTextDlg viewer;
  if (!helpPage.IsEmpty()) viewer.SetHelpPage(helpPage);
  viewer.ShowText(title, text, 0);
}

// Needs one matching EndWait: the framework counts wait requests up by 1 and down by 1, so an
// unpaired call leaves the cursor in the wrong state.
void RoadsUi::BeginWait() {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(1);
}
void RoadsUi::EndWait() {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(-1);
}
void RoadsUi::LogCogo(const CString& text) {
  if (CLindquayApp* app = GetLindquayApp()) app->LogCogoResults(text);
}

namespace {
RoadsUi g_ui;
RoadsSeams g_seams{&g_ui};
}  // namespace

RoadsSeams& GetRoadsSeams() { return g_seams; }
// The object is not owned; it must outlive its use here, or be replaced by passing null first.
void SetRoadsUi(RoadsUi* ui) { g_seams.ui = ui ? ui : &g_ui; }

CSurveyUtility* RoadUnits() {
  CLindquayApp* app = GetLindquayApp();
  return app ? &app->GetSurveyUtility() : nullptr;
}
CString RoadDistance(double v) {
  // Tested before the unit object is asked, so an undefined value gives empty text with or without
  // an application. Without one, 12.3456 gives "12.346".
  if (!IsDefinedValue(v)) return CString();
  if (CSurveyUtility* u = RoadUnits()) return u->FormatDistance(v);
  return CString::Formatted(L"%.3f", v);
}
double RoadParseDistance(const CString& text) {
  if (CSurveyUtility* u = RoadUnits()) return u->ParseDistance(text);
  return text.IsEmpty() ? 0.0 : CSurveyUtility::ParseNumber(text);
}
CString RoadVolume(double v) {
  if (CSurveyUtility* u = RoadUnits()) return u->FormatVolume(v);
  return CString::Formatted(L"%.3f", v);
}
CString RoadArea(double v) {
  if (CSurveyUtility* u = RoadUnits()) return u->FormatArea(v);
  return CString::Formatted(L"%.3f", v);
}

CString RoadText(unsigned id) { return ShellText(id); }
// The resource text itself is the format string, so its placeholder must fit the overload called:
// a string here, an integer or a floating-point number in the two below. Changing a placeholder in
// the resources means changing the callers too.
CString RoadFormat(unsigned id, const CString& argument) {
  return CString::Formatted(static_cast<const wchar_t*>(RoadText(id)), argument);
}
CString RoadFormat(unsigned id, int argument) {
  return CString::Formatted(static_cast<const wchar_t*>(RoadText(id)), argument);
}
CString RoadFormat(unsigned id, double argument) {
  return CString::Formatted(static_cast<const wchar_t*>(RoadText(id)), argument);
}

}  // namespace tw::roads
