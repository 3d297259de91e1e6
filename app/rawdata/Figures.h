#pragma once
// The job's figures (line work): a list of figures, each a chain of nodes that name job
// points, stored node by node in the job's figures table (job name + "_figures.dbf").
//
// A segment is named by the node where it starts and typed by the node after it: 0 straight,
// 1 arc about that node the short way, 2 the long way, 3 arc through that node, 6 spline. An
// arc's centre or through node is always followed by the arc's end node once the arc is
// complete; until then the segment is drawn straight.
//
// Only figures of type 0 in the job list are stored. Every change writes the rows that changed
// and flushes; a row the table refuses is reported through the seam, never dropped silently.
//
// Threads: everything runs on the user-interface thread. AddPoint called from another thread
// (the GNSS worker) is queued and runs on the user-interface thread (see AddPoint).

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/framework/values/CString.h"
#include "tools/base/FigureDB.h"
#include "tools/base/SegmentPnt.h"
#include "tools/calc/Crds.h"

struct FEATURE_CONTROL;
class CSvPnts;
class FStream;
class CWnd;

namespace tw::rawdata {

// Line commands of AddPoint.
constexpr int kLineNone = 0;
constexpr int kLineStraight = 2332;
constexpr int kLineSpline = 2333;
constexpr int kLineArcPoint = 2334;
constexpr int kLineArcCentre = 2336;

// Node types.
constexpr short kNodeStraight = 0;
constexpr short kNodeCentreShort = 1;
constexpr short kNodeCentreLong = 2;
constexpr short kNodeThrough = 3;
constexpr short kNodeSpline = 6;

constexpr double kUndefinedDirection = -99999999.0;

// What the figures ask of the map, the tool bars and the surveyor. The program installs the
// real one; the default draws nothing, answers no and shows nothing.
class FigureSeam {
 public:
  virtual ~FigureSeam() = default;
  // The figure's own map segment, made when missing (0: none). Emptied before a full redraw.
  virtual long FigureSegment(figure_rec* fig) {
    (void)fig;
    return 0;
  }
  virtual void EmptySegment(long seg) { (void)seg; }
  virtual void DeleteSegment(long seg) { (void)seg; }
  // One drawn item; the answer is its key (0 for none). DeleteItem removes one.
  virtual long InsertLine(long seg, const PNT& a, const PNT& b) {
    (void)seg, (void)a, (void)b;
    return 0;
  }
  virtual long InsertArc(long seg, const PNT& start, const PNT& centre, const PNT& end, int longArc) {
    (void)seg, (void)start, (void)centre, (void)end, (void)longArc;
    return 0;
  }
  virtual long InsertArcPnt(long seg, const PNT& start, const PNT& through, const PNT& end) {
    (void)seg, (void)start, (void)through, (void)end;
    return 0;
  }
  // A spline span from start to end; before and after shape it (either may be null).
  virtual long InsertSpline(long seg, const PNT* before, const PNT& start, const PNT& end, const PNT* after) {
    (void)seg, (void)before, (void)start, (void)end, (void)after;
    return 0;
  }
  // The direction arrow at the end of a segment: "arrow_line", "arrow_cw" or "arrow_ccw".
  virtual void InsertArrow(long seg, const char* callback, const PNT& at, double azimuth) {
    (void)seg, (void)callback, (void)at, (void)azimuth;
  }
  virtual void DeleteItem(long key) { (void)key; }
  // The work area's "activefig" segment, emptied and styled in the highlight colour with solid
  // lines of weight 2; 0 when there is no map.
  virtual long ActiveFigureSegment() { return 0; }
  virtual void InsertNodeMarker(long seg, const PNT& at, int nodeType, int isEnd) {
    (void)seg, (void)at, (void)nodeType, (void)isEnd;
  }
  virtual void InsertLabel(long seg, const PNT& at, const CString& text) { (void)seg, (void)at, (void)text; }
  virtual void UpdateMap() {}
  // The same refresh on the next turn of the message loop. A point added to a figure asks for
  // this: points stored one after another (a robotic side-shot run) are drawn once each turn,
  // and the store returns without waiting for the drawing.
  virtual void RequestMapUpdate() { UpdateMap(); }
  // The measure tool bar's current figure (its last node, null for none) and the main frame's
  // current node.
  virtual void CurrentFigureChanged(segment_pnt* lastNode) { (void)lastNode; }
  virtual void CurrentNodeChanged(segment_pnt* node) { (void)node; }
  virtual void ShowMessage(const CString& title, const CString& text) { (void)title, (void)text; }
  // 1 for yes.
  virtual int AskYesNo(const CString& title, const CString& text) {
    (void)title, (void)text;
    return 0;
  }
  // The line command ends (the deleted figure was the current one).
  virtual void EndLineCommand() {}
  virtual void Trace(const CString& line) { (void)line; }
  // The application's free-memory warning during long loads.
  virtual void CheckFreeMemory() {}
};

FigureSeam& GetFigureSeam();
void SetFigureSeam(FigureSeam* seam);  // null puts the default back

}  // namespace tw::rawdata

class CFigures {
 public:
  CFigures();
  ~CFigures();
  CFigures(const CFigures&) = delete;
  CFigures& operator=(const CFigures&) = delete;

  // --- lifecycle ------------------------------------------------------------------------------
  // The table engine the figures table is opened with (the application's when not set).
  void SetCodebase(Code4* code) {
    if (!m_dbOpen) m_db = FigureDB(code);
  }
  // Opens or creates the job's figures table (jobFolder + jobName + "_figures.dbf") and loads
  // every row in figure and node order. Node points come from the job points named by NODE_ID
  // (a node whose point is gone keeps its name with undefined coordinates, counted in the
  // trace; its row stays); features from CODE. Rows with an unknown node type or numbers out of
  // range are skipped and counted, never deleted. 1 when the table is open.
  int OpenFigureDB(CSvPnts* points, const CString& jobFolder, const CString& jobName);
  // The same with the path given whole.
  int OpenFigureDB(CSvPnts* points, const CString& tablePath);
  // Frees every figure and node and closes the table; no current figure.
  void FreeAll();
  // What the last OpenFigureDB met: rows skipped, nodes whose point is missing.
  int SkippedRows() const { return m_skippedRows; }
  int MissingPoints() const { return m_missingPoints; }
  bool IsOpen() const { return m_dbOpen; }

  // --- records --------------------------------------------------------------------------------
  figure_rec* NewFigureRecord();
  segment_pnt* NewSegmentNode(figure_rec* fig, const PNT* rec, int type, segment_pnt* after);
  // Removes every node (its rows too when fromTable is 1) and frees the figure; unlinks it
  // whenever it is in the job list.
  void DeleteFigure(figure_rec* fig, int fromTable);

  // --- building and editing -------------------------------------------------------------------
  // Adds the record to fig (or starts a new job figure when fig is null) by the line command;
  // the figure, or null when nothing was added to a new figure. Called off the user-interface
  // thread, the call is queued for that thread and answers fig unchanged (null for a new
  // figure); it then runs there as if called there.
  figure_rec* AddPoint(PNT* rec, int lineCmd, FEATURE_CONTROL* feat, figure_rec* fig, int ignored, int longArc);
  // Runs queued AddPoint calls now (the user-interface thread does so on its own).
  void RunQueued();
  void CloseFigure(figure_rec* fig);
  void SetFigureOpen(figure_rec* fig, int open);
  void DeleteNode(segment_pnt* node);
  int DeleteFigurePrompt(figure_rec* fig);
  segment_pnt* ReverseFigure(figure_rec* fig, segment_pnt* node);
  void MakeSpline(figure_rec* fig);
  void MakeStraight(figure_rec* fig);
  void RenamePoint(const CString& oldName, const CString& newName, const PNT* point);
  void RemovePoint(const CString& name);

  // --- queries --------------------------------------------------------------------------------
  figure_rec* GetFirstFigure() const { return m_first; }
  int GetFigureCount() const { return m_count; }
  figure_rec* FindFigure(int number) const;
  static int CountNodes(const figure_rec* fig);
  segment_pnt* GetLastNode(figure_rec* fig) const;
  static int GetNextSegmentType(const segment_pnt* node);
  static segment_pnt* NextVertex(const segment_pnt* node);
  static segment_pnt* NextVertexIfSegment(const segment_pnt* node);
  static int HasSpline(const figure_rec* fig);
  static int IsClosed(const figure_rec* fig);
  static int ArcSweep(const PNT* s, const PNT* c, const PNT* e, int dir);
  static int ArcDirection(const PNT* s, const PNT* c, const PNT* e, int longArc);
  static int GetArcCenter(const segment_pnt* node, PNT* out);
  static int GetArcRadius(const segment_pnt* node, double* r);
  static double SegmentLength(const segment_pnt* node, int horizontal);
  static double FigureLength(const figure_rec* fig, int planOnly);
  static int SegmentXY(const segment_pnt* node, double sta, double off, PNT* out);
  static int SegmentStaOff(const segment_pnt* node, PNT p, double* sta, double* off, PNT* out);
  static int FindSegmentAt(const figure_rec* fig, double dist, double off, PNT* out);
  static double DirectionAtNode(const segment_pnt* node);
  static CString GetFigureLabel(const figure_rec* fig);
  CString ReportFigure(const segment_pnt* node) const;

  // --- current figure, drawing, picking -------------------------------------------------------
  void SetCurrentFigure(int number);
  figure_rec* GetCurrentFigure() const { return m_current; }
  int GetCurrentFigureNumber() const { return m_current ? m_current->figNum : 0; }
  void SetCurrentNode(segment_pnt* node);
  segment_pnt* GetCurrentNode() const { return m_currentNode; }
  segment_pnt* FindNodeByHandle(long key) const;
  void HighlightFigure(segment_pnt* node);
  void DrawAll();
  void DrawFigure(figure_rec* fig, long seg, int arrow);
  void DrawSegment(segment_pnt* node, long seg, int arrows);
  // The figure list dialog: mode 0 lists every job figure, mode 1 only open (unfinished) ones.
  int PickFigure(figure_rec** out, int mode);

  // --- LandXML --------------------------------------------------------------------------------
  // One figure as a break line of the surface source data: <Breakline> holding a <PntList2D>
  // would need coordinates; the figure is written as a <Chain> of its vertex point names (arc
  // centres left out, through points kept).
  void WriteLandXml(FStream& stream, figure_rec* fig);

  // The job's figure (type 0, in the job list).
  bool IsJobFigure(const figure_rec* fig) const;

 private:
  struct Queued {
    PNT rec;
    int lineCmd;
    FEATURE_CONTROL* feat;
    figure_rec* fig;
    int longArc;
  };

  figure_rec* AddPointHere(PNT* rec, int lineCmd, FEATURE_CONTROL* feat, figure_rec* fig, int longArc);
  int NextFigureNumber() const;
  void LinkFigure(figure_rec* fig);
  void UnlinkFigure(figure_rec* fig);
  void FreeNodes(figure_rec* fig);
  void Renumber(figure_rec* fig);
  void Refresh(figure_rec* fig);
  // Whether the figure ending at last ends on its first point.
  static int ClosedAt(const figure_rec* fig, const segment_pnt* last);
  void ForgetTail() {
    m_tailFig = nullptr;
    m_tailNode = nullptr;
  }
  // Table rows: append one node; delete the rows of the given (figure, node) numbers; rewrite a
  // whole figure (old rows by their stored numbers, then every node afresh). Failures are
  // reported; the answers say whether the table took everything.
  bool AppendRow(segment_pnt* node);
  bool DeleteRows(int figNum, const std::vector<short>& nodeNums);
  bool RewriteFigure(figure_rec* fig, int oldFigNum, const std::vector<short>& oldNodeNums);
  std::vector<short> NodeNumbers(const figure_rec* fig) const;
  bool Flush();
  void ReportWriteFailure(int figNum);
  void RefreshFromPoints(figure_rec* fig);
  // The drawn item of the segment starting at the node goes (picks no longer find it); redrawn,
  // it is drawn again without an arrow.
  void EraseSegment(segment_pnt* node);
  void RedrawSegment(segment_pnt* node, long seg);
  void EnsurePoster();

  figure_rec* m_first = nullptr;
  figure_rec* m_last = nullptr;
  int m_count = 0;
  figure_rec* m_current = nullptr;
  segment_pnt* m_currentNode = nullptr;
  figure_rec* m_tailFig = nullptr;
  segment_pnt* m_tailNode = nullptr;
  FigureDB m_db;
  bool m_dbOpen = false;
  CSvPnts* m_points = nullptr;
  int m_skippedRows = 0;
  int m_missingPoints = 0;

  std::mutex m_queueLock;
  std::deque<Queued> m_queue;
  std::unique_ptr<CWnd> m_poster;
  std::atomic<CWnd*> m_posterWnd{nullptr};  // the poster as other threads see it
};

// The one free that matches ModelHost::NewSegmentPnt and NewSegmentNode.
void FreeSegmentChain(segment_pnt* first);
