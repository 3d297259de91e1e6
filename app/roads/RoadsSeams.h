#pragma once
// What the road and surface editors ask of their surroundings, one seam each; the defaults
// answer "none" or put up the program's own message dialogs. Tests install recording doubles;
// the program installs the real neighbours as they land.
//
// User-interface thread only.

#include "platform/framework/values/CString.h"

class AlignmentLQ;
class CSurveyUtility;
class CXGDialog;
class ProfAlignLQ;

namespace tw::roads {

// The questions and messages of the road screens. The default puts up the program's message
// dialogs (CPrompt, the file browser and the text viewer).
class RoadsUi {
 public:
  virtual ~RoadsUi() = default;
  virtual void Message(const CString& title, const CString& text);
  // A question with OK and Cancel: true for OK.
  virtual bool Confirm(const CString& title, const CString& text);
  // A one-line entry offered with text; true for OK, text then holds the answer.
  virtual bool AskText(const CString& title, const CString& label, CString& text);
  // The file browser: an empty result when cancelled. flags 2 picks an existing file, 0x14
  // names a new one (asking before an existing file is replaced).
  virtual CString BrowseFile(const CString& title, int flags, const CString& filter, const CString& folder);
  virtual void ReportFileSaved(const CString& path);
  // A report in the text viewer, modal.
  virtual void ShowReport(const CString& title, const CString& text, const CString& helpPage);
  virtual void BeginWait();
  virtual void EndWait();
  // Appended to the job's COGO log.
  virtual void LogCogo(const CString& text);
};

struct RoadsSeams {
  RoadsUi* ui;
};
RoadsSeams& GetRoadsSeams();
// Null puts the default back.
void SetRoadsUi(RoadsUi* ui);

// Distances, volumes and areas in the job's units (the program's unit object; plain numbers
// without a program). An undefined value shows empty; an empty text reads as 0.0.
CSurveyUtility* RoadUnits();
CString RoadDistance(double value);
double RoadParseDistance(const CString& text);
CString RoadVolume(double value);
CString RoadArea(double value);

// Resource text by number.
CString RoadText(unsigned id);
// A resource format text with one argument.
CString RoadFormat(unsigned id, const CString& argument);
CString RoadFormat(unsigned id, int argument);
CString RoadFormat(unsigned id, double argument);

}  // namespace tw::roads
