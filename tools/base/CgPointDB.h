#pragma once
// The job's points table: a dBASE table named after the job with ".dbf", one record per
// point, with the unique tag NAME_TAG on the right-aligned point name (deleted records are
// not in it). This class knows the table's layout, opens and creates it, moves through it in
// name order, finds points by name and offers a browse for the coordinate grid; how a point
// becomes a record is the program's business: it derives from this class, gives it the
// engine and overrides DBReindex and RecAssign.
//
// Results are 1 for success and 0 for failure unless said otherwise. Copies share the same
// open table. User-interface thread only.

#include <functional>

#include "platform/framework/values/CString.h"
#include "platform/tables/Tables.h"

class CgPoint;

class CCgPointDB {
 public:
  // The 25 fields a points table may have: the 19 base fields (1 to 19 in table order) and
  // the six geodetic fields a table of version 2 carries.
  enum FieldId {
    fNAME,
    fDESC,
    fNORTH,
    fEAST,
    fELEVATION,
    fCODE,
    fSTATE,
    fPNTREF,
    fPNTGEO,
    fDTMATTRIB,
    fTIMESTAMP,
    fROLE,
    fID,
    fSURVORDER,
    fPNTSURV,
    fZONENUMBER,
    fSURVHORD,
    fSURVVORD,
    fNOTE,
    fLAT,
    fLON,
    fHGT,
    fLATSTDDEV,
    fLONSTDDEV,
    fHGTSTDDEV,
    // The survey role a point had before it went on the stake list (0 = none), appended
    // after every other field; a table without it still opens and keeps no such role.
    fKEPTROLE,
    kFieldCount
  };
  static constexpr int kBaseFieldCount = 19;
  static constexpr int kGeodeticFieldCount = 6;
  // Width of SURVVORD, which holds the stake-out order as text: stake lists run to thousands.
  static constexpr int kStakeOrderWidth = 10;
  // The fields and tags of a new table (each list ends with an empty entry), for programs
  // that write a points table with the engine directly (samples, benchmarks).
  static const FIELD4INFO* CreateFields();
  static const TAG4INFO* CreateTags();
  static constexpr int kNameWidth = 32;
  // The alias of the open points table; one points table is open per engine.
  static constexpr const char* kAlias = "Alias";

  CCgPointDB();
  CCgPointDB(const CCgPointDB&) = default;
  CCgPointDB& operator=(const CCgPointDB&) = default;
  virtual ~CCgPointDB();

  // Rebuilds the index when the table is opened; the base cannot and answers 0, so only a
  // subclass that overrides it opens tables.
  virtual int DBReindex();
  virtual int RecAdd(CgPoint* point);
  // Fills the current record from the point (the base does nothing).
  virtual void RecAssign(CgPoint* point);

  // Opening and closing. Paths are controller paths (or host paths beginning with '/').
  int DBCreate(CString path);
  // Opening leaves the engine's error (GetCodebase()->errorCode, errorText()) describing its
  // own result: cleared on success, the reason on failure. A damaged table is refused (e4data)
  // and left exactly as it was.
  //
  // A table with a SURVVORD narrower than kStakeOrderWidth or without KEPTROLE is widened once
  // on opening: every record (deleted ones too) is copied into a new file beside it with the
  // same fields in the same positions, SURVVORD widened and KEPTROLE appended; the new file is
  // flushed and renamed over the old one. When any step fails the old table is left as it was
  // and opened as it is.
  int DBOpen(CString path);
  int DBIndexOpen(int select);
  void DBIndexClose();
  void DBClose();
  // Writes pending changes to the disk; on failure the current record is read again so the
  // buffer matches the disk, and the result is 0.
  int DBFlush();
  int DBVersion() const { return m_version; }
  // Whether the open table keeps the role of listed points (KEPTROLE).
  bool HasKeptRole() const { return m_fields[fKEPTROLE].isValid(); }

  // Records, in NAME_TAG order.
  int RecUpdate(CgPoint* point);
  // RecUpdate without forcing the table to the disk (a batch of rewrites ends with DBFlush);
  // on failure the change is given up and the record read again.
  int RecWrite(CgPoint* point);
  int RecDel();
  int RecUnDel();
  int RecCount();
  int RecFind(CString name);
  // Visits the records whose names lie from `from` to `to` in the name tag's order (the names
  // right-aligned as the tag holds them; both ends included, from not after to), each the
  // current record while visit runs; visit answers false to stop. The number visited.
  long RecVisitNames(CString from, CString to, const std::function<bool()>& visit);
  int RecFirst();
  int RecLast();
  int RecNext();
  int RecPrev();
  int RecGoto(long recNo);
  int RecGotoTag(long n);
  long RecNum();
  // The name right-aligned to the NAME field's width (a longer name is left as it is).
  CString CreatePaddedName(CString name);

  // Browse for the coordinate grid; rows count from 1.
  int RelateCreate();
  void RelateClose();
  int RelateFirst();
  int RelateGoto(long row);
  int RelateFieldCount();
  CString RelateFieldName(int n, CString* alias = nullptr);
  CString RelateFieldData(int n);
  int RelateSort(int n);
  // The browse row (from 1) that shows the current record, without moving the browse; 0 when
  // none does.
  long RelateRowOfCurrent();

  // The engine, the table and its fields, for the subclass.
  void SetCodebase(Code4* code) { m_pCode = code; }
  Code4* GetCodebase() const { return m_pCode; }
  Data4& GetData() { return m_data; }
  Field4& GetField(FieldId id) { return m_fields[id]; }
  static const char* FieldName(FieldId id);

 protected:
  // Binds the field handles and works out the version; answers the version.
  int DBAssign();
  // Copies the table at host into a widened table and renames it over the original (see
  // DBOpen); 1 when done, 0 when nothing was needed or it failed (the table is then unchanged).
  int DBWiden(const std::string& host);

  Code4* m_pCode = nullptr;
  Data4 m_data;
  Index4 m_index;
  Tag4 m_nameTag;
  Field4 m_fields[kFieldCount];
  Relate4set m_relate;
  long m_browseRow = -1;
  int m_version = 0;
};
