#pragma once
// What the road editors ask of the program around them: questions and messages to the
// surveyor, map picks of a point or a line, the full map with a way back, job points by name,
// construction lines and the map update. The defaults are the program's own (prompts, the main
// frame's pick tools, the job's points, the map model); tests put fakes in their place.
//
// User-interface thread only.

#include "platform/framework/Afx.h"
#include "tools/calc/Crds.h"

class CgPoint;
class CgPointLQ;
class CSurveyUtility;
class CXGDialog;

namespace tw::roads {

// The pick tool's answer: a point was confirmed, or the pick was cancelled.
constexpr int kPointPicked = 2382;
constexpr int kPickCancelled = 2472;

class EditorUi {
 public:
  virtual ~EditorUi() = default;
  // 1 for yes, 0 for no (or a dismissal), as the prompt answers.
  virtual int AskYesNo(const CString& title, const CString& text, CWnd* parent);
  // IDOK or IDCANCEL.
  virtual int AskOkCancel(const CString& title, const CString& text, CWnd* parent);
  virtual void ShowMessage(const CString& title, const CString& text, CWnd* parent);
  // Asks for a text with the proposal in an editable field; 1 with the entered text, 0 when
  // cancelled.
  virtual int AskText(const CString& title, const CString& text, CString& inOut, CWnd* parent);
  // Starts (on 1) or ends (0) the main frame's point pick; the tool answers the callback with
  // kPointPicked and the point, or kPickCancelled and none.
  virtual void PickPoint(int on, const CString& prompt, void (*callback)(int, CgPointLQ*));
  // Starts the main frame's line pick for the requester (the chain editor gets the line).
  virtual void PickLine(CWnd* requester);
  // The full map with a bar that brings the caller back.
  virtual void ShowMapView(CXGDialog* caller);
  // The job point of that name, null when there is none.
  virtual CgPointLQ* FindJobPoint(const CString& name);
  // The horizontal distance between two job points (the grid scale factor applied).
  virtual double HorizontalDistance(const CgPoint* a, const CgPoint* b);
  // Construction lines of the work area in a group, and their removal.
  virtual void DrawConstructionLine(const PNT& a, const PNT& b, int lineType, int group);
  virtual void ClearConstructionLines(int group);
  // Line weight of the segment open in the map model.
  virtual void SetLineWeight(double weight);
  // The job's units and formats (the application's).
  virtual CSurveyUtility& Unit();
  // Whether the program shows itself in landscape.
  virtual int IsLandscape();
};

// The installed one (never null); null puts the program's back.
EditorUi& GetEditorUi();
void SetEditorUi(EditorUi* ui);

}  // namespace tw::roads
