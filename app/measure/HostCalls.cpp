/*
 * Offers the application's settings, units, texts and prompts to the measuring code as plain
 * functions. They keep nothing between calls: the application object is asked for anew each time
 * it is needed, so a changed setting or unit takes effect at the next call. The formats and
 * parsers form a pair around kNull, which the parsers return for failure and the formats show as
 * empty text.
 */
#include "app/measure/HostCalls.h"

#include "app/measure/MeasureSeams.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"
#include "app/shell/XGDialog.h"

namespace tw::measure::host {
namespace {

constexpr int kMetre = 1;

CLindquayApp* App() { return GetLindquayApp(); }

// Null without an application; the formats, labels and parsers test for it and fall back.
CSurveyUtility* Units() {
  CLindquayApp* app = App();
  return app ? &app->GetSurveyUtility() : nullptr;
}

}  // namespace

// The fallback 64 is the type that CInstProfDlg ties to its kNone button.
int InstrumentType() { return App() ? static_cast<int>(App()->GetInstType()) : 64; }

void SetInstrumentType(int type) {
  if (App()) App()->SetInstType(static_cast<unsigned>(type));
}

double MetresToJob(double metres) {
  return App() ? App()->GetSurveyUtility().ConvertLength(metres, kMetre, 0) : metres;
}

double JobToMetres(double value) { return App() ? App()->GetSurveyUtility().ConvertLength(value, 0, kMetre) : value; }

int SouthAzimuth() { return App() && App()->GetSurveyUtility().m_nDirectionFormat == 1 ? 1 : 0; }

CString Text(int id) { return ShellText(static_cast<UINT>(id)); }

void Message(const CString& title, const CString& text) { ShellShowMessage(title, text); }

int AskYesNo(const CString& title, const CString& text) {
  CPrompt prompt(title);
  // Any answer other than 1 counts as no.
  return prompt.AskYesNo(text) == 1 ? 1 : 0;
}

int AskYesNoHelp(const CString& title, const CString& text, const CString& helpPage) {
  CPrompt prompt(title);
  prompt.SetHelpPage(helpPage);
  return prompt.AskYesNo(text) == 1 ? 1 : 0;
}

int LineworkMode() { return App() ? App()->GetLineworkMode() : 0; }

void SetLineworkMode(int command) {
  if (App()) App()->SetLineworkMode(command);
}

int IsLandscape() { return App() ? App()->IsLandscape() : 1; }

int IsAdminMode() { return App() ? App()->IsAdminMode(0) : 0; }

void SaveSettings() {
  if (App()) App()->SaveSettings();
}

int MultisetInstructions() { return App() ? App()->Settings().multisetInstructions : 0; }

void SetMultisetInstructions(int on) {
  if (App()) App()->Settings().multisetInstructions = on;
}

int NoticeWithOption(const CString& title, const CString& text, const CString& option, const CString& helpPage) {
  CPrompt notice(title);
  notice.SetHelpPage(helpPage);
  // The notice only informs and its result is not used; the answer comes from the second prompt.
  // An option "Do not show again" is asked there as "Do not show again?".
  notice.ShowMessage(text);
  CPrompt ask(title);
  ask.SetHelpPage(helpPage);
  return ask.AskYesNo(option + L"?", 0) == 1 ? 1 : 0;
}

int SelectCode(CString& code) { return App() ? App()->SelectAutomapEntry(code) : 0; }

CString FormatAngle(double degrees) {
  CSurveyUtility* u = Units();
  // The margin of 1 lets a null that was slightly shifted by arithmetic still count as undefined.
  // The test comes before the choice of format, so it holds without an application too.
  if (degrees <= kNull + 1) return CString();
  if (!u) {
    CString t;
    t.Format(L"%.4f", degrees);
    return t;
  }
  return u->FormatAngle(degrees);
}

CString FormatDistance(double value) {
  CSurveyUtility* u = Units();
  if (value <= kNull + 1) return CString();
  if (!u) {
    CString t;
    t.Format(L"%.3f", value);
    return t;
  }
  return u->FormatDistance(value);
}

// The units object's coordinate order without its kept coordinates, so feeders on other
// threads may call it.
void FormatCoordinates(double n, double e, double z, CString out[3]) {
  CSurveyUtility* u = Units();
  const bool northFirst = u && u->m_nCoordinateOrder == 1;
  // With order 1, n = 100 and e = 200 fill the first two texts with 100 and 200; otherwise they
  // hold 200 and 100. The elevation is third either way.
  out[0] = FormatDistance(northFirst ? n : e);
  out[1] = FormatDistance(northFirst ? e : n);
  out[2] = FormatDistance(z);
}

CString CoordinateLabel(int axis) {
  static const wchar_t* const kPlain[3] = {L"N", L"E", L"Z"};
  CSurveyUtility* u = Units();
  return u ? u->GetCoordinateLabel(axis, 2) : CString(kPlain[axis % 3]);
}

double ParseAngle(const CString& text) {
  CSurveyUtility* u = Units();
  // Without an application there are no units to read the text in, so even a valid number answers
  // kNull.
  return u ? u->ParseAngle(text) : kNull;
}

double ParseDistance(const CString& text) {
  CSurveyUtility* u = Units();
  return u ? u->ParseDistance(text) : kNull;
}

}  // namespace tw::measure::host
