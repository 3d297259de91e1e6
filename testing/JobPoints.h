#pragma once
// The job's points opened as opening a job does, for the tests, harnesses and benchmarks that
// hold a job's points table: the access's earlier points let go and the code base's tables
// closed, then a fresh collection named "Job" made the job's points and the access's (the job
// folder \Job\), its table opened on the code base.

#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/SvPnts.h"
#include "platform/tables/Tables.h"

namespace tw::testing {

// The table's OpenDatabase answer (1 when it opened); the collection is access.GetPoints(), its
// points not loaded yet.
inline int OpenJobPoints(CSvPnts& access, Code4& code, const wchar_t* table = L"\\Job\\Job.dbf") {
  access.SetPoints(nullptr);
  code.closeAll();
  auto* collection = new CgPointsLQ(nullptr);
  collection->setName(L"Job");
  tw::jobdata::SetTheJobPoints(collection);
  access.SetPoints(collection);
  access.SetJobFolder(L"\\Job\\");
  collection->Table().SetCodebase(&code);
  return collection->OpenDatabase(table);
}

}  // namespace tw::testing
