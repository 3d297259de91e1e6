// The field program: the application object and the framework's entry.

#include <memory>

#include "app/jobdata/JobDataScreens.h"
#include "app/jobdata/JobDataServices.h"
#include "app/shell/LindquayApp.h"

namespace {
CLindquayApp theApp;
}

int main(int argc, char** argv) {
  // The job's data answers the shell's job services.
  theApp.SetJobServices(std::make_unique<CJobDataServices>());
  // The coordinate database and the point pick of the main frame.
  theApp.SetPointScreens(std::make_unique<CJobDataScreens>());
  return AfxWinMain(argc, argv);
}
