// The job's points and figures tables with their tag files under fuzzing, opened as opening a
// job does: each input is a table followed by its tag file (cut at the last "TWTAGS 1", the tag
// file's first line; without one there is no tag file), taken as the points table (its points
// loaded into the job) and as the figures table (its figures built on those points).
// Seeds: the table engine's (platform/tables/fuzz/tables).
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/rawdata/Figures.h"
#include "app/rawdata/fuzz/FuzzJob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tw::rawdata::fuzz::FuzzJob;
  FuzzJob& job = FuzzJob::Get();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = bytes.rfind("TWTAGS 1");
  const std::string table = cut == std::string::npos ? bytes : bytes.substr(0, cut);
  for (const char* name : {"Job", "Job_figures"}) {
    job.Write(std::string(name) + ".dbf", table);
    if (cut == std::string::npos) job.Remove(std::string(name) + ".tix");
    else job.Write(std::string(name) + ".tix", bytes.substr(cut));
  }
  job.OpenPoints(L"\\Job\\Job.dbf");
  {
    CFigures figures;
    figures.SetCodebase(&job.Code());
    figures.OpenFigureDB(&job.Points(), L"\\Job\\Job_figures.dbf");
    figures.FreeAll();
  }
  job.OpenPoints(L"\\Job\\Job.dbf");  // the table as the first opening left it
  return 0;
}
