/*
 * Ties the raw observation file to the running application. The host answers look the application
 * up at call time, keep no pointer to it, and fall back to a neutral value when it or a part of it
 * is absent. The services object owns the host, the one CTDSRaw built on it and the seam, so shell
 * records and job point records reach the same file object. Opening a job replays its raw file
 * first and only then restores the next point name and the station setup, because both come from
 * what the replay found.
 */
#include "app/rawdata/RawProgram.h"

#include <cmath>
#include <cstdio>
#include <cwchar>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/PromptCalls.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/NDCView.h"
#include "app/rawdata/RawToolbar.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/LindquayDoc.h"
#include "app/shell/MainFrm.h"
#include "app/totalstation/T2.h"
#include "platform/system/SystemTime.h"
#include "platform/system/TextCodec.h"

namespace {

CSvPnts* JobPoints(CLindquayApp* app) { return app ? dynamic_cast<CSvPnts*>(app->GetPointsBase()) : nullptr; }

// Null as soon as the application, the view or the model is absent; both sketch methods below
// accept that.
NDCModel* MapModel() {
  CLindquayApp* app = GetLindquayApp();
  NDCView* view = app ? app->GetNDCView() : nullptr;
  return view ? view->GetNDCModel() : nullptr;
}

constexpr const char* kSightLayer = "Raw File";
constexpr int kJobInfoPpm = 5;  // the job information's PPM text
constexpr int kSightColour = 4;

}  // namespace

// --- CRawProgramHost ---------------------------------------------------------------------------------

int CRawProgramHost::TimeStampOn() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->Settings().timeStamp : 0;
}

int CRawProgramHost::EpRecordOn() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->Settings().epRecord : 0;
}

// Without an application the answer is 8, which is neither 11 nor 12, so RawAngleFormFromJobUnit
// reads angles as packed degrees.
int CRawProgramHost::AngleUnit() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetSurveyUtility().m_nAngleUnit : 8;
}

CString CRawProgramHost::JobName() {
  CLindquayApp* app = GetLindquayApp();
  CLindquayDoc* doc = app ? app->GetDocument() : nullptr;
  if (doc && !doc->GetJobName().IsEmpty()) return doc->GetJobName();
  // Without the document at hand, the job folder the raw file lies in is named after the job.
  CTDSRaw* raw = app ? app->GetRawFile() : nullptr;
  if (!raw) return CString();
  const CString path = raw->GetFilePath();
  const int end = path.ReverseFind(L'\\');
  // Covers a path without a backslash (-1) and one whose only backslash comes first (0); neither
  // has a folder name to give.
  if (end <= 0) return CString();
  const int start = path.Left(end).ReverseFind(L'\\');
  // For C:\Jobs\Site1\a.raw, end is 13 and start is 7, so five characters from 8 give "Site1".
  // With a single backslash start is -1, and the text from the beginning up to end is taken.
  return path.Mid(start + 1, end - start - 1);
}

CString CRawProgramHost::ProgramNameAndVersion() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetBuildProd() + L" " + app->GetBuildVer() : CString(L"Varnel Layout");
}

tw::rawdata::RawTime CRawProgramHost::Now() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return tw::rawdata::RawTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

// Compares with the texts the application loads at the time of the call, so the match is exact and
// follows whatever LoadText returns. An empty code is never a placeholder.
bool CRawProgramHost::IsPlaceholderCode(const CString& code) {
  CLindquayApp* app = GetLindquayApp();
  if (!app || code.IsEmpty()) return false;
  return code == app->LoadText(22087) || code == app->LoadText(22088);
}

double CRawProgramHost::InstrumentPpm() {
  CLindquayApp* app = GetLindquayApp();
  if (!app) return 0.0;
  const CString text = app->GetJobInfo()[kJobInfoPpm];
  // wcstod stops at the first character that is no part of a number: "12.5 ppm" gives 12.5 and an
  // empty text gives 0. It also accepts "inf" and "nan", which the next line turns into 0.
  const double ppm = std::wcstod(text.GetString(), nullptr);
  return std::isfinite(ppm) ? ppm : 0.0;
}

double CRawProgramHost::PrismConstant() {
  CLindquayApp* app = GetLindquayApp();
  T2* t2 = app ? app->GetT2() : nullptr;
  if (!t2) return 0.0;
  return app->GetSurveyUtility().ConvertLength(t2->GetPrismOffset(4), 1, 0);
}

void CRawProgramHost::Trace(const CString& line) { std::fprintf(stderr, "%s\n", tw::WideToUtf8(line.str()).c_str()); }

TSC_STAT* CRawProgramHost::State() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetState() : nullptr;
}

// When the point is not found, out is left untouched, so callers must test the result before using
// it.
bool CRawProgramHost::GetPoint(const CString& name, PNT& out) {
  CSvPnts* points = JobPoints(GetLindquayApp());
  CgPointLQ* p = points ? points->NameLookup(name) : nullptr;
  if (!p) return false;
  p->getPnt(&out);
  return true;
}

bool CRawProgramHost::StorePoint(const PNT& pnt) {
  CSvPnts* points = JobPoints(GetLindquayApp());
  if (!points) return false;
  // The points base takes a pointer to a point it may change; the copy keeps the caller's point as
  // it was.
  PNT copy = pnt;
  if (points->StorePoint(&copy, 1, 0, 0, 0, 0, 0, 0, 0) == 1) return true;
  // A refused point is reported in the trace with the points base's own status text, not in a box,
  // so a replay storing many points runs on without stopping.
  CString message, detail, third;
  points->GetStatusText(message, detail, third);
  Trace(L"Raw file: point " + CString(pnt.name) + L" not stored: " + message + L" " + detail);
  return false;
}

bool CRawProgramHost::DeletePoint(const CString& name) {
  CSvPnts* points = JobPoints(GetLindquayApp());
  CgPointLQ* p = points ? points->NameLookup(name) : nullptr;
  if (!p) return false;
  points->DeletePoint(p);
  return true;
}

int CRawProgramHost::AlphaNumericIds() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->Settings().alphaNumericIds : 0;
}

int CRawProgramHost::PointIdRangeMin() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->Settings().pointIdRangeMin : 1;
}

void CRawProgramHost::SetNextPointId(const CString& name) { tw::jobdata::GetSeams().survey->SetNextPointId(name); }

void CRawProgramHost::CheckFreeMemory() {
  if (CLindquayApp* app = GetLindquayApp()) app->CheckFreeMemory(1024, 1);
}

// Must run before DrawSightLine in a drawing pass, since it obtains the layer key the lines are
// inserted under. Without a map the key becomes 0, and DrawSightLine then draws nothing.
void CRawProgramHost::ClearSightLines() {
  NDCModel* model = MapModel();
  m_sightLayer = model ? model->BeginSketch(kSightLayer) : 0;
}

void CRawProgramHost::DrawSightLine(const PNT& from, const PNT& to) {
  NDCModel* model = MapModel();
  if (!model || !m_sightLayer) return;
  model->InsertLineSegment(m_sightLayer, &from, &to, kSightColour, "- -", 1.0, 0);
}

// --- CRawDataSeam --------------------------------------------------------------------------------------

void CRawDataSeam::WriteDeletePoint(const PNT& pnt) { raw_.WriteDeletePoint(pnt.name); }
void CRawDataSeam::WriteNote(const CString& text) { raw_.WriteNote(text); }
void CRawDataSeam::WriteAdjustedPoint(const PNT& pnt) { raw_.WriteAdjustedPoint(&pnt); }
void CRawDataSeam::WriteStorePoint(const PNT& pnt) { raw_.WriteStorePoint(&pnt); }
void CRawDataSeam::ShowPendingError(const CString& message, const CString& detail, const CString& third) {
  CString text = detail;
  // The third text goes on a line of its own and is left out when empty, so the box has no blank
  // last line.
  if (!third.IsEmpty()) text += L"\n" + third;
  tw::jobdata::prompts::ShowNotice(message, text);
}

// --- CRawFileProgramServices ----------------------------------------------------------------------------

CRawFileProgramServices::CRawFileProgramServices() { tw::jobdata::SetRawFileSeam(&seam_); }

// The registration is cleared only while it still points at this object's seam. If another
// services object has registered its own in the meantime, that one stays in force; otherwise the
// pointer would outlive seam_.
CRawFileProgramServices::~CRawFileProgramServices() {
  if (tw::jobdata::GetSeams().raw == &seam_) tw::jobdata::SetRawFileSeam(nullptr);
}

void CRawFileProgramServices::WriteJobHeader(int withProgramNote) {
  raw_.ForgetHeights();
  raw_.WriteJobHeader(withProgramNote);
}

void CRawFileProgramServices::WriteMode(int dirFmt, int lenUnit, int angUnit, double scale, int curvature) {
  raw_.WriteMode(dirFmt, lenUnit, angUnit, scale, curvature);
}

void CRawFileProgramServices::WriteNote(const CString& text) { raw_.WriteNote(text); }

CRawToolbar& CRawFileProgramServices::Editor() {
  if (!editor_) {
    CLindquayApp* app = GetLindquayApp();
    // The main frame is looked up when the viewer is first wanted, not when the services are
    // built. editor_ is declared after raw_, so it is destroyed before the file object it was
    // given.
    editor_ = std::make_unique<CRawToolbar>(raw_, app ? app->GetMainFrame() : nullptr);
  }
  return *editor_;
}

void CRawFileProgramServices::ShowRawFileEditor() { Editor().Open(); }

void CRawFileProgramServices::AddComment() { Editor().AddComment(); }

// --- CRawJobServices -------------------------------------------------------------------------------------

void CRawJobServices::OpenRawFile(const CString& path, int encrypt) {
  (void)encrypt;  // writers write plain lines; the reader takes both forms whatever the job says
  CLindquayApp* app = GetLindquayApp();
  CTDSRaw* raw = app ? app->GetRawFile() : nullptr;
  if (!raw) return;
  // On failure the next point name and the setup stay as they are. Both restores read results the
  // replay leaves in the file object, so they cannot be moved ahead of it.
  if (!raw->OpenAndProcess(path, 1)) return;
  raw->RestoreNextPointId();
  // The survey goes on from the station the file ends with.
  raw->RestoreSetup();
}
