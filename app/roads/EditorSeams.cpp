/*
 * Connects the road editors to the running program through one replaceable object. Each call looks
 * up the application, main frame, job points or map model afresh, so nothing is cached across a
 * change of job or window. Where one of these is absent, picks and drawing do nothing and queries
 * return a neutral value.
 */
#include "app/roads/EditorSeams.h"

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/ModelSeams.h"
#include "app/jobdata/SvPnts.h"
#include "app/mapview/ModelDraw.h"
#include "app/mapview/NDCModel.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/Prompt.h"
#include "app/shell/SurveyUtility.h"
#include "app/shell/XGDialog.h"
#include "platform/graphics/db/HC.h"

namespace tw::roads {

int EditorUi::AskYesNo(const CString& title, const CString& text, CWnd* parent) {
  CPrompt prompt(title, parent);
  return prompt.AskYesNo(text);
}

int EditorUi::AskOkCancel(const CString& title, const CString& text, CWnd* parent) {
  CPrompt prompt(title, parent);
  // Every answer other than IDOK is folded into IDCANCEL, so callers have just two cases.
  return prompt.AskConfirm(text) == IDOK ? IDOK : IDCANCEL;
}

void EditorUi::ShowMessage(const CString& title, const CString& text, CWnd* parent) {
  CPrompt prompt(title, parent);
  prompt.ShowNotice(text);
}

int EditorUi::AskText(const CString& title, const CString& text, CString& inOut, CWnd* parent) {
  CPrompt prompt(title, parent);
  if (prompt.AskText(text, inOut, 64) != IDOK) return 0;
  inOut = prompt.GetInputText();
  return 1;
}

namespace {
CMainFrame* Frame() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetMainFrame() : nullptr;
}
NDCModel* MapModel() {
  // The cast gives null both when no draw seam is set and when it is of another kind; callers then
  // skip the drawing.
  auto* seam = dynamic_cast<tw::mapview::MapModelDrawSeam*>(tw::jobdata::GetModelSeams().draw);
  return seam ? seam->Model() : nullptr;
}
}  // namespace

void EditorUi::PickPoint(int on, const CString& prompt, void (*callback)(int, CgPointLQ*)) {
  // Switching off passes neither prompt nor callback, so no answer is asked for after that.
  if (CMainFrame* frame = Frame())
    frame->ActivateSelectPointTool(on, on ? prompt.GetString() : nullptr, nullptr, on ? callback : nullptr, 1, nullptr);
}

void EditorUi::PickLine(CWnd* requester) {
  if (CMainFrame* frame = Frame()) frame->ActivateSelectLineTool(1, requester);
}

void EditorUi::ShowMapView(CXGDialog* caller) {
  if (CMainFrame* frame = Frame()) frame->ShowMapViewBar(1, caller);
}

CgPointLQ* EditorUi::FindJobPoint(const CString& name) {
  CSvPnts* points = tw::jobdata::CurrentPointAccess();
  return points && !name.IsEmpty() ? points->NameLookup(name.GetString()) : nullptr;
}

double EditorUi::HorizontalDistance(const CgPoint* a, const CgPoint* b) {
  // The null value, unlike 0, cannot be mistaken for two points at the same place.
  return a && b ? a->Distance(b, 0) : kNullValue;
}

void EditorUi::DrawConstructionLine(const PNT& a, const PNT& b, int lineType, int group) {
  if (NDCModel* model = MapModel()) model->DrawConstructionLine(&a, &b, 1, lineType, group);
}

void EditorUi::ClearConstructionLines(int group) {
  if (NDCModel* model = MapModel()) model->ClearConstructionLines(group);
}

void EditorUi::SetLineWeight(double weight) {
  // The HC call acts on the segment that is open at that moment, so the caller must have opened
  // one.
  if (MapModel()) HC_Set_Line_Weight(weight);
}

CSurveyUtility& EditorUi::Unit() {
  if (CLindquayApp* app = GetLindquayApp()) return app->GetSurveyUtility();
  // Static because a reference is returned; all calls made without an application share this one
  // object.
  static CSurveyUtility fallback;
  return fallback;
}

int EditorUi::IsLandscape() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->IsLandscape() : 0;
}

namespace {
EditorUi g_default;
// Never null, since SetEditorUi turns null into the default; GetEditorUi relies on that. The
// pointer does not own its object, so an installed one must live until it is replaced.
EditorUi* g_ui = &g_default;
}  // namespace

EditorUi& GetEditorUi() { return *g_ui; }
void SetEditorUi(EditorUi* ui) { g_ui = ui ? ui : &g_default; }

}  // namespace tw::roads
