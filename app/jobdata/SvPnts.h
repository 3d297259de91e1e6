#pragma once
// The open job's point access: the one place through which the program stores a point, finds
// one by name or position, renames, deletes, steps through and transforms job points, and keeps
// the names of the last stored points for undo. It owns the attached point collection.
//
// A point id of the calculation library is the address of the job point itself; an id below 1
// names no point. Results are 1/0 unless said otherwise; the status code of a refusal stays
// until GetStatusText reads it. User-interface thread only.

#include <vector>

#include "platform/framework/values/CString.h"
#include "tools/base/LQBaseApp.h"

struct PNT;
class CGridCtrl;
class CgPoint;
class CgPointLQ;
class CgPointsLQ;

class CSvPnts : public CSvPnts_LQBase {
 public:
  // Status codes (GetStatusText gives their texts).
  enum Status {
    kStatusNone = 0,
    kStatusNoPoint = 2,
    // A name of blanks only: the points table would keep it as no name at all.
    kStatusEmptyName = 5,
    kStatusPointExists = 10,
    kStatusControlPoint = 16,
    kStatusNotWholeNumber = 17,
    // A name with a comma, a double quote or a control character cannot be kept in the raw
    // observation file's records.
    kStatusBadCharacter = 18,
    // The points table did not take the point.
    kStatusNotWritten = 19,
  };
  static constexpr int kUndoCount = 10;
  // Capacity of each buffer GetStatusText fills, terminator included.
  static constexpr int kStatusTextSize = 256;

  CSvPnts();
  CSvPnts(const CSvPnts&) = delete;
  CSvPnts& operator=(const CSvPnts&) = delete;
  // Deletes the attached collection.
  ~CSvPnts() override;

  CgPoint* IdLookup(long id) override;
  virtual CgPointLQ* FirstPoint();
  virtual int StorePoint(PNT* pnt, int overwrite, int updateSurface, int role, int dtmAttribute, int pntSurv,
                         int zoneNumber, int lineCommand, int addToUndo);
  virtual int PointCount();
  virtual int CheckId(long id);
  virtual int SetCurrentId(const long* id);
  virtual int NextPoint(PNT* pnt);
  virtual int PrevPoint(PNT* pnt);
  virtual int IdExists(const long* id);
  virtual int DeleteById(long id);
  virtual int IsControlId(long id);
  virtual int IsValidName(const wchar_t* name);
  virtual void Reset();
  // Each buffer holds kStatusTextSize characters.
  virtual void GetStatusText(wchar_t* message, wchar_t* detail, wchar_t* third);
  void GetStatusText(CString& message, CString& detail, CString& third);

  int StoreWithNextId(PNT* pnt, const wchar_t* note);
  CgPointLQ* NameLookup(const wchar_t* name);
  CgPointLQ* FindPoint(const wchar_t* name) { return NameLookup(name); }
  int NameExists(const wchar_t* name);
  // Increments the name (33 characters with the terminator) until no job point has it.
  void MakeUniqueName(wchar_t* name);
  CgPointLQ* NearestPoint(double northing, double easting, int role);
  // Refused (0) when the new name is taken or not a name the raw file can keep, the old name
  // is no job point, or a photo or voice note already has the new name (with a message);
  // renames the record, the attachments and the figure nodes.
  int RenamePoint(const wchar_t* oldName, const wchar_t* newName);
  void DeletePoint(CgPointLQ* point);
  void DeleteAttachments(const wchar_t* name);
  void UndoLastPoint();
  // Applies the local transformation to the points of the coordinate grid's selected rows
  // (column 1 selected): the rows are resolved to names through the points table's browse
  // before any point changes, since a changed record may move in the browse's order.
  void TransformSelectedPoints(CGridCtrl* grid);
  // The names of the points of the grid's selected rows (column 1 selected), in row order.
  std::vector<CString> SelectedRowNames(CGridCtrl* grid);
  // Applies the local transformation to the named points (the coordinate grid resolves its
  // selected rows to names first, then re-sorts once afterwards); the number transformed.
  int TransformNamedPoints(const std::vector<CString>& names);
  void SetPoints(CgPointsLQ* points);
  CgPointsLQ* GetPoints() const { return m_pPoints; }
  void ClearUndoList();
  void AddToUndoList(CString name);
  const CString& UndoName(int i) const { return m_undo[i]; }
  void GetIdName(long id, wchar_t* out);
  int GetStatus() const { return m_nStatus; }

  // The job folder the attachments live in (the open job's unless set).
  void SetJobFolder(const CString& folder) { m_strJobFolder = folder; }
  CString JobFolder() const;
  // The same-place question of StoreWithNextId is asked once per program run.
  static void ForgetSamePlaceAnswer() { s_samePlaceAnswer = -1; }

  // Whether a name holds a character the raw observation file cannot keep.
  static bool HasForbiddenCharacter(const wchar_t* name);
  // Whether a name is empty or blanks only.
  static bool IsBlankName(const wchar_t* name);

 private:
  int StepPoint(PNT* pnt, int step);
  CString m_strStatusName;
  long m_nCurrentId = 0;
  int m_nStatus = 0;
  int m_nListHandle = 0;
  CString m_strListText;
  CgPointsLQ* m_pPoints = nullptr;
  CString m_undo[kUndoCount];
  CString m_strJobFolder;
  static int s_samePlaceAnswer;
};
