#pragma once
// The program's group of points: a name map of job points and, for the job's own points, the
// points table behind them. The open job's collection keeps every point in memory and writes
// every change to the table at once: a point enters the name map only after its record was
// written, and leaves it together with its record. Groups read from LandXML have no table.
//
// Look-ups by position (nearest point, same place, nearest within a tolerance) use an index of
// the points by easting kept beside the name map; they answer exactly what a walk over every
// point would, ties included. User-interface thread only.

#include <functional>
#include <string>
#include <vector>

#include "app/jobdata/CgPointDBLQ.h"
#include "platform/framework/values/CString.h"
#include "platform/framework/values/Collections.h"
#include "tools/model/CgPoints.h"

class CgPointLQ;
class CSvPnts;
class CGridCtrl;
class CImageList;
class CSurveyUtility;
struct GV_DISPINFO;
struct GV_ITEM;

// The name map: name -> point, in the order the names were entered; it owns its points.
class CgPointCollectionLQ {
 public:
  CgPointCollectionLQ() = default;
  CgPointCollectionLQ(const CgPointCollectionLQ&) = delete;
  CgPointCollectionLQ& operator=(const CgPointCollectionLQ&) = delete;
  ~CgPointCollectionLQ() { RemoveAll(); }

  CgPointLQ* Find(const CString& name) const;
  bool Contains(const CString& name) const { return Find(name) != nullptr; }
  // Enters the point under the name (the name must be new).
  void Add(const CString& name, CgPointLQ* point);
  // Takes the entry out without deleting the point.
  bool Remove(const CString& name);
  // Deletes every point.
  void RemoveAll();
  int GetCount() const { return map_.GetCount(); }
  // Every point in map order; stop by answering false.
  void ForEach(const std::function<bool(CgPointLQ*)>& fn) const;

 private:
  CMap<CString, const wchar_t*, CgPointLQ*, CgPointLQ*> map_;
};

class CgPointsLQ : public CgPoints {
 public:
  explicit CgPointsLQ(Object* parent);
  CgPointsLQ(const CgPointsLQ&) = delete;
  CgPointsLQ& operator=(const CgPointsLQ&) = delete;
  ~CgPointsLQ() override;

  void toXml(FStream& stream) override;
  void CacheUnload() override;
  virtual void FinishLoad(const wchar_t* text);
  virtual int getCount();
  virtual CgPointCollectionLQ& pointMap() { return m_points; }
  virtual const CgPointCollectionLQ& pointMap() const { return m_points; }

  // The table (job name + ".dbf"), opened or created; 1 when open.
  int OpenDatabase(CString path);
  // Reads every record into job points in name order; 1 when done (also for an empty table).
  int LoadPoints();
  int AddPoint(CgPointLQ* point);
  // Rewrites the point's record; forced to the disk at once only while auto-flush is on.
  int UpdatePoint(CgPointLQ* point);
  // The notice that the points table could not be written.
  void ReportWriteFailure();
  int RenameRecord(CgPointLQ* point, const wchar_t* newName);
  void DeletePoint(CgPointLQ* point);
  // Moves the name map's entry of the point to its new name (after RenameRecord).
  void RekeyPoint(const CString& oldName, const CString& newName, CgPointLQ* point);
  // Switching auto-flush on flushes at once; the answer is that flush's result (1 when on
  // disk, or when switched off).
  int SetAutoFlush(int on);
  int GetAutoFlush() const { return m_flushAtOnce; }
  int FindSamePlace(double easting, double northing, double elevation, CgPointLQ** out);
  CgPointLQ* FindByCoordinates(double tolerance, double northing, double easting, double elevation, int mode);
  CgPointLQ* NearestOther(double tolerance, CgPointLQ* probe, int mode);
  // The job point nearest in plan to the position, of one survey role (0 = any); the first in
  // name order among equally near ones.
  CgPointLQ* NearestPoint(double northing, double easting, int role);
  // The same by walking every record of the table (the reference for the index above).
  CgPointLQ* NearestPointScan(double northing, double easting, int role);
  CgPointLQ* PointFromKey(long key);
  // The point list (PointPick.h): 1 and the chosen point in inOut, which also names the point
  // the list opens on; 0 when nothing was chosen. Geodetic mode lists only points with a
  // geodetic position. An empty title gives the list's own.
  int PickPoint(CgPointLQ** inOut, int geodetic, CString title);
  void RefreshFeatureCodes();
  void CreateSegment(CString name);
  void ReadAttributes(const wchar_t** attributes);

  // The point-label texts of the map's redraw, for the points inside a window box (world
  // coordinates) of a window of the given pixel area; empty when the level of detail leaves
  // less than 200 square pixels per visible point. resetCount starts the count again.
  struct Label {
    CgPointLQ* point;
    CString id, code, elevation;
  };
  // The visible points inside the window box, in map order. With a limit, a box holding more
  // than that many gives limit + 1 of them, not all in map order (a caller that only needs to
  // know whether more lie inside stops the walk there).
  void PointsInWindow(double minX, double minY, double maxX, double maxY, std::vector<CgPointLQ*>& out,
                      std::size_t limit = static_cast<std::size_t>(-1)) const;
  // A point's label texts: its name, its code (none for a placeholder), its elevation.
  static Label LabelOf(CgPointLQ* p, int labelId, int labelDesc, int labelElev);
  std::vector<Label> ComputeLabels(double minX, double minY, double maxX, double maxY, double windowArea, int labelId,
                                   int labelDesc, int labelElev, int labelLod, int resetCount);

  // ---- the coordinate grid over the points table ----------------------------------------------
  // One column of the grid: the table's field (1-based), whether it is shown, its title and,
  // for a coordinate, the axis it shows (-1 = none).
  struct BrowseColumn {
    int field;
    int shown;
    CString title;
    int axis;
  };
  // The 19 columns, the shown ones first.
  static const std::vector<BrowseColumn>& BrowseColumns();
  static int ShownColumnCount();
  // The table field a column shows: the coordinate columns follow the coordinate order.
  static int BrowseColumnField(int column, const CSurveyUtility& units);
  // Prepares the grid over the table's browse (mode 0 browse, several rows; 1 pick one row).
  void SetupBrowseGrid(CGridCtrl* grid, int mode);
  // The grid's virtual-mode callback.
  static BOOL BrowseCellCallback(GV_DISPINFO* info, LPARAM data);
  // Fills one cell (row 0 is the header) without looking at its visibility.
  void BrowseCell(GV_ITEM& item);
  // A tap on the header row sorts by that column; a second tap turns the direction.
  void SortByColumn(CGridCtrl* grid, int row, int column);
  // Deletes the points of the selected rows; the rows are resolved to names before any point
  // goes, and the browse is sorted again once afterwards. The number deleted.
  int DeleteSelectedRows(CGridCtrl* grid);
  // The names of the rows whose column-1 cell is selected, in row order.
  std::vector<CString> SelectedRowNames(CGridCtrl* grid);
  CgPointLQ* SelectedRowPoint(CGridCtrl* grid);
  // The store/edit dialog on the selected row's point; 1 when it was stored.
  int EditSelectedRow(CGridCtrl* grid);
  // Sorts the browse again by the current field after the table changed, and gives the grid
  // (when given) one row per record.
  void ResortBrowse(CGridCtrl* grid);
  void SummaryText(CString& out);
  // The sort field (a field number; negative = descending).
  int BrowseSortField() const { return m_browseSort; }
  long BrowseRecordCount() const { return m_browseCount; }

  // "yyyy-MM-ddThh:mm:ss" of the controller's local time.
  static CString MakeTimeStamp();

  CCgPointDBLQ& Table() { return m_db; }
  bool IsTableOpen() const { return m_tableOpen != 0; }
  // A table that holds fewer whole records than its header counts (cut short) opens for
  // reading only: its points show, nothing is stored into it, and the file stays as it is.
  bool IsTableReadOnly() const { return m_tableReadOnly != 0; }
  // Style segment keys by style name (code or placeholder).
  CMap<CString, const wchar_t*, long, long>& StyleSegments() { return m_styles; }

 private:
  friend class CgPointLQ;
  // A point's position as the index holds it (kept with the entry so a search reads memory
  // in order).
  struct Spatial {
    double e;
    double n;
    CgPointLQ* p;
  };
  void SpatialAdd(CgPointLQ* p);
  void SpatialRemove(CgPointLQ* p);
  // Moves the recently added entries into the main run.
  void SpatialMerge();
  void EnterPoint(const CString& name, CgPointLQ* p);
  // With a table for reading only: tells the surveyor why nothing can be stored, answers true.
  bool RefuseReadOnly();
  // Candidates within maxDe of the easting, in no particular order.
  template <class Fn>
  void ForEachNear(double easting, double maxDe, Fn fn) const;

  CMap<CString, const wchar_t*, long, long> m_styles;
  CCgPointDBLQ m_db;
  int m_tableReadOnly = 0;
  CSvPnts* m_pSvPnts = nullptr;
  CgPointCollectionLQ m_points;
  std::vector<Spatial> m_spatial;  // by easting
  // Points added since the last merge, by easting as well: a store inserts into this short
  // run instead of moving the whole index, and the run joins m_spatial when it grows long.
  std::vector<Spatial> m_recent;
  unsigned long long m_nextSeq = 0;
  long m_labelCount = 0;
  // The browse behind the coordinate grid.
  CGridCtrl* m_browseGrid = nullptr;
  int m_browseRefresh = 0;
  long m_browseCount = 0;
  int m_browseFields = 0;
  int m_browseSort = 1;
  CImageList* m_browseImages = nullptr;
};
