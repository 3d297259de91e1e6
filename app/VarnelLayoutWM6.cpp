// The field program: the application object and the framework's entry.

#include <memory>

#include "app/gnssui/RawFileConverter.h"
#include "app/rawdata/RawProgram.h"
#include "app/shell/LindquayApp.h"

namespace {
// The raw file converts GNSS points again through the application's converter; made before
// the application object, so it outlives the raw file the application holds.
CRawFileConverter rawFileConverter;
CLindquayApp theApp;
}  // namespace

int main(int argc, char** argv) {
  // The job's data answers the shell's job services; opening a job also opens its raw file.
  theApp.SetJobServices(std::make_unique<CRawJobServices>());
  // The raw observation file, made at start-up, takes the shell's records.
  auto rawFile = std::make_unique<CRawFileProgramServices>();
  rawFile->SetConverter(&rawFileConverter);
  theApp.SetRawFileServices(std::move(rawFile));
  return AfxWinMain(argc, argv);
}
