/*
 * Holds the code, figure label, end node and next point ID used for new points, and keeps the
 * application's line command in step with the current figure. A new code goes through TakeCode to
 * UpdateLineMode, which chooses the command, and then to UpdateLineButtons, which derives the
 * label and end node from command and figure. Changing the line command can call back into
 * UpdateLineButtons, so the steps are written to bear re-entry. The survey manager may be absent,
 * and the point ID then stays as it was.
 */
#include "app/measure/TopoToolbar1.h"
#include "app/measure/JobPointsCalls.h"

#include "app/measure/HostCalls.h"
#include "app/measure/MeasureSeams.h"
#include "app/measure/SurveyManager.h"
#include "app/measure/MainFrameCalls.h"
#include "tools/base/FeatureCodeFile.h"
#include "tools/base/SegmentPnt.h"

using namespace tw::measure;

namespace {
SurveyManager* Manager() { return SurveyManager::Instance(); }
}  // namespace

CTopoToolbar1::CTopoToolbar1() : m_strFigureLabel(host::Text(24394)) {}

void CTopoToolbar1::InitControls() {
  if (SurveyManager* m = Manager()) m_strPointId = m->GetNextPointIdStr();
  // Until this is set, OnPointIdKillFocus ignores the field, so no early text reaches the survey
  // manager.
  m_bInitialised = 1;
  UpdateLineButtons();
}

void CTopoToolbar1::SetPointId(const CString& text, int noRefresh) {
  m_strPointId = text;
  // With a job open and a survey manager present, Refresh replaces the text just set by the
  // manager's next ID. A caller that wants its own text to stay passes a nonzero noRefresh.
  if (!noRefresh) Refresh();
}

void CTopoToolbar1::Refresh() {
  if (!points::IsOpen()) return;
  if (SurveyManager* m = Manager()) m_strPointId = m->GetNextPointIdStr();
  UpdateLineButtons();
}

void CTopoToolbar1::OnPointIdKillFocus(const CString& text) {
  if (!m_bInitialised) return;
  m_strPointId = text;
  // The manager gets the text first; Refresh then reads back the ID it settled on.
  if (SurveyManager* m = Manager()) m->SetNextPointIdStr(text, 1);
  Refresh();
}

void CTopoToolbar1::SetDescription(const wchar_t* text) {
  m_strCode = text ? text : L"";
  Refresh();
}

void CTopoToolbar1::TakeCode(const wchar_t* text) {
  CString before, after;
  GetDescription(before);
  SetDescription(text);
  GetDescription(after);
  // Taking the same code again leaves a running figure and its line command alone. Both sides come
  // from GetDescription, so the shown text for no code and its plain form compare as equal.
  if (after == before) return;
  FiguresSeam& figures = *GetSeams().figures;
  // The test above respects case but this one does not: changing "ep" to "EP" gets this far, yet
  // the figure goes on.
  if (const int figure = figures.CurrentFigure(); figure && figures.FigureCode(figure).CompareNoCase(after) != 0)
    host::SetLineworkMode(0);  // ends the figure
  UpdateLineMode();
}

CString CTopoToolbar1::GetShownCode() const {
  // A single space counts as no code, just like an empty string.
  return (m_strCode.IsEmpty() || m_strCode == L" ") ? host::Text(22088) : m_strCode;
}

void CTopoToolbar1::GetDescription(CString& out) const {
  out = m_strCode == host::Text(22088) ? host::Text(22087) : m_strCode;
}

FEATURE_CONTROL* CTopoToolbar1::FindFeature() const {
  if (m_strCode.IsEmpty()) return nullptr;
  CString code;
  // The lookup uses the translated text, so the shown text for no code is searched as text 22087.
  GetDescription(code);
  return fcf_findFeat(code.GetString());
}

int CTopoToolbar1::IsLineFeature() const {
  const FEATURE_CONTROL* f = FindFeature();
  return f && (f->connect == L'y' || f->connect == L'Y') ? 1 : 0;
}

void CTopoToolbar1::UpdateLineMode() {
  const bool figure = GetSeams().figures->CurrentFigure() != 0;
  // Without a figure the feature decides: a connecting code gives curve or line, any other code
  // gives 0. With a figure, a command already on is kept and only 0 is raised to kLine.
  // FindFeature cannot be null here, because IsLineFeature has just found the record.
  if (!figure && IsLineFeature()) host::SetLineworkMode(FindFeature()->smoothCurve ? kCurve : kLine);
  else if (!figure) host::SetLineworkMode(0);
  else if (host::LineworkMode() == 0) host::SetLineworkMode(kLine);
  UpdateLineButtons();
}

void CTopoToolbar1::UpdateLineButtons() {
  FiguresSeam& figures = *GetSeams().figures;
  const int command = host::LineworkMode();
  const int figure = figures.CurrentFigure();
  // A current figure needs a line command, so 0 is raised to kLine and the nested call does the
  // rest.
  if (command == 0 && figure) {
    host::SetLineworkMode(kLine);  // comes back here
    return;
  }
  if (command == kLine || command == kCurve || command == kArc) {
    // A command may be on before its figure exists; text 24405 is shown until then.
    m_strFigureLabel = figure ? figures.FigureLabel(figure) : host::Text(24405);
  } else {
    m_pEndNode = nullptr;
    figures.HighlightFigure(nullptr);
    m_strFigureLabel = host::Text(24394);
    // With command 0 there is no figure left at this point, as that case returned above. This acts
    // only when some command other than line, curve or arc is set while a figure is current.
    if (figure) figures.SetCurrentFigure(0);
  }
}

void CTopoToolbar1::OnLineButton(int command) {
  if (command == kArc && !IsArcEnabled()) return;
  // Tapping the active button switches it off: kLine on kLine gives 0, while kCurve on kLine gives
  // kCurve.
  host::SetLineworkMode(host::LineworkMode() == command ? 0 : command);
  UpdateLineButtons();
}

bool CTopoToolbar1::IsChecked(int command) const { return host::LineworkMode() == command; }

bool CTopoToolbar1::IsArcEnabled() const {
  // No end node counts as type 0, which leaves the arc enabled; types 1 to 3 block it.
  const int type = m_pEndNode ? m_pEndNode->type : 0;
  return type < 1 || type > 3;
}

void CTopoToolbar1::SetCurrentFigure(segment_pnt* endNode) {
  m_pEndNode = endNode;
  GetSeams().figures->HighlightFigure(endNode);
}

void CTopoToolbar1::SyncWithCurrentFigure() {
  FiguresSeam& figures = *GetSeams().figures;
  const int figure = figures.CurrentFigure();
  const CString code = figure ? figures.FigureCode(figure) : CString();
  // The code must be in place before UpdateLineMode, which looks up its feature. Without a figure
  // the code is emptied and the end node cleared.
  m_strCode = code;
  m_pEndNode = figure ? figures.LastNode(figure) : nullptr;
  figures.HighlightFigure(m_pEndNode);
  UpdateLineMode();
}

void CTopoToolbar1::SelectFigure(int number) {
  FiguresSeam& figures = *GetSeams().figures;
  m_strFigureLabel = figures.FigureLabel(number);
  figures.SetCurrentFigure(number);
  SyncWithCurrentFigure();
}

segment_pnt* CTopoToolbar1::SelectFigureFromPick(segment_pnt* node) {
  // A node without an owning figure changes nothing, and the current end node is returned.
  if (!node || !node->owner) return m_pEndNode;
  const int number = node->owner->figNum;
  SelectFigure(number);
  FiguresSeam& figures = *GetSeams().figures;
  // Code and label are read again because SelectFigure runs the line mode update, which can
  // rewrite the label.
  m_strCode = figures.FigureCode(number);
  m_strFigureLabel = figures.FigureLabel(number);
  return m_pEndNode;
}

void CTopoToolbar1::OnCodeList() {
  CString code;
  GetDescription(code);
  if (host::SelectCode(code) == 1) {
    TakeCode(code.GetString());
    // TakeCode returns early when the code is unchanged, so this call lets choosing the same code
    // again still bring the line command up to date.
    UpdateLineMode();
  }
  mainframe::RestoreFullScreen();
}

void CTopoToolbar1::OnPickFigure() {
  // A pick of 0 means no figure was chosen and keeps the current one; the full screen is restored
  // either way.
  if (const int number = GetSeams().figures->PickFigure()) SelectFigure(number);
  mainframe::RestoreFullScreen();
}
