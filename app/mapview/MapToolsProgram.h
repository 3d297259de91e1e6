#pragma once
// The map tool bars as the program hands them to the main frame: the bars for the frame's rows,
// their starts, and the map they draw in (the program's map model and view, or a test's).

#include "app/shell/MapTools.h"

struct PNT;
class CMainFrame;
class Object;
class C3DCtrlBar;
class CLineCmdBar;
class CLinePartitionToolbar;
class COffsetToolbar;
class CInverseToolbar;
class CInvertTool;
class CPointTool;
class CSelectLineToolbar;
class CSelectPointToolbar;
class CViewControlDlg;
class NDCModel;
class NDCView;

namespace tw::mapview {

// The map the tool bars draw their sketches in and show their messages over. The model is set by
// the program; the view is the map service's unless one is set.
void SetToolsMap(NDCModel* model, NDCView* view);
NDCModel* ToolsModel();
NDCView* ToolsView();
void ToolsUpdateMap(int flags);
void ToolsSetMapMessage(const wchar_t* text, int mode);
// The program's main frame, null without one.
CMainFrame* ToolsFrame();
// An arrow key (VK_LEFT..VK_DOWN) steps the camera by the camera mode: pan (6), zoom (1: up
// and down zoom, left and right pan) or orbit (12); other modes do nothing.
void StepCamera(NDCView* view, int key, int mode);
// Ends a pending map pick: an empty map message and the frame's pick request dropped.
void EndMapTool();

// The kind of a picked point: 1 a job point, 2 a DXF background marker, 3 a point of another
// point collection, 0 none.
int PointKind(Object* item);
// The open job's point of that name (names compared exactly); null for an empty or unknown name.
// With warn an unknown, non-empty name shows the point-not-found message.
CgPointLQ* FindJobPoint(const CString& name, int warn = 0);
// The next point name for a new point: the survey's next point ID, else the first free whole
// number among the job's points.
CString NextPointName();

// The modal dialogs and sounds the bars use. The defaults run the program's dialogs; tests
// answer them.
class ToolDialogs {
 public:
  virtual ~ToolDialogs() = default;
  // The store/edit point dialog on the record (flags as CDlgEditPnts::StorePoint): 1 when
  // stored, the record then holding the stored point.
  virtual int StorePoint(PNT* record, unsigned flags);
  // The coordinate list's pick of one job point; null when cancelled.
  virtual CgPoint* BrowseSelect();
  // 1 for yes.
  virtual int AskYesNo(const CString& title, const CString& text);
  virtual void ShowMessage(const CString& title, const CString& text);
  virtual void PlaySound(int kind);
};
ToolDialogs& GetToolDialogs();
void SetToolDialogs(ToolDialogs* dialogs);
// The store-point record ("SP") of a stored point in the raw file.
void WriteStorePoint(const PNT& record);

// The frame's bars, by their classes (null before the frame made them).
CViewControlDlg* ViewControlBar();
CSelectPointToolbar* SelectPointBar();
CSelectLineToolbar* SelectLineBar();
CPointTool* PointToolBar();
CInverseToolbar* InverseBar();
C3DCtrlBar* Ctrl3DBar();
CLinePartitionToolbar* PartitionBar();
CInvertTool* InvertBar();
COffsetToolbar* OffsetBar();
CLineCmdBar* LineCmdBar();

class ProgramMapTools : public tw::shell::MapTools {
 public:
  std::unique_ptr<CXGToolbar> MakeBar(int row) override;
  void BarsCreated(CMainFrame* frame) override;
  void SetModelDisplayMode(int mode) override;
  void SetNavigationMode(int mode) override;
  void StartPointTool(CgPoint* point) override;
  CSelectPointToolbar* StartSelectPoint(const wchar_t* prompt, const wchar_t* startName,
                                        void (*callback)(int, CgPointLQ*), int storeFirst) override;
  CgPoint* SelectedPoint() override;
  CString SelectedPointName() override;
  CInverseToolbar* StartInverse(CgPoint* start) override;
  bool InverseResult(int kind, CString* text, double* value) override;
  void StartInvert() override;
  void StartSelectLine() override;
  void Start3D() override;
  void StartPartition(segment_pnt* node) override;
  void EndPartition() override;
  void* SelectedLine() override;
  void StartOffset(figure_rec* figure, CgPoint* point) override;
  void EndOffset() override;
  void StartLineCmd(segment_pnt* node) override;
  void EndLineCmd() override;
  bool GridValue(int index, double* value) override;
  void SetGridValue(int index, double value) override;
};

}  // namespace tw::mapview
