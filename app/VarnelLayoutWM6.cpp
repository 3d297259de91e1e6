// The field program: the application object and the framework's entry.

#include <memory>

#include "app/jobdata/JobDataServices.h"
#include "app/mapview/ProgramMap.h"
#include "app/shell/LindquayApp.h"

namespace {
CLindquayApp theApp;
}

int main(int argc, char** argv) {
  // The job's data answers the shell's job services.
  theApp.SetJobServices(std::make_unique<CJobDataServices>());
  // The map: the map window's view, the map's host and the job's markers. It lives until the
  // process ends (the graphics kit's renderer outlives no static destructor order).
  auto* map = new tw::mapview::ProgramMap;
  map->Install();
  return AfxWinMain(argc, argv);
}
