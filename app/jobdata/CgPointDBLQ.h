#pragma once
// The program's points table: how a job point becomes a record and back. Every point
// collection with a table holds one. Names are written right-aligned to the NAME width, so the
// name order of the table puts whole-number names in numeric order; the placeholder texts for
// a missing description or code are never written.

#include "platform/framework/values/CString.h"
#include "tools/base/CgPointDB.h"

class CgPoint;

class CCgPointDBLQ : public CCgPointDB {
 public:
  // The table on the application's database engine (none without an application: tests give
  // one with SetCodebase).
  CCgPointDBLQ();
  ~CCgPointDBLQ() override;

  // 1 when the name index was rebuilt; two points of one name show a message and answer 0.
  int DBReindex() override;
  int RecAdd(CgPoint* point) override;
  void RecAssign(CgPoint* point) override;

  // Fills the point from the current record.
  void RecRead(CgPoint* point);
  // One field of the current record as RecRead reads it.
  void ReadName(CString& out);
  void ReadDesc(CString& out);
  void ReadCode(CString& out);
  void ReadPntRef(CString& out);
  void ReadTimeStamp(CString& out);
  // The survey role kept while the point is on the stake list (0 = none).
  int ReadKeptRole();

  // Display text of a raw field value for the coordinate grid.
  CString FormatField(CString fieldName, CString rawText);

  // Whether the text is one of the placeholders for a missing description or code.
  static bool IsPlaceholder(const CString& text);
};
