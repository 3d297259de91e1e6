/*
 * Keeps the job's figures (lines of straight, spline and arc segments through named points) in
 * memory, in a table of one row per node, and on the map. OpenFigureDB builds the linked figures
 * from the rows, taking coordinates from the job's points; the edits change the node chain, then
 * write the affected rows, then draw. A node's type describes the segment arriving at it, while a
 * segment's map key sits on its start node, and an arc has one centre or through node between its
 * two vertices. Map, messages and listeners are reached through the installed FigureSeam. Points
 * added off the UI thread wait in a locked queue.
 */
#include "app/rawdata/Figures.h"

#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <string>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/SvPnts.h"
#include "app/rawdata/FigureList.h"
#include "app/shell/LindquayApp.h"
#include "platform/framework/Wnd.h"
#include "tools/base/FeatureCodeFile.h"
#include "tools/calc/CogoArea.h"
#include "tools/calc/DCalc.h"
#include "tools/calc/StaCalc.h"
#include "tools/model/FStream.h"
#include "tools/model/ModelText.h"
#include "tools/model/ValueObject.h"

namespace tw::rawdata {
namespace {
FigureSeam g_defaultSeam;
FigureSeam* g_seam = &g_defaultSeam;
}  // namespace

FigureSeam& GetFigureSeam() { return *g_seam; }
// The seam is held by plain pointer and not owned, so it must outlive its use here or be replaced
// first. Null puts the default seam back, which keeps GetFigureSeam's reference valid.
void SetFigureSeam(FigureSeam* seam) { g_seam = seam ? seam : &g_defaultSeam; }

}  // namespace tw::rawdata

using namespace tw::rawdata;

namespace {

// Texts of the figures.
constexpr UINT kCloseTitleText = 22287, kCloseTooFewText = 22288, kDeleteTitleText = 22289, kDeleteText = 22290,
               kDeleteEmptyText = 22291, kReportFirstText = 22254, kWriteFailedText = 29360, kNumbersUsedUpText = 29361,
               kFiguresTitleText = 29362, kCannotOpenText = 29392;

CString Text(UINT id) { return ShellText(id); }

// A result that does not fit the 1024 characters makes vswprintf fail, and the text comes back
// empty rather than cut off.
CString FormatV(const wchar_t* format, ...) {
  wchar_t buf[1024];
  va_list args;
  va_start(args, format);
  if (std::vswprintf(buf, 1024, format, args) < 0) buf[0] = 0;
  va_end(args);
  return CString(buf);
}
// The arguments go through a C variable argument list, so strings have to be passed as GetString()
// pointers to match %ls, never as CString objects.
template <typename... A>
CString Format(const CString& format, A... args) {
  return FormatV(format.GetString(), args...);
}

// The largest value of a short, which is how figNum and nodeNum are held. OpenFigureDB applies the
// same limit to node numbers before it narrows them.
constexpr int kMaxFigureNumber = 32767;
constexpr double kPi = 3.14159265358979323846;

// Types a stored row may carry; OpenFigureDB skips a row with any other value, such as 4 or 5.
bool ValidNodeType(int t) { return t == 0 || t == 1 || t == 2 || t == 3 || t == 6; }
// True for the middle node of an arc. Such a node is not a vertex: walks along the segments step
// over it, and the node after it is the arc's end whatever type that node has.
bool IsArcNode(short t) { return t == kNodeCentreShort || t == kNodeCentreLong || t == kNodeThrough; }
bool Defined2(const PNT& p) { return defined(p.E) && defined(p.N); }

double Horizontal(const PNT& a, const PNT& b) { return std::hypot(b.E - a.E, b.N - a.N); }

// Clockwise sweep in degrees from azimuth a1 to azimuth a2, in [0, 360).
double CwSweep(double a1, double a2) {
  // fmod keeps the sign of the difference, so a negative result needs one full turn added: from
  // 350 to 10 gives -340 and then 20, while from 10 to 350 gives 340.
  double s = std::fmod(a2 - a1, 360.0);
  if (s < 0) s += 360.0;
  return s;
}

// An arc as the figures know it: centre, radius, start azimuth from the centre, sweep in degrees
// and turning sense.
struct Arc {
  PNT centre{};
  double radius = 0;
  double startAz = 0;
  double sweep = 0;
  bool clockwise = true;
};

// The arc of the segment from s about c (short or long) to e.
bool ArcAbout(const PNT& s, const PNT& c, const PNT& e, bool longArc, Arc& arc) {
  // The radius is measured from the start point alone; the end point contributes only its azimuth
  // from the centre.
  if (!Defined2(s) || !Defined2(c) || !Defined2(e)) return false;
  arc.centre = c;
  arc.radius = Horizontal(s, c);
  if (arc.radius <= 0) return false;
  arc.startAz = azm(&c, &s);
  const double cw = CwSweep(arc.startAz, azm(&c, &e));
  // With the start at azimuth 0 and the end at 90, cw is 90: the short arc runs clockwise through
  // 90 degrees, the long one counterclockwise through 270. An exact half circle counts as short
  // when clockwise, so its long form runs counterclockwise; ArcSweep settles the tie the same way.
  const bool cwIsShort = cw <= 180.0;
  arc.clockwise = cwIsShort != longArc;
  arc.sweep = arc.clockwise ? cw : 360.0 - cw;
  return true;
}

// The arc from s through m to e.
bool ArcThrough(const PNT& s, const PNT& m, const PNT& e, Arc& arc) {
  if (!Defined2(s) || !Defined2(m) || !Defined2(e)) return false;
  PNT c;
  crds_initPnt(&c);
  if (!tsc3ptc_calc3PntCurve(0, &s, &m, &e, &c)) return false;
  arc.centre = c;
  arc.radius = Horizontal(s, c);
  arc.startAz = azm(&c, &s);
  // The turning sense follows from which point is met first going clockwise. With the start at 0,
  // the middle at 270 and the end at 180, the end comes first, so the arc runs counterclockwise
  // with a sweep of 360 - 180 = 180.
  const double toEnd = CwSweep(arc.startAz, azm(&c, &e));
  const double toMid = CwSweep(arc.startAz, azm(&c, &m));
  arc.clockwise = toMid < toEnd;
  arc.sweep = arc.clockwise ? toEnd : 360.0 - toEnd;
  return true;
}

// The arc of the segment starting at the node, when it is one and complete.
bool SegmentArc(const segment_pnt* node, Arc& arc) {
  // An arc needs two nodes after its start. A figure that still ends in a centre or through node
  // has no arc there yet, and callers treat that segment as unfinished.
  if (!node || !node->next || !node->next->next) return false;
  const segment_pnt* mid = node->next;
  if (mid->type == kNodeCentreShort || mid->type == kNodeCentreLong)
    return ArcAbout(node->pnt, mid->pnt, mid->next->pnt, mid->type == kNodeCentreLong, arc);
  if (mid->type == kNodeThrough) return ArcThrough(node->pnt, mid->pnt, mid->next->pnt, arc);
  return false;
}

// The end node of the segment starting at the node (null when incomplete).
const segment_pnt* SegmentEnd(const segment_pnt* node) {
  if (!node || !node->next) return nullptr;
  if (IsArcNode(node->next->type)) return node->next->next;
  return node->next;
}

// Right-aligns the number with blanks, so 42 becomes 14 blanks and "42". DeleteRows joins two of
// these into the 32-character key it seeks, so the width has to match the table's segment key.
CString PadNumber16(int v) {
  std::string s = std::to_string(v);
  if (s.size() < 16) s = std::string(16 - s.size(), ' ') + s;
  return CString(std::wstring(s.begin(), s.end()).c_str());
}

// Defined2 turns such a point down, so segments touching it are not drawn and a straight one
// measures zero.
void SetUndefined(PNT& p) {
  p.E = kNullValue;
  p.N = kNullValue;
  p.Z = kNullValue;
}

// The hidden window queued AddPoint calls are posted to.
class CFigurePoster : public CWnd {
 public:
  explicit CFigurePoster(CFigures& figures) : figures_(figures) {}
  // Registered once per process; the name makes the number unique among windows, so it cannot be
  // mistaken for another message.
  static UINT Message() {
    static const UINT msg = RegisterWindowMessage(L"FigureAddPoint_Message");
    return msg;
  }
  // The message carries no data. One message empties the whole queue, so those posted by later
  // calls may find nothing left to do.
  LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp) override {
    if (message == Message()) {
      figures_.RunQueued();
      return 0;
    }
    return CWnd::WindowProc(message, wp, lp);
  }

 private:
  CFigures& figures_;
};

}  // namespace

void FreeSegmentChain(segment_pnt* first) { segment_pnt_freeChain(first); }

CFigures::CFigures() = default;

// The window pointer is cleared before the window is destroyed, so an AddPoint on another thread
// that loads it afterwards no longer posts. FreeAll still calls the figure seam, which must
// therefore exist at this point.
CFigures::~CFigures() {
  FreeAll();
  m_posterWnd.store(nullptr);
  if (m_poster && m_poster->GetSafeHwnd()) m_poster->DestroyWindow();
}

// A window's messages arrive on the thread that created it, so it is made only on the UI thread.
// The pointer is published for other threads after creation succeeds; a failed creation is tried
// again at the next call. Until there is a window, queued points wait for the next AddPoint on the
// UI thread or for DrawAll.
void CFigures::EnsurePoster() {
  if (m_poster || !tw::IsUiThread()) return;
  auto poster = std::make_unique<CFigurePoster>(*this);
  if (poster->CreateEx(0, L"TwFigurePoster", L"", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0)) {
    m_poster = std::move(poster);
    m_posterWnd.store(m_poster.get());
  }
}

// --- lifecycle ------------------------------------------------------------------------------------

int CFigures::OpenFigureDB(CSvPnts* points, const CString& jobFolder, const CString& jobName) {
  // Folder "C:\Jobs" and job "A12" give "C:\Jobs\A12_figures.dbf". An ending slash of either kind
  // is kept, and an empty folder gets no separator, leaving a relative name.
  CString folder = jobFolder;
  if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != L'\\' && folder[folder.GetLength() - 1] != L'/')
    folder += L"\\";
  return OpenFigureDB(points, folder + jobName + L"_figures.dbf");
}

int CFigures::OpenFigureDB(CSvPnts* points, const CString& tablePath) {
  // The previous job goes first: its figures, map segments, open table and queued points. When the
  // new table is then refused, m_dbOpen stays false and figures can still be built in memory
  // without rows being written.
  FreeAll();
  EnsurePoster();
  m_points = points;
  m_skippedRows = 0;
  m_missingPoints = 0;
  // A table that exists but cannot be opened is never replaced; the surveyor is told that the
  // job's figures are not stored this time.
  auto refuse = [&]() {
    GetFigureSeam().Trace(L"figures: the figures table cannot be opened or created: " + tablePath);
    GetFigureSeam().ShowMessage(Text(kFiguresTitleText), Format(Text(kCannotOpenText), tablePath.GetString()));
    return 0;
  };
  if (!m_db.DBOpen(tablePath)) {
    if (!m_db.DBCreate(tablePath)) return refuse();
    m_db.DBClose();
    if (!m_db.DBOpen(tablePath)) return refuse();
  }
  m_dbOpen = true;
  // The loop below relies on rows sorted by figure and then by node. A change of figure number
  // starts a new figure and nodes are appended as they come, so in another order one figure would
  // be loaded in pieces.
  m_db.SelectBySegment();
  figure_rec* fig = nullptr;
  segment_pnt* last = nullptr;
  int lastNodeNum = 0;
  long rows = 0;
  SegmentRec rec;
  for (int ok = m_db.RecFirst(); ok; ok = m_db.RecNext()) {
    if (++rows % 4096 == 0) GetFigureSeam().CheckFreeMemory();
    m_db.RecGet(&rec);
    // Both numbers are narrowed to short further down, hence the upper limits. A skipped row is
    // counted and passed over, but stays in the table.
    if (rec.figNum < 1 || rec.figNum > kMaxFigureNumber || rec.nodeNum < 1 || rec.nodeNum > kMaxFigureNumber ||
        !ValidNodeType(rec.nodeType) || rec.nodeId.IsEmpty()) {
      ++m_skippedRows;
      continue;
    }
    if (!fig || fig->figNum != rec.figNum) {
      if (fig) Refresh(fig);
      fig = NewFigureRecord();
      fig->figNum = static_cast<short>(rec.figNum);
      fig->grpNum = static_cast<short>(rec.grpNum);
      fig->figType = 0;  // only job figures are stored
      fig->status = rec.status;
      fig->desc = rec.desc;
      fig->feature = fcf_findFeat(rec.code.GetString());
      fig->code = rec.code;
      LinkFigure(fig);
      last = nullptr;
      lastNodeNum = 0;
    }
    // The first row of a key wins. This check sees only neighbouring duplicates, which is enough
    // because rows with equal keys follow each other in this order.
    if (rec.nodeNum == lastNodeNum) {  // a second row with the same key
      ++m_skippedRows;
      continue;
    }
    PNT p;
    crds_initPnt(&p);
    // The coordinates come from the job's points by name, not from the row. A node whose point is
    // missing is kept with undefined coordinates, so the figure keeps its order of nodes and
    // RefreshFromPoints can fill it in once the point exists.
    CgPointLQ* point = m_points ? m_points->NameLookup(rec.nodeId.GetString()) : nullptr;
    if (point) {
      point->getPnt(&p);
    } else {
      SetUndefined(p);
      ++m_missingPoints;
    }
    std::wcsncpy(p.name, rec.nodeId.GetString(), 32);
    p.name[32] = 0;
    last = NewSegmentNode(fig, &p, rec.nodeType, last);
    last->nodeNum = static_cast<short>(rec.nodeNum);
    lastNodeNum = rec.nodeNum;
    ++fig->nodeCount;
  }
  if (fig) Refresh(fig);
  // Figures whose rows were all unreadable leave nothing; a figure without nodes is not kept.
  for (figure_rec* f = m_first; f;) {
    figure_rec* next = f->next;
    if (!f->first) {
      UnlinkFigure(f);
      delete f;
    }
    f = next;
  }
  if (m_skippedRows || m_missingPoints)
    GetFigureSeam().Trace(
        Format(L"figures: %d rows skipped, %d nodes name a point not in the job", m_skippedRows, m_missingPoints));
  return 1;
}

// Lets go of memory and map items only; the rows stay in the table for the next opening. The queue
// is emptied as well, because its entries may point to figures deleted here.
void CFigures::FreeAll() {
  // The job's figures leave the map with it; the highlight goes too.
  if (m_first) GetFigureSeam().ActiveFigureSegment();
  for (figure_rec* f = m_first; f;) {
    figure_rec* next = f->next;
    if (f->segKey) GetFigureSeam().DeleteSegment(f->segKey);
    FreeNodes(f);
    delete f;
    f = next;
  }
  m_first = m_last = nullptr;
  m_count = 0;
  m_current = nullptr;
  m_currentNode = nullptr;
  ForgetTail();
  if (m_dbOpen) m_db.DBClose();
  m_dbOpen = false;
  std::lock_guard<std::mutex> lock(m_queueLock);
  m_queue.clear();
}

// --- records --------------------------------------------------------------------------------------

figure_rec* CFigures::NewFigureRecord() { return new figure_rec(); }

// Copies the record and links the new node behind "after", or makes it the first node of an empty
// figure. Numbering, counting and writing the row are left to the caller. With no "after" and a
// figure that already has nodes, the node is owned by the figure but not linked into it.
segment_pnt* CFigures::NewSegmentNode(figure_rec* fig, const PNT* rec, int type, segment_pnt* after) {
  segment_pnt* node = segment_pnt_new();
  if (rec) node->pnt = *rec;
  node->pnt.owner = nullptr;
  node->type = static_cast<short>(type);
  node->owner = fig;
  if (after) {
    node->prev = after;
    node->next = after->next;
    if (after->next) after->next->prev = node;
    after->next = node;
  } else if (fig && !fig->first) {
    fig->first = node;
  }
  return node;
}

// The current node is compared through its owner, so it has to be dropped before the chain is
// freed.
void CFigures::FreeNodes(figure_rec* fig) {
  if (!fig) return;
  if (m_currentNode && m_currentNode->owner == fig) m_currentNode = nullptr;
  segment_pnt_freeChain(fig->first);
  fig->first = nullptr;
  fig->nodeCount = 0;
}

// The pointer is looked up in the list and read only when found there. Figures that a tool holds
// for itself are not in the list, so no rows are written or deleted for them.
bool CFigures::IsJobFigure(const figure_rec* fig) const {
  if (!fig) return false;
  for (const figure_rec* f = m_first; f; f = f->next)
    if (f == fig) return f->figType == 0;
  return false;
}

void CFigures::LinkFigure(figure_rec* fig) {
  fig->next = nullptr;
  if (m_last) m_last->next = fig;
  else m_first = fig;
  m_last = fig;
  ++m_count;
}

// The list is linked forwards only, so the walk finds the predecessor, which also becomes m_last
// when the last figure goes. A figure that is not in the list changes nothing, not even the count.
void CFigures::UnlinkFigure(figure_rec* fig) {
  figure_rec* prev = nullptr;
  for (figure_rec* f = m_first; f; prev = f, f = f->next) {
    if (f != fig) continue;
    if (prev) prev->next = f->next;
    else m_first = f->next;
    if (m_last == f) m_last = prev;
    f->next = nullptr;
    --m_count;
    return;
  }
}

// With fromTable 1 the rows are deleted too; DeleteNode and RemovePoint pass 0 because they have
// dealt with the rows themselves. List membership and node numbers are read before unlinking and
// freeing, since both are lost afterwards. The tail is forgotten so that it cannot point to a
// freed node.
void CFigures::DeleteFigure(figure_rec* fig, int fromTable) {
  if (!fig) return;
  const bool job = IsJobFigure(fig);
  if (job && fromTable == 1 && m_dbOpen) {
    if (!DeleteRows(fig->figNum, NodeNumbers(fig)) || !Flush()) ReportWriteFailure(fig->figNum);
  }
  if (job) UnlinkFigure(fig);
  if (fig->segKey) GetFigureSeam().DeleteSegment(fig->segKey);
  if (m_current == fig) {
    m_current = nullptr;
    GetFigureSeam().CurrentFigureChanged(nullptr);
  }
  ForgetTail();
  FreeNodes(fig);
  delete fig;
}

int CFigures::NextFigureNumber() const {
  int highest = 0;
  for (const figure_rec* f = m_first; f; f = f->next) highest = std::max<int>(highest, f->figNum);
  // Gaps are not filled while there is room at the top: figures 1, 2 and 5 give 6. Only when 32767
  // is taken is the lowest free number searched for, so 1 and 32767 give 2. Zero means that no
  // number is left.
  if (highest < kMaxFigureNumber) return highest + 1;
  std::vector<bool> used(kMaxFigureNumber + 1, false);
  for (const figure_rec* f = m_first; f; f = f->next)
    if (f->figNum > 0) used[f->figNum] = true;
  for (int n = 1; n <= kMaxFigureNumber; ++n)
    if (!used[n]) return n;
  return 0;
}

// --- table rows -----------------------------------------------------------------------------------

std::vector<short> CFigures::NodeNumbers(const figure_rec* fig) const {
  std::vector<short> nums;
  for (const segment_pnt* n = fig ? fig->first : nullptr; n; n = n->next) nums.push_back(n->nodeNum);
  return nums;
}

bool CFigures::AppendRow(segment_pnt* node) { return m_dbOpen && m_db.AddSegment(node) == 1; }

// Deletes the rows of these nodes and leaves the flush to the caller. A row that is not found
// counts as done, and a failed deletion does not stop the remaining ones.
bool CFigures::DeleteRows(int figNum, const std::vector<short>& nodeNums) {
  if (!m_dbOpen) return false;
  bool ok = true;
  m_db.SelectBySegment();
  Data4& data = m_db.GetData();
  const std::wstring figKey = PadNumber16(figNum).str();
  for (short n : nodeNums) {
    if (n <= 0) continue;
    // Figure 7, node 12 seeks 15 blanks, "7", 14 blanks, "12".
    const std::wstring key = figKey + PadNumber16(n).str();
    const std::string narrow(key.begin(), key.end());
    if (data.seek(narrow.c_str()) != r4success) continue;  // never stored
    if (!m_db.RecDel()) ok = false;
  }
  return ok;
}

// The old numbers are passed in because the nodes may have been renumbered since their rows were
// written. The old rows go first: the new ones may use the same keys, and a later deletion by key
// would hit them. AppendRow stands before "&& ok" so that the remaining nodes are still written
// after one fails.
bool CFigures::RewriteFigure(figure_rec* fig, int oldFigNum, const std::vector<short>& oldNodeNums) {
  if (!m_dbOpen || !IsJobFigure(fig)) return true;
  bool ok = DeleteRows(oldFigNum, oldNodeNums);
  for (segment_pnt* n = fig->first; n; n = n->next) ok = AppendRow(n) && ok;
  ok = Flush() && ok;
  if (!ok) ReportWriteFailure(fig->figNum);
  return ok;
}

bool CFigures::Flush() { return m_dbOpen && m_db.DBFlush() == 1; }

void CFigures::ReportWriteFailure(int figNum) {
  const CString text = Format(Text(kWriteFailedText), figNum);
  GetFigureSeam().Trace(L"figures: " + text);
  GetFigureSeam().ShowMessage(Text(kFiguresTitleText), text);
}

// Numbers the chain 1, 2, 3 and so on and makes the figure the owner of its nodes, which the
// split-off half in DeleteNode needs. Stored rows are keyed by the old numbers, so a caller that
// has to delete them takes NodeNumbers first.
void CFigures::Renumber(figure_rec* fig) {
  short n = 0;
  int count = 0;
  for (segment_pnt* node = fig->first; node; node = node->next) {
    node->nodeNum = ++n;
    node->owner = fig;
    ++count;
  }
  fig->nodeCount = count;
}

void CFigures::Refresh(figure_rec* fig) {
  if (!fig) return;
  // The last node comes from the tail when it is known: a long figure is not walked for it.
  fig->closed = ClosedAt(fig, GetLastNode(fig));
}

// --- building and editing -------------------------------------------------------------------------

figure_rec* CFigures::AddPoint(PNT* rec, int lineCmd, FEATURE_CONTROL* feat, figure_rec* fig, int ignored,
                               int longArc) {
  (void)ignored;
  if (lineCmd == kLineNone || !rec) return nullptr;
  if (!tw::IsUiThread()) {
    {
      std::lock_guard<std::mutex> lock(m_queueLock);
      // The point record is copied, so the caller's may go at once; the feature is held by pointer
      // and has to live until the queue is run. The caller gets back the figure it passed, which
      // is null when the queued point is to start a new one.
      m_queue.push_back(Queued{*rec, lineCmd, feat, fig, longArc});
    }
    if (CWnd* poster = m_posterWnd.load()) poster->PostMessage(CFigurePoster::Message(), 0, 0);
    return fig;
  }
  EnsurePoster();
  RunQueued();  // earlier calls first, in order
  return AddPointHere(rec, lineCmd, feat, fig, longArc);
}

void CFigures::RunQueued() {
  for (;;) {
    Queued q;
    {
      // The lock covers only taking one entry off. AddPointHere writes rows, draws and may show a
      // message, and holding the lock meanwhile would stall threads that add points.
      std::lock_guard<std::mutex> lock(m_queueLock);
      if (m_queue.empty()) return;
      q = m_queue.front();
      m_queue.pop_front();
    }
    // A figure deleted since the call was queued is no longer in the list: the call is dropped
    // (traced) rather than starting a figure nobody asked for. Only the pointer is compared.
    figure_rec* fig = nullptr;
    if (q.fig) {
      for (figure_rec* f = m_first; f; f = f->next)
        if (f == q.fig) fig = f;
      if (!fig) {
        GetFigureSeam().Trace(L"figures: a queued point for a figure deleted meanwhile was dropped");
        continue;
      }
    }
    AddPointHere(&q.rec, q.lineCmd, q.feat, fig, q.longArc);
  }
}

// Appends a point to the figure, or starts a new figure when there is none. Runs on the UI thread.
// Returns the figure, also when the point was refused as a repeat, or null when a new figure could
// not be made.
figure_rec* CFigures::AddPointHere(PNT* rec, int lineCmd, FEATURE_CONTROL* feat, figure_rec* fig, int longArc) {
  FigureSeam& seam = GetFigureSeam();
  if (!fig) {
    const int number = NextFigureNumber();
    if (number == 0) {
      seam.ShowMessage(Text(kFiguresTitleText), Text(kNumbersUsedUpText));
      return nullptr;
    }
    fig = NewFigureRecord();
    fig->figNum = static_cast<short>(number);
    fig->feature = feat ? feat : fcf_findFeat(L"");
    if (fig->feature) {
      fig->code = fig->feature->code;
      fig->desc = fig->feature->desc;
    }
    // No segment arrives at the first node, so its type is only a start flag. An arc command gives
    // a straight node here, because an arc needs a vertex to start from.
    segment_pnt* node = NewSegmentNode(fig, rec, lineCmd == kLineSpline ? kNodeSpline : kNodeStraight, nullptr);
    node->nodeNum = 1;
    fig->nodeCount = 1;
    LinkFigure(fig);
    // When the row cannot be stored, the new figure is taken apart again, so that memory does not
    // show a figure the table lacks.
    if (m_dbOpen && (!AppendRow(node) || !Flush())) {
      ReportWriteFailure(fig->figNum);
      m_db.GetData().refreshRecord();
      UnlinkFigure(fig);
      FreeNodes(fig);
      delete fig;
      return nullptr;
    }
    m_tailFig = fig;
    m_tailNode = node;
    Refresh(fig);
    DrawFigure(fig, 0, 0);
    seam.RequestMapUpdate();
    return fig;
  }

  // Appending to a long figure should not walk it, so the remembered tail is used if it still
  // belongs to this figure and nothing follows it.
  segment_pnt* last =
      m_tailFig == fig && m_tailNode && m_tailNode->owner == fig && !m_tailNode->next ? m_tailNode : GetLastNode(fig);
  short type = kNodeStraight;
  switch (lineCmd) {
    case kLineSpline: type = kNodeSpline; break;
    case kLineArcPoint: type = kNodeThrough; break;
    case kLineArcCentre: type = longArc ? kNodeCentreLong : kNodeCentreShort; break;
    default: type = kNodeStraight; break;
  }
  if (last) {
    const double d = Horizontal(last->pnt, *rec);
    const bool sameName = rec->name[0] && std::wcscmp(rec->name, last->pnt.name) == 0;
    // Repeats are ignored by rules that differ per command. A straight point is a repeat when it
    // has the last node's name or, if unnamed, the same position and elevation, so a differently
    // named point at the same spot is added. A spline point must lie at least 1e-5 away in plan.
    // An arc point must lie at least 0.001 away and cannot follow another arc node, because an arc
    // has exactly one middle node.
    switch (lineCmd) {
      case kLineStraight:
        if (sameName || (!rec->name[0] && d == 0.0 && rec->Z == last->pnt.Z)) return fig;
        break;
      case kLineSpline:
        if (d < 1e-5) return fig;
        break;
      case kLineArcPoint:
      case kLineArcCentre:
        if (IsArcNode(last->type) || d < 0.001) return fig;
        break;
      default: break;
    }
  }
  segment_pnt* node = NewSegmentNode(fig, rec, type, last);
  // Continues from the last node's number rather than from the count: a figure loaded with nodes
  // 1, 2 and 5 goes on with 6, which no row of it uses yet.
  node->nodeNum = static_cast<short>(last ? last->nodeNum + 1 : 1);
  if (!last) fig->first = node;
  ++fig->nodeCount;
  // A failed write takes the node off again and restores the count, which leaves the figure as it
  // was before the call.
  if (IsJobFigure(fig) && m_dbOpen && (!AppendRow(node) || !Flush())) {
    ReportWriteFailure(fig->figNum);
    m_db.GetData().refreshRecord();
    if (last) last->next = nullptr;
    else fig->first = nullptr;
    --fig->nodeCount;
    segment_pnt_free(node);
    return fig;
  }
  m_tailFig = fig;
  m_tailNode = node;
  fig->closed = ClosedAt(fig, node);  // the new node is the last: the figure is not walked
  // Only what the new node changes is drawn: the segment it ends (an arc's centre or through
  // node waits for the arc's end), and the spline span before it, whose shape follows it.
  if (fig->segKey) {
    if (!IsArcNode(node->type)) {
      // For a vertex A, a centre C and an end B, adding C draws nothing; adding B steps back over
      // C to A and draws the whole arc from there.
      segment_pnt* start = last && IsArcNode(last->type) ? last->prev : last;
      if (start) {
        // In a spline A, B, C the span from B to C was drawn with no node after it. Adding D gives
        // it one, so B's item is replaced before the span from C to D is drawn.
        if (node->type == kNodeSpline && start->type == kNodeSpline && start->prev && !IsArcNode(start->prev->type))
          RedrawSegment(start->prev, fig->segKey);
        DrawSegment(start, fig->segKey, 0);
      }
    }
  } else {
    DrawFigure(fig, 0, 0);
  }
  seam.RequestMapUpdate();
  return fig;
}

// Closes the line by appending a copy of the first point, name included, since ClosedAt goes by
// the name. If the figure ends in a centre or through node, the appended node becomes the end of
// that arc.
void CFigures::CloseFigure(figure_rec* fig) {
  if (!fig) return;
  if (CountNodes(fig) < 2) {
    GetFigureSeam().ShowMessage(Text(kCloseTitleText), Text(kCloseTooFewText));
    return;
  }
  PNT first = fig->first->pnt;
  segment_pnt* last = GetLastNode(fig);
  segment_pnt* node = NewSegmentNode(fig, &first, kNodeStraight, last);
  node->nodeNum = static_cast<short>(last->nodeNum + 1);
  ++fig->nodeCount;
  if (IsJobFigure(fig) && m_dbOpen && (!AppendRow(node) || !Flush())) ReportWriteFailure(fig->figNum);
  ForgetTail();
  Refresh(fig);
  DrawFigure(fig, 0, 0);
  GetFigureSeam().UpdateMap();
}

// Status 0 is open and 1 is finished. It is independent of fig->closed, which ClosedAt works out
// from the end points. The status is held in the figure's rows, so they are rewritten under their
// unchanged numbers.
void CFigures::SetFigureOpen(figure_rec* fig, int open) {
  if (!fig) return;
  fig->status = open ? 0 : 1;
  RewriteFigure(fig, fig->figNum, NodeNumbers(fig));
}

// Deletes the segment that starts at the node; for the last node, the segment that ends there. At
// either end the figure becomes shorter, and in the middle it is split in two. A part left with
// one node is deleted, so neither the node nor its figure may be used after the call without
// looking it up again.
void CFigures::DeleteNode(segment_pnt* node) {
  if (!node || !node->owner) return;
  figure_rec* fig = node->owner;
  const int oldNum = fig->figNum;
  ForgetTail();
  if (m_currentNode && m_currentNode->owner == fig) m_currentNode = nullptr;
  // A drawn figure loses only the items of the segments that go, and the spline spans whose
  // shape followed a node that went are drawn again; one not drawn yet is drawn whole below.
  const long seg = fig->segKey;
  std::vector<segment_pnt*> reshaped;
  std::vector<short> went;  // the numbers of the nodes that go
  // The number and the map item are taken from the node before it is freed. Freeing the start node
  // of a segment thus also removes its drawing, while a start node that stays needs its own
  // EraseSegment.
  auto unlinkFree = [&](segment_pnt* n) {
    went.push_back(n->nodeNum);
    if (seg) EraseSegment(n);
    if (n->prev) n->prev->next = n->next;
    else fig->first = n->next;
    if (n->next) n->next->prev = n->prev;
    segment_pnt_free(n);
  };
  // A spline span takes its shape from the vertex before it and the spline node after it.
  auto spanBefore = [](segment_pnt* v) -> segment_pnt* {
    return v && v->type == kNodeSpline && v->prev && !IsArcNode(v->prev->type) ? v->prev : nullptr;
  };
  // A centre or through node stands for the arc: the segment starts at the vertex before it.
  if (IsArcNode(node->type) && node->prev) node = node->prev;
  const segment_pnt* end = SegmentEnd(node);
  // Nodes that go from the end leave the others their numbers (and rows), and the figure is not
  // walked; from the start or the middle, the figure is numbered anew.
  const bool renumbered = node->next && (!node->prev || (end && end->next));
  // Taken before anything is unlinked. With straight nodes 1 to 5, deleting at 5 removes 5 and
  // deleting at 4 removes 5 too, both without renumbering. Deleting at 1 renumbers 2 to 5 as 1 to
  // 4. Deleting at 2 keeps 1 and 2 and turns 3, 4 and 5 into nodes 1 to 3 of a new figure.
  const std::vector<short> oldNums = renumbered ? NodeNumbers(fig) : std::vector<short>();
  segment_pnt* newLast = nullptr;
  figure_rec* second = nullptr;
  if (!node->next) {
    // The last node: no segment starts there; it goes, with an arc node left before it.
    segment_pnt* before = node->prev;
    segment_pnt* start = before && IsArcNode(before->type) ? before->prev : before;
    if (start && seg) EraseSegment(start);
    if (start && start == before && node->type == kNodeSpline) reshaped.push_back(spanBefore(start));
    unlinkFree(node);
    if (before && IsArcNode(before->type)) unlinkFree(before);
    newLast = start;
  } else if (!node->prev) {
    // Start of the figure: the node itself goes (with the arc node after it).
    if (node->next && IsArcNode(node->next->type)) unlinkFree(node->next);
    segment_pnt* first = node->next;
    // The new first span was shaped by the vertex that goes now, so it has to be drawn again
    // without it.
    if (first && first->next && first->next->type == kNodeSpline) reshaped.push_back(first);
    unlinkFree(node);
  } else if (!end || !end->next) {
    // End of the figure: the following node goes, with the arc's centre or through node.
    if (node->next->type == kNodeSpline) reshaped.push_back(spanBefore(node));
    if (seg) EraseSegment(node);
    segment_pnt* after = node->next;
    while (after) {
      segment_pnt* next = after->next;
      unlinkFree(after);
      after = next;
    }
    newLast = node;
  } else {
    // Inside: split. The figure ends at the node; the rest starts a new figure at the end node.
    segment_pnt* rest = const_cast<segment_pnt*>(end);
    if (node->next->type == kNodeSpline) reshaped.push_back(spanBefore(node));
    if (seg) {
      EraseSegment(node);
      // The rest is drawn later in the new figure's own map segment, so its items have to leave
      // the old one here, while the nodes still hold their keys.
      for (segment_pnt* n = rest; n; n = n->next) EraseSegment(n);
    }
    for (segment_pnt* n = node->next; n && n != rest;) {
      segment_pnt* next = n->next;
      unlinkFree(n);
      n = next;
    }
    node->next = nullptr;
    rest->prev = nullptr;
    const int number = NextFigureNumber();
    if (number == 0) {
      GetFigureSeam().ShowMessage(Text(kFiguresTitleText), Text(kNumbersUsedUpText));
      segment_pnt_freeChain(rest);  // rows of the rest are deleted with the old numbers below
    } else {
      second = NewFigureRecord();
      second->figNum = static_cast<short>(number);
      second->grpNum = fig->grpNum;
      second->figType = fig->figType;
      second->status = fig->status;
      second->feature = fig->feature;
      second->desc = fig->desc;
      second->code = fig->code;
      second->first = rest;
      Renumber(second);
      if (IsJobFigure(fig)) {
        LinkFigure(second);
      } else {
        // A figure outside the job list (a tool's own) ends at the node; the rest is let go.
        segment_pnt_freeChain(rest);
        delete second;
        second = nullptr;
      }
    }
  }
  const bool job = IsJobFigure(fig);
  // The numbers the staying nodes were stored under: a node whose number stays keeps its row.
  std::vector<short> staying;
  if (renumbered) {
    // Read between unlinking and Renumber: these are the numbers under which the remaining nodes
    // are still stored, in chain order, so staying[i] belongs to the i-th node.
    staying = NodeNumbers(fig);
    Renumber(fig);
  } else {
    fig->nodeCount -= static_cast<int>(went.size());
    // The branches above know the new last node, so it becomes the tail and the Refresh below need
    // not walk the figure.
    m_tailFig = newLast ? fig : nullptr;
    m_tailNode = newLast;
  }
  Refresh(fig);
  if (job && m_dbOpen) {
    // Only the rows that change are written: the rows of the nodes that went or were numbered
    // anew are deleted and the renumbered nodes and the split-off figure written afresh. A
    // figure left with one node loses that row too.
    std::vector<short> gone;
    std::vector<segment_pnt*> changed;
    if (renumbered) {
      std::vector<short> kept;
      std::size_t i = 0;
      // In the split at node 2 of 5, nodes 1 and 2 are kept and rows 3, 4 and 5 go. With the first
      // node deleted, no number matches, so the five old rows go and four are written. A figure
      // left with one node keeps none, because it is deleted below.
      for (segment_pnt* n = fig->first; n && fig->nodeCount > 1; n = n->next, ++i) {
        if (staying[i] == n->nodeNum) kept.push_back(n->nodeNum);
        else changed.push_back(n);
      }
      std::sort(kept.begin(), kept.end());
      for (short n : oldNums)
        if (!std::binary_search(kept.begin(), kept.end(), n)) gone.push_back(n);
    } else {
      gone = went;
      if (fig->nodeCount <= 1 && fig->first) gone.push_back(fig->first->nodeNum);
    }
    // Deletion comes before the appends, since renumbered nodes take over keys that old rows still
    // hold.
    bool ok = DeleteRows(oldNum, gone);
    for (segment_pnt* n : changed) ok = AppendRow(n) && ok;
    if (second && second->nodeCount > 1)
      for (segment_pnt* n = second->first; n; n = n->next) ok = AppendRow(n) && ok;
    ok = Flush() && ok;
    if (!ok) ReportWriteFailure(oldNum);
  }
  for (figure_rec* f : {fig, second}) {
    if (!f) continue;
    if (f->nodeCount <= 1) {
      DeleteFigure(f, 0);  // its rows are gone already
    } else if (f == fig && seg) {
      for (segment_pnt* v : reshaped)
        if (v) RedrawSegment(v, seg);
    } else {
      Refresh(f);
      DrawFigure(f, 0, 0);
    }
  }
  GetFigureSeam().UpdateMap();
}

// Returns 1 only after the answer 1 and the deletion. Whether the figure was current is noted
// first, because DeleteFigure clears m_current; the line command ends only in that case.
int CFigures::DeleteFigurePrompt(figure_rec* fig) {
  if (!fig) return 0;
  CString text;
  segment_pnt* last = GetLastNode(fig);
  if (!fig->first) {
    text = Text(kDeleteEmptyText);
  } else {
    int segments = 0;
    // Counts vertex to vertex, so an arc with its centre or through node is one segment.
    for (segment_pnt* v = fig->first; NextVertex(v); v = NextVertex(v)) ++segments;
    text = Format(Text(kDeleteText), fig->first->pnt.name, last->pnt.name, segments);
  }
  if (GetFigureSeam().AskYesNo(Text(kDeleteTitleText), text) != 1) return 0;
  const bool wasCurrent = fig == m_current;
  DeleteFigure(fig, 1);
  if (wasCurrent) GetFigureSeam().EndLineCommand();
  GetFigureSeam().UpdateMap();
  return 1;
}

segment_pnt* CFigures::ReverseFigure(figure_rec* fig, segment_pnt* node) {
  if (!fig || !fig->first) return nullptr;
  const std::vector<short> oldNums = NodeNumbers(fig);
  // Types sit where a segment arrives: the type of the segment from vertex i to vertex i+1
  // arrives at vertex i once reversed, so each vertex takes the type of the vertex after it
  // and the last vertex the first one's (its start flag). Arc nodes keep their types. Doing it
  // twice gives every type back.
  std::vector<segment_pnt*> nodes;
  for (segment_pnt* n = fig->first; n; n = n->next) nodes.push_back(n);
  std::vector<short> newType(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) newType[i] = nodes[i]->type;
  std::vector<std::size_t> vertices;
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (!IsArcNode(nodes[i]->type)) vertices.push_back(i);
  // For A, B straight and C spline, the segment from B to C is the spline. B takes C's type, A
  // takes B's, and C gets A's start flag below. Read backwards as C, B, A, the spline now arrives
  // at B, so the same two points are still joined by it.
  for (std::size_t k = 0; k + 1 < vertices.size(); ++k) newType[vertices[k]] = nodes[vertices[k + 1]]->type;
  if (!vertices.empty()) newType[vertices.back()] = nodes[vertices.front()]->type;
  for (std::size_t i = 0; i < nodes.size(); ++i) nodes[i]->type = newType[i];
  // Relink backwards.
  for (segment_pnt* n : nodes) std::swap(n->prev, n->next);
  fig->first = nodes.back();
  Renumber(fig);
  Refresh(fig);
  ForgetTail();
  segment_pnt* result = nullptr;
  if (node) {
    // The segment that started at node now runs the other way and starts at its old end.
    const segment_pnt* end = nullptr;
    for (segment_pnt* n = node->prev; n; n = n->prev)
      if (!IsArcNode(n->type)) {
        end = n;
        break;
      }
    result = const_cast<segment_pnt*>(end);
  }
  // A figure outside the job list is only turned round in memory; storing and drawing it are up to
  // its holder.
  if (IsJobFigure(fig)) {
    RewriteFigure(fig, fig->figNum, oldNums);
    DrawFigure(fig, 0, 0);
    GetFigureSeam().UpdateMap();
  }
  return result;
}

// Arc nodes keep their types, so arcs stay arcs even though the end node of one may become a
// spline node. The first node's start flag changes as well. MakeStraight does not bring a mixed
// figure back: it makes its spline nodes straight without knowing what they were before.
void CFigures::MakeSpline(figure_rec* fig) {
  if (!fig) return;
  for (segment_pnt* n = fig->first; n; n = n->next)
    if (n->type == kNodeStraight) n->type = kNodeSpline;
  RewriteFigure(fig, fig->figNum, NodeNumbers(fig));
  DrawFigure(fig, 0, 0);
  GetFigureSeam().UpdateMap();
}

void CFigures::MakeStraight(figure_rec* fig) {
  if (!fig) return;
  for (segment_pnt* n = fig->first; n; n = n->next)
    if (n->type == kNodeSpline) n->type = kNodeStraight;
  RewriteFigure(fig, fig->figNum, NodeNumbers(fig));
  DrawFigure(fig, 0, 0);
  GetFigureSeam().UpdateMap();
}

// Changes the name in each node that carries it, such as both ends of a closed figure, and takes
// the coordinates too when a point is given; with equal names this simply moves the nodes. The
// rows store the name, so they are rewritten under the same numbers. Closure depends on names and
// is worked out again.
void CFigures::RenamePoint(const CString& oldName, const CString& newName, const PNT* point) {
  for (figure_rec* f = m_first; f; f = f->next) {
    bool changed = false;
    for (segment_pnt* n = f->first; n; n = n->next) {
      if (oldName != n->pnt.name) continue;
      if (point) {
        n->pnt.E = point->E;
        n->pnt.N = point->N;
        n->pnt.Z = point->Z;
      }
      std::wcsncpy(n->pnt.name, newName.GetString(), 32);
      n->pnt.name[32] = 0;
      changed = true;
    }
    if (!changed) continue;
    RewriteFigure(f, f->figNum, NodeNumbers(f));
    Refresh(f);
    DrawFigure(f, 0, 0);
  }
  GetFigureSeam().UpdateMap();
}

// Unlike DeleteNode, this joins the neighbours across the gap: A, B, C without B becomes A to C.
// Without its centre node an arc becomes a segment of its end node's type. A figure left with one
// node stays, and one with none is deleted. The next figure is remembered beforehand because the
// current one may be freed.
void CFigures::RemovePoint(const CString& name) {
  ForgetTail();
  for (figure_rec* f = m_first; f;) {
    figure_rec* next = f->next;
    const std::vector<short> oldNums = NodeNumbers(f);
    bool changed = false;
    for (segment_pnt* n = f->first; n;) {
      segment_pnt* after = n->next;
      if (name == n->pnt.name) {
        if (m_currentNode == n) m_currentNode = nullptr;
        if (n->prev) n->prev->next = n->next;
        else f->first = n->next;
        if (n->next) n->next->prev = n->prev;
        segment_pnt_free(n);
        changed = true;
      }
      n = after;
    }
    if (changed) {
      // An arc node left without its arc start or at the start is straight now.
      if (f->first && IsArcNode(f->first->type)) f->first->type = kNodeStraight;
      Renumber(f);
      if (!f->first) {
        // The nodes are gone by now, so DeleteFigure could not list their numbers; the rows are
        // deleted from the list taken before the removal.
        if (m_dbOpen && (!DeleteRows(f->figNum, oldNums) || !Flush())) ReportWriteFailure(f->figNum);
        DeleteFigure(f, 0);
      } else {
        RewriteFigure(f, f->figNum, oldNums);
        Refresh(f);
        DrawFigure(f, 0, 0);
      }
    }
    f = next;
  }
  GetFigureSeam().UpdateMap();
}

// --- queries --------------------------------------------------------------------------------------

figure_rec* CFigures::FindFigure(int number) const {
  // Zero stands for no figure, so SetCurrentFigure(0) clears the current one.
  if (number == 0) return nullptr;
  for (figure_rec* f = m_first; f; f = f->next)
    if (f->figNum == number) return f;
  return nullptr;
}

int CFigures::CountNodes(const figure_rec* fig) {
  int n = 0;
  for (const segment_pnt* p = fig ? fig->first : nullptr; p; p = p->next) ++n;
  return n;
}

segment_pnt* CFigures::GetLastNode(figure_rec* fig) const {
  if (!fig || !fig->first) return nullptr;
  if (m_tailFig == fig && m_tailNode && m_tailNode->owner == fig && !m_tailNode->next) return m_tailNode;
  segment_pnt* n = fig->first;
  while (n->next) n = n->next;
  return n;
}

int CFigures::GetNextSegmentType(const segment_pnt* node) {
  if (!node || !node->next) return -1;
  return node->next->type;
}

segment_pnt* CFigures::NextVertex(const segment_pnt* node) {
  if (!node || !node->next) return nullptr;
  if (IsArcNode(node->next->type)) return node->next->next;
  return node->next;
}

// Null when the segment starting at the node is the last or unfinished: in A, B, C it gives B for
// A but null for B. DrawFigure uses this to place the arrow and FindSegmentAt to stop at the last
// segment.
segment_pnt* CFigures::NextVertexIfSegment(const segment_pnt* node) {
  segment_pnt* v = NextVertex(node);
  return v && v->next ? v : nullptr;
}

int CFigures::HasSpline(const figure_rec* fig) {
  for (const segment_pnt* n = fig ? fig->first : nullptr; n; n = n->next)
    if (n->type == kNodeSpline) return 1;
  return 0;
}

int CFigures::IsClosed(const figure_rec* fig) {
  const segment_pnt* last = fig ? fig->first : nullptr;
  while (last && last->next) last = last->next;
  return ClosedAt(fig, last);
}

// Closure is judged by the names of the first and last points, not by their positions. A figure of
// one node, or one with an unnamed first point, is not closed.
int CFigures::ClosedAt(const figure_rec* fig, const segment_pnt* last) {
  if (!fig || !fig->first || !last || last == fig->first) return 0;
  return fig->first->pnt.name[0] && std::wcscmp(fig->first->pnt.name, last->pnt.name) == 0 ? 1 : 0;
}

// Returns 1 when the arc from s to e about c is longer than a half circle, going clockwise for dir
// 0 and counterclockwise otherwise. From azimuth 10 to 350, dir 0 sweeps 340 and gives 1; dir 1
// gives 10 - 350 + 360 = 20 and so 0.
int CFigures::ArcSweep(const PNT* s, const PNT* c, const PNT* e, int dir) {
  if (!s || !c || !e) return 0;
  const double a1 = azm(c, s), a2 = azm(c, e);
  double sweep = dir == 0 ? a2 - a1 : a1 - a2;
  if (sweep < 0) sweep += 360.0;
  if (std::fabs(sweep - 180.0) < 1e-7) return dir == 1 ? 1 : 0;
  return sweep > 180.0 ? 1 : 0;
}

// Returns 0 for clockwise and 1 for counterclockwise, matching dir in ArcSweep; an arc that cannot
// be worked out also gives 0. The sense is read from the side of the chord on which the arc's
// midpoint lies.
int CFigures::ArcDirection(const PNT* s, const PNT* c, const PNT* e, int longArc) {
  if (!s || !c || !e) return 0;
  Arc arc;
  if (!ArcAbout(*s, *c, *e, longArc == 1, arc)) return 0;
  const double midAz = arc.startAz + (arc.clockwise ? 1 : -1) * arc.sweep / 2.0;
  PNT mid = *c;
  const double rad = midAz * kPi / 180.0;
  mid.E = c->E + arc.radius * std::sin(rad);
  mid.N = c->N + arc.radius * std::cos(rad);
  // For a start at azimuth 0, an end at 90 and the short arc, the chord runs at 135 and the line
  // to the midpoint at 112.5, so d is 22.5 and the result 0. The long arc's midpoint lies at
  // 202.5, giving -67.5 and 1. The wrap keeps d comparable when the two azimuths straddle north.
  double d = azm(s, e) - azm(s, &mid);
  while (d > 180.0) d -= 360.0;
  while (d < -180.0) d += 360.0;
  return d < 0 ? 1 : 0;
}

// A centre node is copied whole and needs no end node after it. A through arc needs its end,
// because the centre is calculated from the three points.
int CFigures::GetArcCenter(const segment_pnt* node, PNT* out) {
  if (!node || !node->next || !out) return 0;
  const segment_pnt* mid = node->next;
  if (mid->type == kNodeCentreShort || mid->type == kNodeCentreLong) {
    *out = mid->pnt;
    return 1;
  }
  if (mid->type == kNodeThrough && mid->next) {
    Arc arc;
    if (!ArcThrough(node->pnt, mid->pnt, mid->next->pnt, arc)) return 0;
    *out = arc.centre;
    const double zs[3] = {node->pnt.Z, mid->pnt.Z, mid->next->pnt.Z};
    double sum = 0;
    int n = 0;
    for (double z : zs)
      if (defined(z)) sum += z, ++n;
    // The calculated centre gets the mean elevation only when all three points have one: 10, 11
    // and 12 give 11.
    out->Z = n == 3 ? sum / 3.0 : kNullValue;
    return 1;
  }
  return 0;
}

int CFigures::GetArcRadius(const segment_pnt* node, double* r) {
  PNT c;
  crds_initPnt(&c);
  if (!GetArcCenter(node, &c)) return 0;
  if (r) *r = Horizontal(node->pnt, c);
  return 1;
}

// Plan length, or slope length when horizontal is 0 and both ends have elevations: 3 in plan with
// a rise of 4 gives 5. A radius of 10 swept through 90 degrees measures about 15.71. A spline span
// counts as its chord, and an unfinished arc is measured to its middle node.
double CFigures::SegmentLength(const segment_pnt* node, int horizontal) {
  const segment_pnt* end = SegmentEnd(node);
  if (!node || !node->next) return 0.0;
  double plan = 0.0;
  Arc arc;
  if (SegmentArc(node, arc)) {
    plan = arc.radius * arc.sweep * kPi / 180.0;
  } else {
    end = node->next;  // a straight, spline or unfinished arc segment
    if (!Defined2(node->pnt) || !Defined2(end->pnt)) return 0.0;
    plan = Horizontal(node->pnt, end->pnt);
  }
  if (horizontal == 0 && end && defined(node->pnt.Z) && defined(end->pnt.Z)) {
    const double dz = end->pnt.Z - node->pnt.Z;
    return std::sqrt(plan * plan + dz * dz);
  }
  return plan;
}

double CFigures::FigureLength(const figure_rec* fig, int planOnly) {
  double sum = 0.0;
  for (const segment_pnt* v = fig ? fig->first : nullptr; v && v->next; v = NextVertex(v))
    sum += SegmentLength(v, planOnly);
  return sum;
}

namespace {
// Sets up the station calculator on the segment starting at the node.
bool SetUpSegment(const segment_pnt* node) {
  // The station calculator takes no handle and keeps the segment between calls, so each question
  // must be preceded by this set-up. Stations count from 0 at the node. A spline span is set up as
  // the straight line between its nodes.
  if (!node || !node->next) return false;
  const segment_pnt* mid = node->next;
  if (mid->type == kNodeCentreShort || mid->type == kNodeCentreLong) {
    if (!mid->next) return false;
    return stacalc_initWithPnts(1, mid->type == kNodeCentreLong ? 1 : 0, 0.0, &node->pnt, nullptr, &mid->pnt, nullptr,
                                &mid->next->pnt) != 0;
  }
  if (mid->type == kNodeThrough) {
    if (!mid->next) return false;
    return stacalc_initWithPnts(2, 0, 0.0, &node->pnt, nullptr, &mid->pnt, nullptr, &mid->next->pnt) != 0;
  }
  return stacalc_initWithPnts(0, 0, 0.0, &node->pnt, nullptr, nullptr, nullptr, &mid->pnt) != 0;
}
}  // namespace

int CFigures::SegmentXY(const segment_pnt* node, double sta, double off, PNT* out) {
  if (!out || !SetUpSegment(node)) return 0;
  return stacalc_xy(sta, off, out) ? 1 : 0;
}

// Each of the outputs may be null. The point returned in out is the one on the segment itself at
// the found station, with offset 0, not the point passed in.
int CFigures::SegmentStaOff(const segment_pnt* node, PNT p, double* sta, double* off, PNT* out) {
  if (!SetUpSegment(node)) return 0;
  double s = 0, o = 0;
  if (!stacalc_staoff(&p, &s, &o)) return 0;
  if (sta) *sta = s;
  if (off) *off = o;
  if (out && !stacalc_xy(s, 0.0, out)) return 0;
  return 1;
}

// Walks the segments until the distance falls into one. With lengths 50 and 30, a distance of 60
// becomes station 10 on the second, and 50 still belongs to the first. A distance of 90 goes to
// the last segment as station 40, past its end, and a negative one to the first segment.
int CFigures::FindSegmentAt(const figure_rec* fig, double dist, double off, PNT* out) {
  if (!fig || !fig->first || !out) return 0;
  double acc = 0.0;
  for (const segment_pnt* v = fig->first; v && v->next; v = NextVertex(v)) {
    const double len = SegmentLength(v, 1);
    if (dist <= acc + len || !NextVertexIfSegment(v)) return SegmentXY(v, dist - acc, off, out);
    acc += len;
  }
  return 0;
}

double CFigures::DirectionAtNode(const segment_pnt* node) {
  if (!node) return kUndefinedDirection;
  // The segment arriving at the node, else the one leaving it.
  const segment_pnt* prev = node->prev;
  if (prev && IsArcNode(prev->type) && prev->prev && !IsArcNode(node->type)) {
    Arc arc;
    // The tangent is square to the radius: a clockwise arc that ends due east of its centre, at
    // azimuth 90, heads at 180, while a counterclockwise one heads at 0.
    if (SegmentArc(prev->prev, arc)) return normang(azm(&arc.centre, &node->pnt) + (arc.clockwise ? 90.0 : -90.0));
  }
  if (prev && Defined2(prev->pnt) && Defined2(node->pnt) && Horizontal(prev->pnt, node->pnt) > 0)
    return azm(&prev->pnt, &node->pnt);
  if (node->next) {
    Arc arc;
    if (SegmentArc(node, arc)) return normang(arc.startAz + (arc.clockwise ? 90.0 : -90.0));
    if (Defined2(node->pnt) && Defined2(node->next->pnt) && Horizontal(node->pnt, node->next->pnt) > 0)
      return azm(&node->pnt, &node->next->pnt);
  }
  return kUndefinedDirection;
}

// Code "FL", figure 12 and its own description "north side" give "FL:12 north side". A description
// equal to the feature's is left out, since the code already implies it.
CString CFigures::GetFigureLabel(const figure_rec* fig) {
  if (!fig) return CString();
  const CString code = fig->feature ? CString(fig->feature->code) : fig->code;
  CString label = Format(L"%ls:%d", code.GetString(), static_cast<int>(fig->figNum));
  const CString featureDesc = fig->feature ? CString(fig->feature->desc) : CString();
  if (!fig->desc.IsEmpty() && fig->desc != featureDesc) label += L" " + fig->desc;
  return label;
}

// The report's texts have consecutive numbers from kReportFirstText to kReportFirstText + 10, so
// their order and the arguments they take must stay in step with this method. An unfinished arc at
// the end gets no lines of its own, because it has no end node.
CString CFigures::ReportFigure(const segment_pnt* node) const {
  if (!node || !node->owner) return CString();
  const figure_rec* fig = node->owner;
  CString report = Format(Text(kReportFirstText), static_cast<int>(fig->figNum)) + L"\r\n";
  report += Format(Text(kReportFirstText + 1), GetFigureLabel(fig).GetString()) + L"\r\n";
  report += Format(Text(kReportFirstText + 2), CountNodes(fig)) + L"\r\n";
  int i = 0;
  for (const segment_pnt* v = fig->first; v && v->next; v = NextVertex(v)) {
    const segment_pnt* end = SegmentEnd(v);
    if (!end) break;
    ++i;
    report += Format(Text(kReportFirstText + 3), i, v->pnt.name, end->pnt.name) + L"\r\n";
    const double len = SegmentLength(v, 1);
    double r = 0;
    if (GetArcRadius(v, &r)) report += Format(Text(kReportFirstText + 4), len, r) + L"\r\n";
    else if (end->type == kNodeSpline) report += Format(Text(kReportFirstText + 5), len) + L"\r\n";
    else report += Format(Text(kReportFirstText + 6), len, azm(&v->pnt, &end->pnt)) + L"\r\n";
    // Grade in percent over the plan length: a rise of 2 over 50 gives 4. The length test prevents
    // a division by zero for segments without usable coordinates.
    if (len > 0 && defined(v->pnt.Z) && defined(end->pnt.Z))
      report += Format(Text(kReportFirstText + 7), 100.0 * (end->pnt.Z - v->pnt.Z) / len) + L"\r\n";
  }
  report += Format(Text(kReportFirstText + 8), FigureLength(fig, 1)) + L"\r\n";
  report += Text(IsClosed(fig) ? kReportFirstText + 9 : kReportFirstText + 10);
  return report;
}

// --- current figure, drawing ----------------------------------------------------------------------

void CFigures::SetCurrentFigure(int number) {
  // An unknown number leaves no current figure, and the listener then gets null. Otherwise it gets
  // the last node, from whose owner it can reach the figure.
  m_current = FindFigure(number);
  GetFigureSeam().CurrentFigureChanged(m_current ? GetLastNode(m_current) : nullptr);
}

void CFigures::SetCurrentNode(segment_pnt* node) {
  m_currentNode = node;
  GetFigureSeam().CurrentNodeChanged(node);
}

// A node that has not been drawn has key 0, so 0 must be refused or it would match the first of
// those. The node found is the start of the picked segment.
segment_pnt* CFigures::FindNodeByHandle(long key) const {
  if (key == 0) return nullptr;
  for (figure_rec* f = m_first; f; f = f->next)
    for (segment_pnt* n = f->first; n; n = n->next)
      if (n->key == key) return n;
  return nullptr;
}

// Draws the figure a second time into the map's highlight segment, with node markers and a label.
// DrawSegment overwrites a node's key, which is why each one is put back. A null node draws no
// figure there.
void CFigures::HighlightFigure(segment_pnt* node) {
  FigureSeam& seam = GetFigureSeam();
  const long seg = seam.ActiveFigureSegment();
  if (node && node->owner && seg) {
    figure_rec* fig = node->owner;
    for (segment_pnt* v = fig->first; v && v->next; v = NextVertex(v)) {
      const long keep = v->key;
      DrawSegment(v, seg, 0);
      v->key = keep;  // the figure's own drawing keeps answering picks
    }
    for (segment_pnt* n = fig->first; n; n = n->next) seam.InsertNodeMarker(seg, n->pnt, n->type, n->next ? 0 : 1);
    if (fig->first) seam.InsertLabel(seg, fig->first->pnt, GetFigureLabel(fig));
  }
  seam.UpdateMap();
}

// Only the three coordinates are taken over. A node whose point is no longer found keeps the
// coordinates it had.
void CFigures::RefreshFromPoints(figure_rec* fig) {
  if (!m_points) return;
  for (segment_pnt* n = fig->first; n; n = n->next) {
    if (n->type != kNodeStraight && n->type != kNodeSpline && n->type != kNodeThrough && n->type != kNodeCentreShort &&
        n->type != kNodeCentreLong)
      continue;
    CgPointLQ* point = m_points->NameLookup(n->pnt.name);
    if (!point) continue;
    PNT p;
    crds_initPnt(&p);
    point->getPnt(&p);
    n->pnt.E = p.E;
    n->pnt.N = p.N;
    n->pnt.Z = p.Z;
  }
}

// Waiting points are added first so that they appear in this drawing.
void CFigures::DrawAll() {
  RunQueued();
  for (figure_rec* f = m_first; f; f = f->next) {
    if (f->figType != 0) continue;
    RefreshFromPoints(f);
    DrawFigure(f, 0, 0);
  }
  GetFigureSeam().UpdateMap();
}

// With seg 0 the figure is drawn in its own map segment, which is made at the first drawing and
// emptied at later ones. Any other seg is drawn into as it stands. Without a map segment nothing
// is drawn, and the next call asks for one again.
void CFigures::DrawFigure(figure_rec* fig, long seg, int arrow) {
  if (!fig) return;
  FigureSeam& seam = GetFigureSeam();
  if (seg == 0) {
    if (!fig->segKey) fig->segKey = seam.FigureSegment(fig);
    else seam.EmptySegment(fig->segKey);
    // The old items are gone: a node that no longer starts a segment (the old first node after
    // a reverse, a centre or through node) must not keep answering picks with a dead key.
    for (segment_pnt* n = fig->first; n; n = n->next) n->key = 0;
    seg = fig->segKey;
    if (!seg) return;
  }
  for (segment_pnt* v = fig->first; v && v->next; v = NextVertex(v)) {
    const bool lastSegment = !NextVertexIfSegment(v);
    DrawSegment(v, seg, arrow && lastSegment ? 1 : 0);
  }
}

void CFigures::DrawSegment(segment_pnt* node, long seg, int arrows) {
  if (!node || !node->next) return;
  FigureSeam& seam = GetFigureSeam();
  segment_pnt* mid = node->next;
  const segment_pnt* end = SegmentEnd(node);
  if (!Defined2(node->pnt) || !Defined2(mid->pnt) || (end && !Defined2(end->pnt))) return;
  long key = 0;
  const char* arrow = "arrow_line";
  PNT arrowAt = mid->pnt;
  // An arc node that has no end yet fails this test and the next, and is drawn as a plain line to
  // that node.
  if ((mid->type == kNodeCentreShort || mid->type == kNodeCentreLong) && end) {
    key = seam.InsertArc(seg, node->pnt, mid->pnt, end->pnt, mid->type == kNodeCentreLong ? 1 : 0);
    Arc arc;
    if (SegmentArc(node, arc)) arrow = arc.clockwise ? "arrow_cw" : "arrow_ccw";
    arrowAt = end->pnt;
  } else if (mid->type == kNodeThrough && end) {
    key = seam.InsertArcPnt(seg, node->pnt, mid->pnt, end->pnt);
    Arc arc;
    if (SegmentArc(node, arc)) arrow = arc.clockwise ? "arrow_cw" : "arrow_ccw";
    arrowAt = end->pnt;
  } else if (mid->type == kNodeSpline) {
    // The neighbours only shape the curve and are not drawn as part of this span. The earlier one
    // may be any node but an arc's middle; the later one counts only if the spline continues to
    // it. DeleteNode and AddPointHere redraw spans by the same dependence.
    const PNT* before = node->prev && !IsArcNode(node->prev->type) ? &node->prev->pnt : nullptr;
    const PNT* after = mid->next && mid->next->type == kNodeSpline ? &mid->next->pnt : nullptr;
    key = seam.InsertSpline(seg, before, node->pnt, mid->pnt, after);
  } else {
    key = seam.InsertLine(seg, node->pnt, mid->pnt);
  }
  node->key = key;
  if (arrows) seam.InsertArrow(seg, arrow, arrowAt, DirectionAtNode(end ? end : mid));
}

// The key is cleared so that a second call does nothing and FindNodeByHandle cannot answer for a
// deleted item.
void CFigures::EraseSegment(segment_pnt* node) {
  if (node->key) GetFigureSeam().DeleteItem(node->key);
  node->key = 0;
}

// Erasing comes first because DrawSegment overwrites the key, and the old item could then no
// longer be found.
void CFigures::RedrawSegment(segment_pnt* node, long seg) {
  EraseSegment(node);
  DrawSegment(node, seg, 0);
}

// Returns 1 with a figure chosen; otherwise 0, and out is left untouched.
int CFigures::PickFigure(figure_rec** out, int mode) {
  CDlgFigureList dlg(*this, mode);
  if (dlg.DoModal() != IDOK || !dlg.Chosen()) return 0;
  if (out) *out = dlg.Chosen();
  return 1;
}

// --- LandXML --------------------------------------------------------------------------------------

void CFigures::WriteLandXml(FStream& stream, figure_rec* fig) {
  if (!fig || !fig->first) return;
  const bool prefix = tw::jobdata::PrefixCodeSetting() != 0;
  const CString code = fig->feature ? CString(fig->feature->code) : fig->code;
  stream.write(L"<Chain");
  WriteAttr(stream, L"name", Format(L"%d", static_cast<int>(fig->figNum)));
  if (!fig->desc.IsEmpty()) WriteAttr(stream, L"desc", fig->desc);
  if (!code.IsEmpty()) WriteAttr(stream, L"code", code);
  stream.write(L">");
  bool firstName = true;
  for (const segment_pnt* n = fig->first; n; n = n->next) {
    // A centre does not lie on the line, so it is left out of the chain; a through point does and
    // stays.
    if (n->type == kNodeCentreShort || n->type == kNodeCentreLong) continue;
    CString name = n->pnt.name;
    // With the prefix setting on, point "101" with code "EP" is written as "EP101", and without a
    // code as "NODESC101".
    if (prefix) name = (n->pnt.code[0] ? CString(n->pnt.code) : CString(L"NODESC")) + name;
    if (!firstName) stream.write(L" ");
    stream.write(tw::model::XmlEscape(name.GetString()).GetString());
    firstName = false;
  }
  stream.write(L"</Chain>\n");
}
