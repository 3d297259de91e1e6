// The field program's start: the application object, its services and the framework's entry,
// shared by both builds of the program.

#include <memory>

#include "app/gnssui/GeoSelectDlg.h"
#include "app/gnssui/RawFileConverter.h"
#include "app/jobdata/JobDataScreens.h"
#include "app/mapview/ProgramMap.h"
#include "app/rawdata/FigureProgram.h"
#include "app/rawdata/RawProgram.h"
#include "app/rawdata/TDSRaw.h"
#include "app/shell/LindquayApp.h"
#include "app/ProgramMain.h"

namespace {
// The raw file converts GNSS points again through the application's converter; made before
// the application object, so it outlives the raw file the application holds.
CRawFileConverter rawFileConverter;
CLindquayApp theApp;
}  // namespace

int RunFieldProgram(int argc, char** argv) {
  // The job's data answers the shell's job services; opening a job also opens its raw file,
  // its automap list and its figures. An ASCII import puts the job's coordinate system in force.
  auto jobServices = std::make_unique<CFigureJobServices>();
  jobServices->SetLoadJobSystem([] {
    CString reason;
    rawFileConverter.LoadJobSystem(reason);
  });
  theApp.SetJobServices(std::move(jobServices));
  // The raw observation file, made at start-up, takes the shell's records.
  auto rawFile = std::make_unique<CRawFileProgramServices>();
  rawFile->SetConverter(&rawFileConverter);
  theApp.SetRawFileServices(std::move(rawFile));
  // A coordinate system chosen for the job is recorded in its raw file (with the survey's
  // vertical adjustment as it stands).
  CGeoSelectDlg::SetRawRecordWriter({[](const CString& group, const CString& key) {
                                       if (CTDSRaw* raw = theApp.GetRawFile()) raw->WriteCoordSystem(group, key);
                                     },
                                     [](int, const CString& geoid) {
                                       if (CTDSRaw* raw = theApp.GetRawFile())
                                         raw->WriteVertTransform(theApp.GetState(), geoid);
                                     }});
  // The coordinate database and the point pick of the main frame.
  theApp.SetPointScreens(std::make_unique<CJobDataScreens>());
  // The map: the map window's view, the map's host and the job's markers. It lives until the
  // process ends (the graphics kit's renderer outlives no static destructor order).
  auto* map = new tw::mapview::ProgramMap;
  map->Install();
  return AfxWinMain(argc, argv);
}
