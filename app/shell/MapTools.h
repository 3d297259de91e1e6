#pragma once
// The tool bars of the map tools as the main frame holds them. The bars themselves live with the
// map (the shell sits below it and never includes it): the program installs one MapTools object
// (SetMapTools) that makes the bars for the frame's rows and starts them; the frame creates each
// bar it is handed with the row's template and style, keeps it, shows it in the row's UI modes and
// switches modes around it. Until one is installed there are no such bars and their switches do
// nothing.
//
// User-interface thread only.

#include <memory>

#include "platform/framework/values/CString.h"
#include "tools/base/XGToolbar.h"

class CEditEx;
class CMainFrame;
class CInverseToolbar;
class CSelectPointToolbar;
class CgPoint;
struct segment_pnt;
struct figure_rec;
class CgPointLQ;

namespace tw::shell {

// The rows of the frame's bar table that the map tools fill, in creation order.
enum MapBarRow : int {
  kViewControlRow = 3,
  kLinePartitionRow = 9,
  kLineCmdRow = 12,
  kSelectPointRow = 14,
  kSelectLineRow = 15,
  kOffsetRow = 17,
  k3DCtrlRow = 18,
  kInvertRow = 19,
  kInverseRow = 20,
  kPointToolRow = 25,
};

// A row of the table: its template (also the bar's id), whether it docks at the top, and the UI
// mode it is the bar of (-1: the view-control bar's own rule).
struct MapBarInfo {
  int row;
  unsigned templateId;
  bool top;
  int mode;
};
// The rows in the order the frame shows and hides them.
const MapBarInfo* MapBarRows(int* count);
const MapBarInfo* FindMapBarRow(int row);

class MapTools {
 public:
  virtual ~MapTools() = default;
  // A new bar for a row, not yet created (the frame creates it); null when there is none.
  virtual std::unique_ptr<CXGToolbar> MakeBar(int row) {
    (void)row;
    return nullptr;
  }
  // After all bars exist (the frame may not be the application's main window yet): the
  // view-control bar sets its buttons up.
  virtual void BarsCreated(CMainFrame* frame) { (void)frame; }
  // The view-control bar's model display (1 normal colours, 0 grey) and its camera mode
  // (0 none, 1 zoom, 2 zoom window, 6 pan, 12 orbit), which the frame sets to 0 when a pick
  // listener is set.
  virtual void SetModelDisplayMode(int mode) { (void)mode; }
  virtual void SetNavigationMode(int mode) { (void)mode; }

  // The starts of the bars (the frame has switched its mode and made the bar the worker bar).
  virtual void StartPointTool(CgPoint* point) { (void)point; }
  virtual CSelectPointToolbar* StartSelectPoint(const wchar_t* prompt, const wchar_t* startName,
                                                void (*callback)(int, CgPointLQ*), int storeFirst) {
    (void)prompt, (void)startName, (void)callback, (void)storeFirst;
    return nullptr;
  }
  // The select-point bar's pick: its point (null when none) and the name for a point field.
  virtual CgPoint* SelectedPoint() { return nullptr; }
  virtual CString SelectedPointName() { return CString(); }
  virtual CInverseToolbar* StartInverse(CgPoint* start) {
    (void)start;
    return nullptr;
  }
  // The inverse bar's last straight leg: kind 2 the azimuth, 4 the horizontal distance; false
  // when there is none.
  virtual bool InverseResult(int kind, CString* text, double* value) {
    (void)kind, (void)text, (void)value;
    return false;
  }
  virtual void StartInvert() {}
  virtual void Start3D() {}
  // The divide-line bar on the segment that starts at the node; off clears its preview.
  virtual void StartPartition(segment_pnt* node) { (void)node; }
  virtual void EndPartition() {}
  // The select-line bar: started; its result (the figure record, or null) when it ends.
  virtual void StartSelectLine() {}
  virtual void* SelectedLine() { return nullptr; }
  // The offset bar on a figure and a point (either may be null); off clears its preview.
  virtual void StartOffset(figure_rec* figure, CgPoint* point) { (void)figure, (void)point; }
  // The figure-line command bar on the segment that starts at the node.
  virtual void StartLineCmd(segment_pnt* node) { (void)node; }
  virtual void EndLineCmd() {}
  virtual void EndOffset() {}

  // The horizontal map grid's values the job settings file keeps, by index: 0-2 the origin's
  // easting, northing and elevation, 3-4 the lengths along x and y, 5-6 the intervals along x
  // and y. False when there is no grid to ask.
  virtual bool GridValue(int index, double* value) {
    (void)index, (void)value;
    return false;
  }
  virtual void SetGridValue(int index, double value) { (void)index, (void)value; }
};

// The installed map tools (never null); null puts the default back.
MapTools& GetMapTools();
void SetMapTools(MapTools* tools);

}  // namespace tw::shell
