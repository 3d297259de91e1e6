/*
 * Carries measured GNSS points into the open job and gives the GNSS manager its way to the
 * application, the survey, the map and the user-interface thread. GnssPointStore keeps no state:
 * its static methods look up the application, the job's points, the figures and the raw file at
 * the time of the call. GnssProgramServices mainly forwards to it, to the coordinate converter or
 * to the application. Order matters for a new point: AddToFigure and FixRecords read it back from
 * the job by name, so Store has to come before them, and StoreDirect moves the next name on only
 * after a successful store.
 */
#include "app/measure/GnssProgram.h"

#include <cwchar>

#include "app/gnssui/GPSConfig.h"
#include "app/gnssui/GPSPosition.h"
#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/SvPnts.h"
#include "app/mapview/NDCView.h"
#include "app/measure/InstProfDlg.h"
#include "app/measure/ProgramObjects.h"
#include "app/measure/SurveyManager.h"
#include "app/rawdata/Figures.h"
#include "app/rawdata/TDSRaw.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"
#include "app/shell/SurveyUtility.h"
#include "platform/framework/UiThread.h"
#include "tools/base/FeatureCodeFile.h"

namespace {

using namespace tw::measure::program;

// Unit 0 in ConvertLength is the job's own unit. Without an application the metres pass through
// unchanged.
double MetresToJob(double metres) {
  return App() ? App()->GetSurveyUtility().ConvertLength(metres, kMetre, 0) : metres;
}

}  // namespace

// --- The store route -----------------------------------------------------------------------------

int GnssPointStore::NextPointName(CString& name, CString& code) {
  SurveyManager* survey = SurveyManager::Instance();
  CSvPnts* points = JobPoints();
  if (!survey || !points || !points->GetPoints()) return 0;
  name = survey->GetNextPointIdStr();
  // Emptied first, so that without an application the caller gets an empty code and not the one it
  // passed in.
  code.Empty();
  if (CLindquayApp* app = App()) app->GetCurrentCode(code);
  return name.IsEmpty() ? 0 : 1;
}

int GnssPointStore::PointNameRange(double& minimum, double& maximum) {
  CLindquayApp* app = App();
  // When names are alphanumeric the two limits are left untouched, so a caller must test the
  // result before using them.
  if (!app || app->Settings().alphaNumericIds) return 0;
  minimum = app->Settings().pointIdRangeMin;
  maximum = app->Settings().pointIdRangeMax;
  return 1;
}

int GnssPointStore::CurrentDtmAttribute() {
  const FEATURE_CONTROL* feature = App() ? App()->GetCurrentFeature() : nullptr;
  // No application, no current feature and a flag other than 1 all end at 12.
  return feature && feature->surfaceFlag == 1 ? 2 : 12;
}

int GnssPointStore::Store(PNT& point, int dtmAttribute, int lineworkMode) {
  CSvPnts* points = JobPoints();
  if (!points || !points->GetPoints()) return 0;
  // Only a result of exactly 1 from StorePoint counts as stored; its other results become 0.
  return points->StorePoint(&point, 1, 1, crds_roleMeas(), dtmAttribute, 0, 0, lineworkMode, 1) == 1 ? 1 : 0;
}

int GnssPointStore::AddToFigure(const CString& name, int lineworkMode) {
  CLindquayApp* app = App();
  CFigures* figures = Figures();
  CSvPnts* points = JobPoints();
  // The point is taken from the job by its name, so the figure receives it as it was stored. An
  // empty or unknown name ends in 0 with the figures unchanged.
  CgPointLQ* stored = points && !name.IsEmpty() ? points->NameLookup(name.GetString()) : nullptr;
  if (!figures || !stored) return 0;
  PNT pnt;
  crds_initPnt(&pnt);
  stored->getPnt(&pnt);
  figure_rec* figure =
      figures->AddPoint(&pnt, lineworkMode, app->GetCurrentFeature(), figures->GetCurrentFigure(), 0, 0);
  if (!figure) return 0;
  // AddPoint may answer with another figure than the one passed in; making it current lets the
  // next point continue the same line.
  figures->SetCurrentFigure(figure->figNum);
  return 1;
}

void GnssPointStore::Advance(const CString& name) {
  if (SurveyManager* survey = SurveyManager::Instance()) survey->SetNextPointIdStr(name, 0);
}

int GnssPointStore::StoreDirect(PNT& point) {
  CLindquayApp* app = App();
  const int mode = app ? app->GetLineworkMode() : 0;
  // The mode is read once, so the store and the figure work with the same value. A failed store
  // leaves the figure, the mode and the next name as they were.
  if (Store(point, CurrentDtmAttribute(), mode) != 1) return 0;
  // The result is not used: a point that no figure took is still stored, and the method still
  // answers 1.
  if (mode != 0) AddToFigure(point.name, mode);
  if (mode == 2334 && app) app->SetLineworkMode(2332);
  Advance(point.name);
  return 1;
}

int GnssPointStore::WriteRover(gnssui::CGPSConfig& config, const Rover& rover) {
  CTDSRaw* raw = RawFile();
  if (!raw) return 0;
  const gnssui::MeasureNeighbours::RoverRecords& r = rover.records;
  GnssRoverRaw out;
  out.pnt = r.point;
  out.measuredHeight = MetresToJob(rover.measuredHeight);
  out.antennaL1Height = MetresToJob(rover.l1Height);
  out.timeHhmmss = r.timeHhmmss;
  out.latitude = r.mean.Latitude;
  out.longitude = r.mean.Longitude;
  out.height = r.mean.Height;
  // Without a fix the baseline and covariance keep the values a new GnssRoverRaw starts with.
  if (const G2DataPosition* fix = rover.fix) {
    // Converting one metre yields the factor for all the baseline and covariance values. In a job
    // in international feet it is about 3.2808, so a baseline part of 100 m becomes 328.08.
    const double unit = MetresToJob(1.0);
    out.baselineX = fix->BaselineX * unit;
    out.baselineY = fix->BaselineY * unit;
    out.baselineZ = fix->BaselineZ * unit;
    // The receiver's matrix (row by row, 3 x 3), in the unit squared.
    const double* c = fix->Covariance;
    // Covariances are squared lengths and need the factor twice: with 3.2808 it is about 10.764,
    // so 0.0001 square metres become about 0.00108 square feet.
    const double u2 = unit * unit;
    // An element sits at row * 3 + column, so YZ is 1 * 3 + 2 = 5. The matrix is symmetric, and
    // elements 3, 6 and 7 would only repeat 1, 2 and 5.
    out.covXX = c[0] * u2, out.covXY = c[1] * u2, out.covXZ = c[2] * u2;
    out.covYY = c[4] * u2, out.covYZ = c[5] * u2, out.covZZ = c[8] * u2;
  }
  out.sigmaN = MetresToJob(r.mean.SigmaNorth);
  out.sigmaE = MetresToJob(r.mean.SigmaEast);
  out.sigmaH = MetresToJob(r.mean.SigmaUp);
  out.satellites = r.mean.FewestSatellites;
  out.hdop = r.mean.WorstHdop;
  out.vdop = r.mean.WorstVdop;
  const CString code = config.SolutionCodeText(r.mean.LowestSolution);
  // The record wants a number: wcstol reads the leading digits, so a text of "4" gives 4, and a
  // text without digits gives 0 just as an empty one does.
  out.solutionCode = code.IsEmpty() ? 0 : static_cast<int>(std::wcstol(code.GetString(), nullptr, 10));
  out.epochs = r.mean.Epochs;
  out.obs = {r.azimuth, r.zenith, r.slope, 0.0};
  out.stake = r.stake;
  out.toleranceNote = config.BuildToleranceNote();
  // A point of fixes without a height has no elevation, and its record says why.
  if (!IsDefinedValue(r.mean.Height)) out.statusText = L"No height: the receiver gave none";
  return raw->WriteGnssRover(out);
}

gnssui::MeasureNeighbours::RoverRecords GnssPointStore::FixRecords(const CString& name, const G2Data& fix) {
  gnssui::MeasureNeighbours::RoverRecords r;
  // The record starts blank and is replaced as a whole when the job holds a point of this name.
  crds_initPnt(&r.point);
  if (CSvPnts* points = JobPoints()) {
    if (CgPointLQ* stored = !name.IsEmpty() ? points->NameLookup(name.GetString()) : nullptr) stored->getPnt(&r.point);
  }
  // Still unnamed means that the job had no such point; the record then carries the name alone,
  // with the coordinates as crds_initPnt left them.
  if (!r.point.name[0]) {
    std::wcsncpy(r.point.name, name.GetString(), 32);
    // wcsncpy writes no terminator when the name has 32 characters or more, so it is set here and
    // a longer name is cut.
    r.point.name[32] = 0;
  }
  const G2DataPosition& p = fix.Position;
  // With one epoch the mean is the fix itself, its own satellite count and DOPs are the fewest and
  // the worst, and start and end time are equal.
  r.mean.Epochs = 1;
  r.mean.Latitude = p.Latitude, r.mean.Longitude = p.Longitude, r.mean.Height = p.Height;
  r.mean.SigmaNorth = p.SigmaNorth, r.mean.SigmaEast = p.SigmaEast, r.mean.SigmaUp = p.SigmaHeight;
  r.mean.FewestSatellites = fix.Satellites.SatellitesUsed;
  r.mean.WorstHdop = fix.Satellites.HDOP, r.mean.WorstVdop = fix.Satellites.VDOP;
  r.mean.LowestSolution = p.SolutionType;
  r.mean.StartTime = r.mean.EndTime = p.Time;
  r.timeHhmmss = gnssui::GnssTimeOfDay(p.Time);
  return r;
}

// --- The manager's services ------------------------------------------------------------------------

GnssProgramServices::GnssProgramServices(std::function<gnssui::CGPSConfig&()> config,
                                         std::function<CGPSPosition&()> converter)
    : ConverterG2Services(std::move(converter)), m_config(std::move(config)) {}

int GnssProgramServices::SetMappingDirectory(const CString& caption) {
  return Converter().SetMappingDirectory(caption);
}

int GnssProgramServices::LoadJobSystem(int ask) { return Converter().LoadJobSystem(ask); }

int GnssProgramServices::CheckAutoRecord(const G2Data& data, double* northing, double* easting, double* elevation) {
  return Converter().CheckAutoRecord(data, northing, easting, elevation);
}

double GnssProgramServices::MetresToDisplay(double metres) { return MetresToJob(metres); }

double GnssProgramServices::DisplayToMetres(double length) {
  return App() ? App()->GetSurveyUtility().ConvertLength(length, 0, kMetre) : length;
}

void GnssProgramServices::CenterOnPoint(double northing, double easting, double elevation) {
  // The map's camera moves on the user-interface thread only.
  PostToUi([northing, easting, elevation] {
    // The view is looked up when the posted job runs, because it may have gone since the call. The
    // coordinates are captured by value for the same delay.
    NDCView* view = View();
    if (!view) return;
    PNT p;
    crds_initPnt(&p);
    p.N = northing, p.E = easting, p.Z = elevation;
    view->CenterOnPnt(&p, 0);
    view->UpdateMap(0);
  });
}

void GnssProgramServices::UpdateMap() {
  if (NDCView* view = View()) view->UpdateMap(0);
}

void GnssProgramServices::ClearOverlay() {
  if (NDCView* view = View()) view->ClearOverlay();
}

CString GnssProgramServices::GetNextPointId() {
  SurveyManager* survey = SurveyManager::Instance();
  return survey ? survey->GetNextPointIdStr() : CString();
}

void GnssProgramServices::SetNextPointId(const CString& id) { GnssPointStore::Advance(id); }

CString GnssProgramServices::GetCurrentCode() {
  CString code;
  if (CLindquayApp* app = App()) app->GetCurrentCode(code);
  return code;
}

// Turns the attribute 2 or 12 into 1 or 0, which keeps the rule for surface features in one place.
int GnssProgramServices::CurrentFeatureIsSurface() { return GnssPointStore::CurrentDtmAttribute() == 2 ? 1 : 0; }

int GnssProgramServices::GetLineworkMode() { return App() ? App()->GetLineworkMode() : 0; }

void GnssProgramServices::SetLineworkMode(int mode) {
  if (CLindquayApp* app = App()) app->SetLineworkMode(mode);
}

int GnssProgramServices::StorePoint(const CString& name, const CString& code, double easting, double northing,
                                    double elevation, int dtmAttribute, int lineworkMode) {
  PNT point;
  crds_initPnt(&point);
  std::wcsncpy(point.name, name.GetString(), 32);
  // Names are cut at 32 characters and codes at 65; the terminators are set by hand because
  // wcsncpy omits them on a full copy.
  point.name[32] = 0;
  std::wcsncpy(point.code, code.GetString(), 65);
  point.code[65] = 0;
  // The parameters come easting first, unlike CenterOnPoint, which takes northing first; swapped
  // arguments would compile unnoticed.
  point.E = easting, point.N = northing, point.Z = elevation;
  return GnssPointStore::Store(point, dtmAttribute, lineworkMode);
}

void GnssProgramServices::WriteGnssRover(const CString& name, const G2Data& data, double l1Height,
                                         double measuredHeight) {
  GnssPointStore::Rover rover;
  // Reads the point back by name, so StorePoint has to come first for the record to hold its
  // coordinates.
  rover.records = GnssPointStore::FixRecords(name, data);
  rover.l1Height = l1Height;
  rover.measuredHeight = measuredHeight;
  // Points into the caller's data without a copy; this holds because WriteRover finishes with it
  // before this method returns.
  rover.fix = &data.Position;
  GnssPointStore::WriteRover(Config(), rover);
}

int GnssProgramServices::AddToFigure(const CString& name, int lineworkMode) {
  return GnssPointStore::AddToFigure(name, lineworkMode);
}

void GnssProgramServices::PlaySound(int kind) {
  if (CLindquayApp* app = App()) app->playSound(kind);
}

int GnssProgramServices::AskYesNo(const CString& title, const CString& question) {
  CPrompt ask(title);
  return ask.AskYesNo(question) == 1 ? 1 : 0;
}

void GnssProgramServices::ShowNotice(const CString& title, const CString& text) { ShellShowMessage(title, text); }

void GnssProgramServices::RunInstrumentProfileDialog() {
  CInstProfDlg dialog;
  dialog.DoModal();
}

// The job can run after the caller has returned, so it must own what it uses, as the lambda in
// CenterOnPoint does.
void GnssProgramServices::PostToUi(std::function<void()> job) { tw::PostToUiThread(std::move(job)); }
