// The field program: the application object and the framework's entry.

#include <memory>

#include "app/jobdata/JobDataScreens.h"
#include "app/mapview/ProgramMap.h"
#include "app/rawdata/RawProgram.h"
#include "app/shell/LindquayApp.h"

namespace {
CLindquayApp theApp;
}

int main(int argc, char** argv) {
  // The job's data answers the shell's job services; opening a job also opens its raw file.
  theApp.SetJobServices(std::make_unique<CRawJobServices>());
  // The raw observation file, made at start-up, takes the shell's records.
  theApp.SetRawFileServices(std::make_unique<CRawFileProgramServices>());
  // The coordinate database and the point pick of the main frame.
  theApp.SetPointScreens(std::make_unique<CJobDataScreens>());
  // The map: the map window's view, the map's host and the job's markers. It lives until the
  // process ends (the graphics kit's renderer outlives no static destructor order).
  auto* map = new tw::mapview::ProgramMap;
  map->Install();
  return AfxWinMain(argc, argv);
}
