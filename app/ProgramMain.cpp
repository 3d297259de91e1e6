// The field program's start: the application object, its services and the framework's entry,
// shared by both builds of the program.

#include <memory>

#include "app/gnss/G2ShellServices.h"
#include "app/gnssui/GeoSelectDlg.h"
#include "app/gnssui/RawFileConverter.h"
#include "app/jobdata/JobDataScreens.h"
#include "app/mapview/JobNeighbours.h"
#include "app/mapview/MapScreensProgram.h"
#include "app/mapview/ProgramMap.h"
#include "app/rawdata/FigureProgram.h"
#include "app/rawdata/JobModelProgram.h"
#include "app/rawdata/RawProgram.h"
#include "app/rawdata/TDSRaw.h"
#include "app/shell/LindquayApp.h"
#include "app/ProgramMain.h"
#include "app/totalstation/T2Program.h"

namespace {
// The raw file converts GNSS points again through the application's converter; made before
// the application object, so it outlives the raw file the application holds.
CRawFileConverter rawFileConverter;
CLindquayApp theApp;
// The GNSS manager: made in main, after the application object, so it goes first; the shell
// disconnects the receiver at shut-down.
G2& TheG2() {
  static G2 manager;
  return manager;
}
}  // namespace

int RunFieldProgram(int argc, char** argv) {
  // The job's data answers the shell's job services; opening a job also opens its raw file,
  // its automap list and its figures. An ASCII import puts the job's coordinate system in force.
  // The background maps are restored, stored and removed with the job by their manager.
  auto jobServices = std::make_unique<tw::mapview::WithBackgroundMaps<CFigureJobServices>>();
  // The background layers are filed in the job's document and the DXF export reads the job's
  // points, figures and feature codes.
  CFigures* figures = jobServices->Figures();
  tw::mapview::InstallJobNeighbours([figures]() -> const figure_rec* { return figures->GetFirstFigure(); });
  // The LandXML layer of the background map manager is the job model's import.
  tw::rawdata::InstallProgramLandXmlLayer();
  CFigureJobServices* figureServices = jobServices.get();
  jobServices->SetLoadJobSystem([] {
    CString reason;
    rawFileConverter.LoadJobSystem(reason);
  });
  theApp.SetJobServices(std::move(jobServices));
  theApp.SetMapScreens(std::make_unique<tw::mapview::ProgramMapScreens>());
  theApp.SetGnssServices(std::make_unique<CG2ShellServices>(TheG2()));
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
  // The total-station object and its profiles in the program settings.
  theApp.SetTotalStationServices(std::make_unique<CT2ProgramServices>(theApp));
  // The coordinate database and the point pick of the main frame.
  theApp.SetPointScreens(std::make_unique<CJobDataScreens>());
  // The map: the map window's view, the map's host and the job's markers. It lives until the
  // process ends (the graphics kit's renderer outlives no static destructor order).
  auto* map = new tw::mapview::ProgramMap;
  map->Install();
  tw::mapview::SetProgramMapModel(map->Model());
  // The figures draw, highlight and erase through the map's model, and the map asks the figure
  // model about nodes (picks by key, the current node, arcs and spline runs).
  figureServices->SetMapModel(map->Model());
  // The job model (alignments, parcels, surfaces, templates) draws on the same map.
  tw::rawdata::InstallModelDrawing(map->Model());
  map->SetFigureNeighbours(figureServices->FigureNeighbours());
  return AfxWinMain(argc, argv);
}
