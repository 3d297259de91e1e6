// The field program: the application object and the framework's entry.

#include <memory>

#include "app/jobdata/JobDataScreens.h"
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
  return AfxWinMain(argc, argv);
}
