#pragma once
// What the shell asks of station setup and measuring: the survey state of the open job (owned
// by the survey manager), the measuring state of new points (current code and feature, the line
// command's bar), the instrument selection of the menus and the keyboard map's survey actions.
// The program installs one object (CLindquayApp::SetSurveyServices) that forwards to its survey
// manager; without it the shell keeps a survey state of its own and the rest answers "none".

#include "platform/framework/values/CString.h"
#include "tools/calc/SurveyState.h"

class CControlBar;
class CFrameWnd;
struct FEATURE_CONTROL;
struct ProgramSettings;

class CSurveyServices {
 public:
  CSurveyServices() { Init(); }
  virtual ~CSurveyServices() = default;
  virtual TSC_STAT* State() { return &m_state; }
  // A job is created or opened, before its points are loaded: the survey state starts afresh.
  virtual void Init() {
    svstate_init(&m_state);
    m_state.ScaleFactor = 1.0;
  }
  // The job's points are loaded: the next point ID is computed again.
  virtual void ResetNextPointId() {}
  // The three survey settings of the program settings file, after reading and before writing.
  virtual void TakeSettings(const ProgramSettings& settings) { (void)settings; }
  virtual void GiveSettings(ProgramSettings& settings) { (void)settings; }
  // The current code of new points; 0 when the measure tool bar does not exist.
  virtual void SetCurrentCode(const CString& code) { (void)code; }
  virtual int GetCurrentCode(CString& code) { return (void)code, 0; }
  virtual FEATURE_CONTROL* GetCurrentFeature() { return nullptr; }
  // The line command changed: 0 ends the current figure. Then the bar's line buttons follow.
  virtual void LineworkChanged(int command) { (void)command; }
  virtual void UpdateLineButtons() {}
  // Main menu: start surveying (1 when it started); the instrument's connection.
  virtual int StartSurvey() { return 0; }
  virtual int IsConnected() { return 0; }
  virtual int Connect(int on) { return (void)on, 0; }
  // The instrument selection dialog; 0 when there is none.
  virtual int SelectInstrument() { return 0; }
  // Keyboard-map actions 10 (station setup), 19 (code list) and 20 (figure pick); 0 when not run.
  virtual int RunKeyAction(int action) { return (void)action, 0; }
  // The measuring bars the main frame docks over the map, by row of its bar table (8 the
  // resection bar, 28 the reduced screen's bar, 29 the survey screen's bar, 31 the live
  // observation bar): made once
  // and owned here; null without one.
  virtual CControlBar* CreateBar(int row, CFrameWnd* frame) {
    (void)row, (void)frame;
    return nullptr;
  }
  // A bar's switch turned it on (row 8 entering UI mode 26, row 28 entering UI mode 4, row 29
  // back in UI mode 3, row 31 shown) or off (rows 8 and 31), after the frame laid its bars out: the bar takes its state again
  // and the keyboard; the observation bar's also tells the instrument whether to stream its
  // observations for the read-out.
  virtual void BarSwitched(int row, int on) { (void)row, (void)on; }
  // The traverse definition and closure, run modally; 0 when measuring is not in the program.
  virtual int RunTraverseDefinition() { return 0; }

 private:
  TSC_STAT m_state{};
};
