// ASCII coordinate files under fuzzing, imported into a job as the import does: each input is
// a file read through the import's file layer (Windows-1252 or UTF-8 after a byte-order mark,
// CR LF or LF, the line cap) and its lines as points, in each coordinate order, as ".csv" and
// as ".txt" (whose separator is found from its first data line); names already in the job are
// overwritten and kept in turn. Each import starts from the same job points.
// Seeds (fuzz/ascii): written by hand from the format, and the files the export writes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/rawdata/AsciiXYZ.h"
#include "app/rawdata/fuzz/FuzzJob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tw::rawdata::fuzz::FuzzJob;
  FuzzJob& job = FuzzJob::Get();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  job.Write("points.csv", bytes);
  job.Write("points.txt", bytes);
  job.Remove("Job.dbf");
  job.Remove("Job.tix");
  job.OpenPoints(L"\\Job\\Job.dbf");
  int round = 0;
  for (const wchar_t* file : {L"\\Job\\points.csv", L"\\Job\\points.txt"})
    for (int order : {1, 2, 3}) {
      tw::rawdata::AsciiHooks hooks;
      const bool overwrite = ++round % 2 == 0;
      hooks.overwriteExisting = [overwrite](int) { return overwrite; };
      const tw::rawdata::AsciiImportResult r = tw::rawdata::ImportAscii(job.Points(), file, order, hooks);
      if (r.stored < 0 || r.overwritten > r.stored) __builtin_trap();
    }
  // What the import stored goes out again.
  tw::rawdata::ExportAscii(job.Points(), L"\\Job\\export.csv", 1);
  return 0;
}
