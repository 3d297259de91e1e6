// The field program's start: the application object, its services and the framework's entry,
// shared by both builds of the program.

#include <memory>

#include "app/gnss/G2ShellServices.h"
#include "app/gnssui/GeoSelectDlg.h"
#include "app/gnssui/RawFileConverter.h"
#include "app/jobdata/JobDataScreens.h"
#include "app/mapview/FigureTools.h"
#include "app/mapview/JobNeighbours.h"
#include "app/mapview/MapScreensProgram.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/ProgramMap.h"
#include "app/rawdata/FigureProgram.h"
#include "app/rawdata/Figures.h"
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

// The map tools reach the job's figure model through this.
class ProgramFigureTools : public tw::mapview::FigureTools {
 public:
  explicit ProgramFigureTools(CFigureJobServices* services) : services_(services) {}
  int HasSpline(const figure_rec* fig) override { return CFigures::HasSpline(fig); }
  int ArcSweep(const PNT* s, const PNT* c, const PNT* e, int dir) override { return CFigures::ArcSweep(s, c, e, dir); }
  double SegmentLength(const segment_pnt* node) override { return CFigures::SegmentLength(node, 1); }
  double FigureLength(const figure_rec* fig) override { return CFigures::FigureLength(fig, 1); }
  figure_rec* NewFigureRecord() override {
    CFigures* f = services_->Figures();
    return f ? f->NewFigureRecord() : FigureTools::NewFigureRecord();
  }
  void DeleteFigure(figure_rec* fig, int fromTable) override {
    if (CFigures* f = services_->Figures()) f->DeleteFigure(fig, fromTable);
    else FigureTools::DeleteFigure(fig, fromTable);
  }
  segment_pnt* ReverseFigure(figure_rec* fig, segment_pnt* node) override {
    CFigures* f = services_->Figures();
    return f ? f->ReverseFigure(fig, node) : node;
  }
  int GetArcRadius(const segment_pnt* node, double* radius) override { return CFigures::GetArcRadius(node, radius); }
  int ArcDirection(const PNT* s, const PNT* c, const PNT* e, int longArc) override {
    return CFigures::ArcDirection(s, c, e, longArc);
  }
  int SegmentXY(const segment_pnt* node, double station, PNT* out) override {
    return CFigures::SegmentXY(node, station, 0.0, out);
  }
  figure_rec* AddPoint(PNT* record, int lineCommand, FEATURE_CONTROL* feature, figure_rec* fig, int longArc) override {
    CFigures* f = services_->Figures();
    return f ? f->AddPoint(record, lineCommand, feature, fig, 0, longArc) : nullptr;
  }
  void DrawAll() override {
    if (CFigures* f = services_->Figures()) f->DrawAll();
  }
  void DrawFigure(figure_rec* fig, long segment, int arrow) override {
    if (CFigures* f = services_->Figures()) f->DrawFigure(fig, segment, arrow);
  }
  void DrawSegment(segment_pnt* node, long segment, int arrows) override {
    if (CFigures* f = services_->Figures()) f->DrawSegment(node, segment, arrows);
  }

 private:
  CFigureJobServices* services_;
};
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
  // The map tool bars the main frame docks over the map, drawing in the map's model.
  static tw::mapview::ProgramMapTools mapTools;
  tw::shell::SetMapTools(&mapTools);
  tw::mapview::SetToolsMap(map->Model(), nullptr);
  static ProgramFigureTools figureTools(figureServices);
  tw::mapview::SetFigureTools(&figureTools);
  // The figures draw, highlight and erase through the map's model, and the map asks the figure
  // model about nodes (picks by key, the current node, arcs and spline runs).
  figureServices->SetMapModel(map->Model());
  map->SetFigureNeighbours(figureServices->FigureNeighbours());
  return AfxWinMain(argc, argv);
}
