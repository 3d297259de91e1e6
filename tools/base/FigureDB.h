#pragma once
// The job's figures table: line work stored node by node in a dBASE table named after the job
// with "_figures.dbf", keyed by figure and node number (SEGMENT_TAG) and by the node's point
// name (PNTID_TAG). The figure model adds, changes and deletes nodes through it while the
// surveyor measures and reads them all back when a job opens.
//
// Results are 1 for success and 0 for failure. Copies share the same open table.
// User-interface thread only.

#include "platform/framework/values/CString.h"
#include "platform/tables/Tables.h"

struct segment_pnt;

// One record as read back.
struct SegmentRec {
  int figNum = 0;
  int nodeNum = 0;
  int nodeType = 0;
  CString nodeId;
  CString desc;
  CString code;
  int grpNum = 0;
  int figType = 0;
  int status = 0;
};

class FigureDB {
 public:
  enum FieldId { fFIG_NUM, fNODE_NUM, fNODE_TYPE, fNODE_ID, fCODE, fDESC, fGRP_NUM, fFIG_TYPE, fSTATUS, kFieldCount };
  static constexpr int kNodeIdWidth = 32;
  static constexpr const char* kAlias = "_FigureTable_";

  // The engine comes from the application (its GetCodebase hook) unless one is handed in.
  explicit FigureDB(Code4* code = nullptr);
  FigureDB(const FigureDB&) = default;
  FigureDB& operator=(const FigureDB&) = default;
  ~FigureDB();

  // Paths are controller paths (or host paths beginning with '/').
  int DBCreate(CString path);
  int DBOpen(CString path);
  void DBClose();
  int DBFlush();

  void SelectBySegment();
  void SelectById();

  // AddSegment and UpdateSegment answer whether the node reached the table.
  int AddSegment(segment_pnt* node);
  int UpdateSegment(segment_pnt* node);
  int DeleteSegment(segment_pnt* node);

  int RecAdd(segment_pnt* node);
  int RecUpdate(segment_pnt* node);
  int RecFind(int figNum, int nodeNum);
  void RecGet(SegmentRec* rec);
  int RecDel();
  int RecUnDel();
  int RecCount();
  int RecFirst();
  int RecLast();
  int RecNext();
  int RecPrev();
  int RecGoto(long recNo);
  int RecGotoTag(long n);
  long RecNum();

  static CString CreatePaddedName(CString name, int width);
  int IsRadius(CString text) {
    (void)text;
    return 0;
  }
  void LockAll(int flag) { (void)flag; }

  Data4& GetData() { return m_data; }

 private:
  void Bind();
  void Fill(segment_pnt* node);

  Code4* m_pCode;
  Index4 m_index;
  Data4 m_data;
  Field4 m_fields[kFieldCount];
  Tag4 m_segmentTag;
  Tag4 m_idTag;
  Tag4 m_radTag;
};
