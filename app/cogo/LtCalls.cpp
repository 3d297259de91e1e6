/*
 * Passes the requests of the transformation's dialogs on to the raw file, the GNSS receiver, the
 * coordinate converter and the job's points. Nothing is kept between calls: the application and
 * its raw file are looked up each time, and a write without a raw file returns 0.
 */
#include "app/cogo/LtCalls.h"

#include "app/gnss/G2.h"
#include "app/gnss/G2ShellServices.h"
#include "app/gnssui/GPSPosition.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/measure/TravDefineDlg.h"
#include "app/rawdata/RawRecord.h"
#include "app/rawdata/TDSRaw.h"
#include "app/shell/LindquayApp.h"
#include "platform/system/TextCodec.h"
#include "tools/calc/Crds.h"

namespace tw::cogo::lt {
namespace {

CTDSRaw* RawFile() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetRawFile() : nullptr;
}

}  // namespace

int WriteNote(const CString& text) {
  CTDSRaw* raw = RawFile();
  return raw ? raw->WriteNote(text) : 0;
}

int WriteHorizTransform(const TSC_STAT* state) {
  CTDSRaw* raw = RawFile();
  return raw ? raw->WriteHorizTransform(state) : 0;
}

// The geoid name comes from the converter as narrow text and is widened for the record.
int WriteVertTransform(const TSC_STAT* state) {
  CTDSRaw* raw = RawFile();
  if (!raw) return 0;
  return raw->WriteVertTransform(state, CString(tw::AnsiToWide(TheConverter().GetGeoidName()).c_str()));
}

int WriteTransformPair(const CString& name, int use, double residualH, double residualV) {
  CTDSRaw* raw = RawFile();
  return raw ? raw->WriteTransformPair(name, use, residualH, residualV) : 0;
}

int WriteTransformRefPoint(const CString& name, double n, double e, double el) {
  CTDSRaw* raw = RawFile();
  return raw ? raw->WriteTransformRefPoint(name, n, e, el) : 0;
}

int IsRecordableName(const CString& name) { return tw::rawdata::raw_isWritableName(name) ? 1 : 0; }

// Without a raw file the two passes are skipped, but the setup is still cleared and the figures
// are still redrawn. Drawing comes last so that it follows the re-processing.
void RecomputeJob() {
  if (CTDSRaw* raw = RawFile()) {
    raw->ProcessFile(CTDSRaw::kDrawMap, CString(), 1);
    raw->ProcessFile(CTDSRaw::kRecompute, CString(), 1);
  }
  tw::jobdata::Seams& seams = tw::jobdata::GetSeams();
  seams.survey->ClearSetup();
  seams.figures->DrawAll();
}

int IsReceiverConnected() {
  CLindquayApp* app = GetLindquayApp();
  return app && app->GetGnssServices().IsConnected() ? 1 : 0;
}

// The outputs are written only on success; when 0 is returned the caller's variables keep their
// values.
int LatestPosition(double& latitude, double& longitude, double& height) {
  G2* receiver = ProgramReceiver();
  G2Data data;
  if (!receiver || receiver->GetLatestData(data) != 1 || data.Kind != 1 || data.Position.SolutionType == gnss::kSolNone)
    return 0;
  latitude = data.Position.Latitude, longitude = data.Position.Longitude, height = data.Position.Height;
  return 1;
}

// The height enters only the elevation factor; the grid factor depends on latitude and longitude
// alone.
int ScaleFactors(double latitude, double longitude, double height, double& grid, double& elevation) {
  grid = TheConverter().GetGridScaleFactor(latitude, longitude);
  elevation = TheConverter().GetHeightScaleFactor(latitude, longitude, height);
  return 1;
}

// The search position carries only the plan coordinates; its other members stay as crds_initPnt
// sets them.
CString FindNearestPoint(double northing, double easting, double maxDistance) {
  PNT at, found;
  crds_initPnt(&at);
  at.N = northing;
  at.E = easting;
  CTravDefineDlg::FindNearestPoint(&found, &at, maxDistance);
  return CString(found.name);
}

}  // namespace tw::cogo::lt
