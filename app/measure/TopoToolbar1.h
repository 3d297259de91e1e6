#pragma once
// The measuring state of new points: the current code and its feature record, the current
// figure's label and end node, and the next point ID as shown. The main frame keeps this bar
// hidden in every mode, so it is held as state without a window; the application's current-code
// calls, the survey manager's point ID and the keyboard map's code list and figure pick reach
// it. The line command itself is the application's (host::LineworkMode, HostCalls.h).
// User-interface thread only.

#include "platform/framework/values/CString.h"

struct FEATURE_CONTROL;
struct segment_pnt;

class CTopoToolbar1 {
 public:
  static constexpr int kLine = 2332, kCurve = 2333, kArc = 2334;

  CTopoToolbar1();

  // Takes the next point ID (job opened) and marks the bar initialised.
  void InitControls();
  int IsInitialised() const { return m_bInitialised; }
  void SetPointId(const CString& text, int noRefresh);
  CString GetPointId() const { return m_strPointId; }
  // While a job is open: the survey manager's next point ID and the line buttons.
  void Refresh();
  // The point ID field was left: the survey manager checks the text and the field shows what it took.
  void OnPointIdKillFocus(const CString& text);

  void SetDescription(const wchar_t* text);
  // A code taken for new points (the store dialog's, a keyed-in point's, the code list's): the
  // bar shows it and, when it is another code than before, the line command follows it: a
  // figure of another code ends and the code's feature chooses (UpdateLineMode), so a
  // connecting code starts its line.
  void TakeCode(const wchar_t* text);
  // The code text (text 22087 for the text that stands for no code).
  void GetDescription(CString& out) const;
  // The shown code (an empty code shows text 22088).
  CString GetShownCode() const;
  FEATURE_CONTROL* FindFeature() const;
  int IsLineFeature() const;

  void UpdateLineMode();
  void UpdateLineButtons();
  // A line button was tapped: its command, or none when it was already on.
  void OnLineButton(int command);
  // Check states of the line, curve and arc buttons.
  bool IsChecked(int command) const;
  // The arc button is off while the current figure ends in an arc node (centre or through).
  bool IsArcEnabled() const;

  // The figure model's notice of a new current figure: its last node, null for none. The
  // active-figure highlight is drawn from it.
  void SetCurrentFigure(segment_pnt* endNode);
  segment_pnt* GetEndNode() const { return m_pEndNode; }

  void SyncWithCurrentFigure();
  void SelectFigure(int number);
  // A figure continued from the map: it becomes current with its code; its last node back.
  segment_pnt* SelectFigureFromPick(segment_pnt* node);
  CString GetFigureLabel() const { return m_strFigureLabel; }
  // Keyboard-map actions 19 and 20.
  void OnCodeList();
  void OnPickFigure();

 private:
  int m_bInitialised = 0;
  CString m_strPointId;
  CString m_strCode;
  CString m_strFigureLabel;
  segment_pnt* m_pEndNode = nullptr;
};
