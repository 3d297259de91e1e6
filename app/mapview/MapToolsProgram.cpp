/*
 * Connects the map tools with the program: it finds the view, the model, the main frame and the
 * tool bars, and starts or ends the tools on request. ProgramMapTools creates the bars by row, and
 * later calls find them again through the frame by the same row and their type. Most requests do
 * nothing or answer null, false or empty when the frame, bar or view is absent. The view, the
 * model and the dialogs can be replaced through setters, which keep bare pointers, so the objects
 * set must outlive their use here.
 */
#include "app/mapview/MapToolsProgram.h"

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/DlgEditPnts.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/SvPnts.h"
#include "app/mapview/3DCtrlBar.h"
#include "app/mapview/InverseToolbar.h"
#include "app/mapview/LineCmdBar.h"
#include "app/mapview/LinePartitionToolbar.h"
#include "app/mapview/InvertTool.h"
#include "app/mapview/NDCView.h"
#include "app/mapview/OffsetToolbar.h"
#include "app/mapview/PointTool.h"
#include "app/mapview/SelectLineToolbar.h"
#include "app/mapview/SelectPointToolbar.h"
#include "app/mapview/ViewControlDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/MapService.h"
#include "app/shell/Prompt.h"
#include "app/shell/XGDialog.h"
#include "tools/calc/Crds.h"

namespace tw::mapview {

namespace {
ToolDialogs g_defaultDialogs;
ToolDialogs* g_dialogs = nullptr;
NDCModel* g_model = nullptr;
NDCView* g_view = nullptr;

// Gives null without an application or frame, and also when the row holds a bar of another class,
// so callers need just one null test.
template <class Bar>
Bar* FrameBar(int row) {
  CMainFrame* frame = ToolsFrame();
  return frame ? dynamic_cast<Bar*>(frame->GetMapBar(row)) : nullptr;
}
}  // namespace

void SetToolsMap(NDCModel* model, NDCView* view) {
  g_model = model;
  g_view = view;
}

// A view given to SetToolsMap wins; passing null there brings back the one from the map service.
NDCView* ToolsView() { return g_view ? g_view : tw::shell::GetMapService().GetNDCView(); }

// The model is replaceable apart from the view: if only a view was set, its own model is used.
NDCModel* ToolsModel() {
  if (g_model) return g_model;
  NDCView* view = ToolsView();
  return view ? view->GetNDCModel() : nullptr;
}

void ToolsUpdateMap(int flags) {
  if (NDCView* view = ToolsView()) view->UpdateMap(flags);
}

void ToolsSetMapMessage(const wchar_t* text, int mode) {
  if (NDCView* view = ToolsView()) view->SetMapMessage(text, mode);
}

CMainFrame* ToolsFrame() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetMainFrame() : nullptr;
}

// Ends the tool's hold on the map in two independent steps: the message goes even if there is no
// frame, and the pick request is cleared even if there is no view.
void EndMapTool() {
  ToolsSetMapMessage(L"", 0);
  if (CMainFrame* frame = ToolsFrame()) frame->ClearPickRequest();
}

// Turns an arrow key into one camera step for the given mode. Other keys and unlisted modes leave
// the camera alone.
void StepCamera(NDCView* view, int key, int mode) {
  if (!view) return;
  // One key sets at most one of dx and dy, so a step is never diagonal. Left is +1 and right -1,
  // while up is -1 and down +1.
  const int dx = key == VK_LEFT ? 1 : key == VK_RIGHT ? -1 : 0;
  const int dy = key == VK_UP ? -1 : key == VK_DOWN ? 1 : 0;
  if (dx == 0 && dy == 0) return;
  switch (mode) {
    case 6: view->PanSteps(dx, dy); break;
    // In this mode left and right still pan, but up and down zoom: the up key has dy = -1 and so
    // calls ZoomStep(1), the down key ZoomStep(-1).
    case 1:
      if (dx != 0) view->PanSteps(dx, 0);
      else view->ZoomStep(dy < 0 ? 1 : -1);
      break;
    case 12: view->OrbitSteps(dx, dy); break;
    default: break;
  }
}

// Returns 0 for null or an unrelated type, 1 for a point of the job's own collection, 2 for a DXF
// object and 3 for a point held elsewhere. Without a job collection every CgPoint is a 3.
int PointKind(Object* item) {
  if (!item) return 0;
  if (item->getType() == eDXFObject) return 2;
  if (item->getType() != eCgPoint) return 0;
  CgPointsLQ* job = tw::jobdata::theJobPoints();
  return job && item->getParent() == job ? 1 : 3;
}

// An empty name gives null silently, whatever warn says. A name that is not found, or cannot be
// looked up because there is no point access, shows the message only if warn is set.
CgPointLQ* FindJobPoint(const CString& name, int warn) {
  CSvPnts* access = tw::jobdata::CurrentPointAccess();
  CgPointLQ* found = name.IsEmpty() || !access ? nullptr : access->NameLookup(name);
  if (!found && warn && !name.IsEmpty()) GetToolDialogs().ShowMessage(ShellText(25072), ShellText(25073));
  return found;
}

// The survey's proposal comes first. Only when that is empty is a name made here, starting from 1.
CString NextPointName() {
  CString next = tw::jobdata::GetSeams().survey->GetNextPointId();
  if (!next.IsEmpty()) return next;
  // MakeUniqueName changes this buffer in place, which has room for 32 characters and the
  // terminator. Without point access the name stays 1.
  wchar_t name[33] = L"1";
  if (CSvPnts* access = tw::jobdata::CurrentPointAccess()) access->MakeUniqueName(name);
  return CString(name);
}

int ToolDialogs::StorePoint(PNT* record, unsigned flags) {
  CDlgEditPnts dlg(ToolsFrame());
  // Only a result of 1 counts as stored; every other answer of the dialog is reported as 0.
  return dlg.StorePoint(record, flags, nullptr, nullptr, CString()) == 1 ? 1 : 0;
}

CgPoint* ToolDialogs::BrowseSelect() {
  CMainFrame* frame = ToolsFrame();
  return frame ? frame->DBFBrowseSelect() : nullptr;
}

int ToolDialogs::AskYesNo(const CString& title, const CString& text) {
  CPrompt prompt(title, ToolsFrame());
  return prompt.AskYesNo(text, 1, CString()) == 1 ? 1 : 0;
}

void ToolDialogs::ShowMessage(const CString& title, const CString& text) { ShellShowMessage(title, text); }

void ToolDialogs::PlaySound(int kind) {
  if (CLindquayApp* app = GetLindquayApp()) app->playSound(kind);
}

// Callers should ask for the dialogs each time instead of keeping the reference, since
// SetToolDialogs can switch them; null there brings the default ones back.
ToolDialogs& GetToolDialogs() { return g_dialogs ? *g_dialogs : g_defaultDialogs; }
void SetToolDialogs(ToolDialogs* dialogs) { g_dialogs = dialogs; }

void WriteStorePoint(const PNT& record) { tw::jobdata::GetSeams().raw->WriteStorePoint(record); }

CViewControlDlg* ViewControlBar() { return FrameBar<CViewControlDlg>(tw::shell::kViewControlRow); }
CInverseToolbar* InverseBar() { return FrameBar<CInverseToolbar>(tw::shell::kInverseRow); }
CSelectLineToolbar* SelectLineBar() { return FrameBar<CSelectLineToolbar>(tw::shell::kSelectLineRow); }
CLinePartitionToolbar* PartitionBar() { return FrameBar<CLinePartitionToolbar>(tw::shell::kLinePartitionRow); }
C3DCtrlBar* Ctrl3DBar() { return FrameBar<C3DCtrlBar>(tw::shell::k3DCtrlRow); }
COffsetToolbar* OffsetBar() { return FrameBar<COffsetToolbar>(tw::shell::kOffsetRow); }
CInvertTool* InvertBar() { return FrameBar<CInvertTool>(tw::shell::kInvertRow); }
CLineCmdBar* LineCmdBar() { return FrameBar<CLineCmdBar>(tw::shell::kLineCmdRow); }
CPointTool* PointToolBar() { return FrameBar<CPointTool>(tw::shell::kPointToolRow); }
CSelectPointToolbar* SelectPointBar() { return FrameBar<CSelectPointToolbar>(tw::shell::kSelectPointRow); }

// The class made for a row must be the one its accessor above asks for. If the two differ, the
// cast in FrameBar fails and the tool can no longer be reached. The caller owns the new bar, and
// an unknown row gives null.
std::unique_ptr<CXGToolbar> ProgramMapTools::MakeBar(int row) {
  switch (row) {
    case tw::shell::kViewControlRow: return std::make_unique<CViewControlDlg>();
    case tw::shell::kSelectPointRow: return std::make_unique<CSelectPointToolbar>();
    case tw::shell::kPointToolRow: return std::make_unique<CPointTool>();
    case tw::shell::kInverseRow: return std::make_unique<CInverseToolbar>();
    case tw::shell::kInvertRow: return std::make_unique<CInvertTool>();
    case tw::shell::kSelectLineRow: return std::make_unique<CSelectLineToolbar>();
    case tw::shell::k3DCtrlRow: return std::make_unique<C3DCtrlBar>();
    case tw::shell::kLinePartitionRow: return std::make_unique<CLinePartitionToolbar>();
    case tw::shell::kOffsetRow: return std::make_unique<COffsetToolbar>();
    case tw::shell::kLineCmdRow: return std::make_unique<CLineCmdBar>();
    default: return nullptr;
  }
}

void ProgramMapTools::BarsCreated(CMainFrame* frame) {
  // Takes the bar from the frame passed in rather than through ViewControlBar, so it does not
  // depend on the application already returning this frame.
  if (auto* bar = frame ? dynamic_cast<CViewControlDlg*>(frame->GetMapBar(tw::shell::kViewControlRow)) : nullptr)
    bar->InitButtons();
}

void ProgramMapTools::SetModelDisplayMode(int mode) {
  if (CViewControlDlg* bar = ViewControlBar()) bar->SetModelDisplayMode(mode);
}

void ProgramMapTools::SetNavigationMode(int mode) {
  if (CViewControlDlg* bar = ViewControlBar()) bar->SetCameraMode(mode);
}

void ProgramMapTools::StartPointTool(CgPoint* point) {
  if (CPointTool* bar = PointToolBar()) bar->Activate(point);
}

// The returned bar has already been activated. Null means that nothing was started and that the
// callback was handed to no one.
CSelectPointToolbar* ProgramMapTools::StartSelectPoint(const wchar_t* prompt, const wchar_t* startName,
                                                       void (*callback)(int, CgPointLQ*), int storeFirst) {
  CSelectPointToolbar* bar = SelectPointBar();
  if (bar) bar->Activate(prompt, startName, callback, storeFirst);
  return bar;
}

CgPoint* ProgramMapTools::SelectedPoint() {
  CSelectPointToolbar* bar = SelectPointBar();
  return bar ? bar->GetPickedPoint() : nullptr;
}

CString ProgramMapTools::SelectedPointName() {
  CSelectPointToolbar* bar = SelectPointBar();
  return bar ? bar->GetPointName() : CString();
}

CInverseToolbar* ProgramMapTools::StartInverse(CgPoint* start) {
  CInverseToolbar* bar = InverseBar();
  if (bar) bar->Activate(start);
  return bar;
}

// Without the bar the result is false and neither text nor value is touched.
bool ProgramMapTools::InverseResult(int kind, CString* text, double* value) {
  CInverseToolbar* bar = InverseBar();
  return bar && bar->LastResult(kind, text, value);
}

void ProgramMapTools::StartInvert() {
  if (CInvertTool* bar = InvertBar()) bar->Activate();
}

void ProgramMapTools::StartSelectLine() {
  if (CSelectLineToolbar* bar = SelectLineBar()) bar->Activate();
}

void* ProgramMapTools::SelectedLine() {
  CSelectLineToolbar* bar = SelectLineBar();
  return bar ? bar->GetResult() : nullptr;
}

void ProgramMapTools::Start3D() {
  if (C3DCtrlBar* bar = Ctrl3DBar()) bar->Activate();
}

namespace {
// Maps an index to a field inside the bar's live settings: 0 to 2 are the origin in the order E,
// N, Z, 3 and 4 the lengths, 5 and 6 the intervals. GridValue and SetGridValue share it, so
// reading and writing cannot drift apart. Other indices give null.
double* GridField(C3DSettingsDlg& grid, int index) {
  switch (index) {
    case 0: return &grid.m_origin.E;
    case 1: return &grid.m_origin.N;
    case 2: return &grid.m_origin.Z;
    case 3: return &grid.m_lengthX;
    case 4: return &grid.m_lengthY;
    case 5: return &grid.m_intervalX;
    case 6: return &grid.m_intervalY;
    default: return nullptr;
  }
}
}  // namespace

bool ProgramMapTools::GridValue(int index, double* value) {
  C3DCtrlBar* bar = Ctrl3DBar();
  double* field = bar ? GridField(bar->Settings(), index) : nullptr;
  if (!field || !value) return false;
  *value = *field;
  return true;
}

void ProgramMapTools::SetGridValue(int index, double value) {
  C3DCtrlBar* bar = Ctrl3DBar();
  // Writes directly into the settings, with no range check and no redraw here. A missing bar or an
  // unknown index drops the value without notice.
  if (double* field = bar ? GridField(bar->Settings(), index) : nullptr) *field = value;
}

void ProgramMapTools::StartPartition(segment_pnt* node) {
  if (CLinePartitionToolbar* bar = PartitionBar()) bar->Activate(node);
}

void ProgramMapTools::EndPartition() {
  if (CLinePartitionToolbar* bar = PartitionBar()) bar->UpdatePreview(1);
}

void ProgramMapTools::StartOffset(figure_rec* figure, CgPoint* point) {
  // A point that is not a CgPointLQ reaches the bar as null, just as if none had been given.
  if (COffsetToolbar* bar = OffsetBar()) bar->Activate(figure, dynamic_cast<CgPointLQ*>(point));
}

void ProgramMapTools::StartLineCmd(segment_pnt* node) {
  if (CLineCmdBar* bar = LineCmdBar()) bar->Activate(node);
}

// Works without the bar, as it only clears the map message; unlike EndMapTool it leaves the
// frame's pick request standing.
void ProgramMapTools::EndLineCmd() { ToolsSetMapMessage(L"", 0); }

void ProgramMapTools::EndOffset() {
  if (COffsetToolbar* bar = OffsetBar()) bar->UpdatePreview(1);
}

}  // namespace tw::mapview
