// The job's automap list under fuzzing: each input is an automap list, opened as the job's
// feature-code list, saved and opened again; what was read the first time must read the same
// the second time.
// Seeds: the program's own lists (resources/sample/Projects) and fuzz/automap, written by hand
// from the format (short and long lines, quotes, numbers that do not read, a line over the cap).
// Findings kept there:
// - unclosed-quote.csv: a line whose quoted code never closes was taken, and once padded to its
//   32 columns for the save it read as another code (the entry was lost); such a line is now
//   skipped and kept as it is.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/rawdata/EdFcfDoc.h"
#include "app/rawdata/fuzz/FuzzJob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tw::rawdata::fuzz::FuzzJob;
  FuzzJob& job = FuzzJob::Get();
  job.Write("Job_automap.csv", std::string(reinterpret_cast<const char*>(data), size));
  CEdFcfDoc doc;
  if (doc.OnOpenDocument(L"\\Job\\Job_automap.csv") != 1) return 0;
  const std::size_t entries = doc.Entries().size();
  if (!doc.Save(L"\\Job\\Job_automap.csv")) return 0;
  doc.Close();
  CEdFcfDoc again;
  if (again.OnOpenDocument(L"\\Job\\Job_automap.csv") != 1 || again.Entries().size() != entries)
    __builtin_trap();  // a saved list reads back whole
  again.Close();
  return 0;
}
