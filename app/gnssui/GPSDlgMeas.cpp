/*
 * Runs the modal measurement of one GNSS point, from the first fix to the written records.
 * OnInitDialog starts the averaging in the shared converter and turns on fix forwarding;
 * OnG2Message then feeds each forwarded fix to the converter until it reports the tolerance met.
 * OnOK turns the mean into job coordinates with transformation and offset, and hands the point to
 * one of two storing paths, which call WriteRecords once the point is accepted. Leave undoes what
 * OnInitDialog switched on, so the dialog must end through it. The installed neighbours and the
 * closed flag are program-wide state.
 */
#include "app/gnssui/GPSDlgMeas.h"

#include <atomic>
#include <cmath>
#include <ctime>

#include "app/gnssui/GPSPageText.h"
#include "app/gnssui/GnssSeam.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"
#include "app/shell/SurveyUtility.h"
#include "platform/framework/values/NullValue.h"
#include "tools/base/LoadStr.h"
#include "tools/calc/DCalc.h"
#include "platform/system/SeamInstalls.h"

namespace gnssui {
namespace {

constexpr UINT IDS_NO_VALUE = 26891;
constexpr UINT IDS_TITLE = 26894;
constexpr UINT IDS_STORE_KEY = 26895;
constexpr UINT IDS_CHECK_KEY = 26896;
constexpr UINT IDS_NAME_OUT_OF_RANGE = 26897;
constexpr UINT IDS_NAME_RANGE_CAPTION = 26898;
constexpr UINT IDS_ABANDON = 26900;
constexpr UINT IDS_STORE_PAIR_POINT = 26904;
constexpr UINT IDS_NO_HEIGHT = 26697;
constexpr int kStoreFlags = 1, kStakeFlags = 17, kPreNamedFlags = 0x8011;
constexpr COLORREF kRed = 255, kGreen = 0x8000;

MeasureNeighbours defaultNeighbours;
// Null means nothing is installed, and TheMeasureNeighbours then falls back to defaultNeighbours.
std::atomic<MeasureNeighbours*> installed{nullptr};
// The variable exists only so that the declaration runs during static initialisation.
const bool measureNeighboursDeclared = tw::DeclareSeams({"gnssui::MeasureNeighbours"});
std::atomic<int> measurementClosed{1};

// The id is assigned at run time by the system, so it can't be a case label; WindowProc compares
// against it instead. The static keeps it after the first call.
UINT G2Message() {
  static const UINT id = RegisterWindowMessage(L"G2_Message");
  return id;
}

CSurveyUtility* Units() {
  CLindquayApp* app = GetLindquayApp();
  return app ? &app->GetSurveyUtility() : nullptr;
}

// Without an application object the value is shown with three decimals, so 1.23456 reads 1.235.
CString Distance(double jobValue) {
  if (CSurveyUtility* u = Units()) return u->FormatDistance(jobValue);
  CString t;
  t.Format(L"%.3f", jobValue);
  return t;
}

}  // namespace

// Packs the time into decimal digits: 14:05:09 gives 140000 + 500 + 9 = 140509. A failed
// conversion gives 0, the same value as midnight.
int GnssTimeOfDay(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (!localtime_r(&t, &local)) return 0;
  return local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec;
}

// Without an application object lengths pass through unchanged, here and in JobToMetres, so the
// two stay inverse to each other.
double MeasureNeighbours::MetresToJob(double metres) {
  CSurveyUtility* u = Units();
  return u ? u->ConvertLength(metres, 1, 0) : metres;
}

double MeasureNeighbours::JobToMetres(double jobValue) {
  CSurveyUtility* u = Units();
  return u ? u->ConvertLength(jobValue, 0, 1) : jobValue;
}

MeasureNeighbours& TheMeasureNeighbours() {
  MeasureNeighbours* n = installed.load();
  return n ? *n : defaultNeighbours;
}
// The pointer is kept without taking ownership, so the object must outlive its installation. Null
// brings the defaults back.
void SetMeasureNeighbours(MeasureNeighbours* neighbours) {
  installed.store(neighbours);
  tw::MarkSeam("gnssui::MeasureNeighbours", neighbours);
}
int IsGnssMeasurementClosed() { return measurementClosed.load(); }

CGPSDlgMeas::CGPSDlgMeas(CGPSConfig* config, CGPSPosition* converter, CWnd* parent)
    : CXGDialog(pages::Portrait() ? 420 : 2420, parent), m_config(config), m_converter(converter) {
  m_status = m_horizontal = m_vertical = CLoadStr(IDS_NO_VALUE);
  crds_initPnt(&m_point);
}

// The mode has to be set before DoModal, because OnInitDialog already chooses the key label and
// the visible boxes by it.
INT_PTR CGPSDlgMeas::Run(int mode) {
  m_mode = mode;
  return DoModal();
}

int CGPSDlgMeas::AskYesNo(const CString& text, const CString& caption) {
  CPrompt prompt(caption, this);
  return prompt.AskYesNo(text);
}

void CGPSDlgMeas::ShowNotice(const CString& text, const CString& caption) {
  CPrompt prompt(caption, this);
  prompt.ShowNotice(text);
}

// A tolerance index outside 0 to 2 falls back to the first block, so a profile value of 3 uses
// Tol[0] and never reads past the three modes.
const GnssToleranceBlock& CGPSDlgMeas::Tolerance() const {
  const structProfileG2& p = m_config->Current();
  return p.Tol[p.Tolerance >= 0 && p.Tolerance < 3 ? p.Tolerance : 0];
}

BOOL CGPSDlgMeas::OnInitDialog() {
  GnssSeam& seam = TheGnssSeam();
  MeasureNeighbours& n = TheMeasureNeighbours();
  SetTitle(CLoadStr(IDS_TITLE));
  SetHelpPage(L"gps_measurement.htm");
  SetKeyLayout(1);
  const UINT leftKey = m_mode == kCheckShot ? IDS_CHECK_KEY : IDS_STORE_KEY;
  SetLeftKey(CLoadStr(leftKey), 594);
  CXGDialog::OnInitDialog();
  m_statusLabel.SubclassDlgItem(kStatus, this);
  m_statusLabel.SetFontBold(1);
  m_statusLabel.SetTextColor(kRed);
  crds_initPnt(&m_point);
  seam.SetDynamics(1);
  m_preNamed = 0;
  // The raw log gets kind 0 here at the start, kind 1 in WriteRecords and kind 2 in OnCancel. Name
  // and code are asked for only if the model takes annotations and PozTagging is off; if the
  // surveyor declines, no start annotation is written and the point counts as not named in
  // advance.
  if (seam.IsRawLogging()) {
    if (m_config->Model().PointAnnotations != 1 || seam.PozTagging()) {
      seam.AnnotateRawLog(0, CString(), CString());
    } else if (n.AskNameAndCode(m_point) == 1) {
      seam.AnnotateRawLog(0, m_point.name, m_point.code);
      m_preNamed = 1;
    }
  }
  G2Data latest;
  // Start and end both come from fix times, not the device clock, so the two ends of the noted
  // interval are comparable.
  if (seam.GetLatestData(latest)) m_start = latest.Position.Time;
  seam.SetMeasureForwarding(this, 1);
  m_done = 0;
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(FALSE);
  measurementClosed.store(0);
  // Auto-recording is not offered in these modes, matching OnOK, which ignores the box for them,
  // and StoreThroughDialogs returns for both before it reaches the pair step.
  if (m_mode == kCheckShot || m_mode == kStakeOut) {
    for (int id : {kAutoRecord, kPair})
      if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
  }
  const GnssToleranceBlock& t = Tolerance();
  m_converter->SetLBandStations(m_config->Current().Omnistar, (m_config->Model().CorrectionModes & 0x20) != 0);
  // The limits are handed over once, so the tolerance block active at opening governs the whole
  // measurement.
  m_converter->BeginAveraging(t.Solution, t.SVs, t.PDOP, t.ReferenceID, t.StdDevHorz, t.StdDevVert, t.Time,
                              t.Observations);
  m_mean = m_converter->GetAverage();
  ShowTexts();
  return TRUE;
}

void CGPSDlgMeas::ShowTexts() {
  // The offset and the auto-record state can be set without a window; the values are kept and only
  // the display is skipped.
  if (!GetSafeHwnd()) return;
  SetDlgItemText(kStatus, m_status);
  SetDlgItemText(kHorizontal, m_horizontal);
  SetDlgItemText(kVertical, m_vertical);
  CSurveyUtility* u = Units();
  CString az, hd, vd;
  if (u) {
    az = u->FormatAngle(m_azimuth, 1);
    hd = u->FormatDistance(m_horizDist);
    vd = u->FormatDistance(m_vertDist);
  }
  SetDlgItemText(kAzimuth, az);
  SetDlgItemText(kHorizDist, hd);
  SetDlgItemText(kVertDist, vd);
}

LRESULT CGPSDlgMeas::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == G2Message()) {
    OnG2Message();
    return 0;
  }
  return CXGDialog::WindowProc(message, wParam, lParam);
}

void CGPSDlgMeas::OnG2Message() {
  GnssSeam& seam = TheGnssSeam();
  // Once the tolerance is met, later messages are dropped. This freezes m_fix and m_mean at the
  // finishing epoch, whose time WriteRecords uses later.
  if (m_done || !seam.GetLatestData(m_fix)) return;
  if (m_converter->AddEpoch(m_fix, &m_mean) == 1) m_done = 1;
  MeasureNeighbours& n = TheMeasureNeighbours();
  m_status = m_mean.Text[1];
  // The worse of the two horizontal deviations is shown: 0.008 north and 0.012 east in metres
  // display 0.012 converted to the job unit.
  m_horizontal = Distance(n.MetresToJob(std::max(m_mean.SigmaNorth, m_mean.SigmaEast)));
  // Fixes without a height: the point will have no elevation, and the screen says so.
  m_vertical = m_mean.Epochs > 0 && !IsDefinedValue(m_mean.Elevation) ? CString(CLoadStr(IDS_NO_HEIGHT))
                                                                      : Distance(n.MetresToJob(m_mean.SigmaUp));
  ShowTexts();
  if (!m_done) return;
  seam.SetMeasureForwarding(this, 0);
  m_statusLabel.SetTextColor(kGreen);
  m_statusLabel.Invalidate();
  m_end = m_fix.Position.Time;
  if (CLindquayApp* app = GetLindquayApp()) app->playSound(2);
  // The button must be enabled before it gets the focus, since a disabled window can't take it.
  if (CWnd* ok = GetDlgItem(IDOK)) {
    ok->EnableWindow(TRUE);
    ok->SetFocus();
  }
  // Stays the last step, because OnOK may end the dialog.
  if (seam.AutoStats()) OnOK();
}

void CGPSDlgMeas::OnAutoRecord(int ticked) {
  m_autoRecord = ticked ? 1 : 0;
  // Auto-recording leaves OnOK before any offset or pair is handled, so both are cleared and their
  // fields disabled.
  if (m_autoRecord) {
    m_pair = 0;
    m_azimuth = m_horizDist = m_vertDist = 0.0;
    if (GetSafeHwnd()) CheckDlgButton(kPair, 0);
  }
  if (GetSafeHwnd()) {
    for (int id : {kPair, kAzimuth, kHorizDist, kVertDist})
      if (CWnd* w = GetDlgItem(id)) w->EnableWindow(m_autoRecord ? FALSE : TRUE);
    // Auto-recording needs no finished average, so OK is available at once; unticking disables it
    // again unless the tolerance has already been met.
    if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(m_autoRecord || m_done ? TRUE : FALSE);
  }
  ShowTexts();
}

void CGPSDlgMeas::SetOffset(double azimuth, double horizontal, double vertical) {
  m_azimuth = azimuth;
  m_horizDist = horizontal;
  m_vertDist = vertical;
  ShowTexts();
}

// The angle is atan2(horizontal, vertical), with the vertical part as the reference axis: 3 across
// and 4 up give slope 5 and zenith 36.87, while 0 across and 2 down give 180.
void CGPSDlgMeas::OffsetObservation(double horizontal, double vertical, double* slope, double* zenith) {
  *slope = std::hypot(horizontal, vertical);
  // Measured from the zenith: a level offset is 90; no offset at all stays 90 as well.
  *zenith = horizontal == 0.0 && vertical == 0.0 ? 90.0 : std::atan2(horizontal, vertical) * 180.0 / M_PI;
}

BOOL CGPSDlgMeas::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  CSurveyUtility* u = Units();
  if (code == EN_KILLFOCUS && u && (id == kAzimuth || id == kHorizDist || id == kVertDist)) {
    CString text;
    GetDlgItemText(id, text);
    if (id == kAzimuth) m_azimuth = u->ParseAngle(text);
    if (id == kHorizDist) m_horizDist = u->ParseDistance(text);
    if (id == kVertDist) m_vertDist = u->ParseDistance(text);
    // Input that parses to infinity or not-a-number becomes 0, so it can't spread into the
    // coordinates; ShowTexts then shows the value really in use.
    for (double* v : {&m_azimuth, &m_horizDist, &m_vertDist})
      if (!std::isfinite(*v)) *v = 0.0;
    ShowTexts();
    return TRUE;
  }
  if (code == BN_CLICKED && id == kAutoRecord) {
    OnAutoRecord(IsDlgButtonChecked(kAutoRecord) ? 1 : 0);
    return TRUE;
  }
  if (code == BN_CLICKED && id == kPair) {
    m_pair = IsDlgButtonChecked(kPair) ? 1 : 0;
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

void CGPSDlgMeas::OnOK() {
  GnssSeam& seam = TheGnssSeam();
  MeasureNeighbours& n = TheMeasureNeighbours();
  // This path works without a finished average. The rule is given to the converter before
  // auto-recording is switched on, with a distance in mode 1 and a time in every other mode.
  if (m_autoRecord && m_mode != kStakeOut && m_mode != kCheckShot) {
    const GnssToleranceBlock& t = Tolerance();
    const structProfileG2& p = m_config->Current();
    if (p.AutoRecordMode == 1)
      m_converter->SetAutoRecordRule(t.Solution, t.SVs, t.PDOP, t.ReferenceID, 1, p.AutoRecordDistance);
    else m_converter->SetAutoRecordRule(t.Solution, t.SVs, t.PDOP, t.ReferenceID, 0, p.AutoRecordTime);
    seam.SetAutoRecord(1);
    Leave(IDOK);
    return;
  }
  if (!m_done) return;
  // Fixes without a height give a point without an elevation: no transformation or offset
  // makes one.
  const bool elevation = IsDefinedValue(m_mean.Elevation);
  // Each attempt starts again from the metric mean. If storing is declined and OK is pressed
  // again, the transformation and the offset are therefore not applied twice.
  m_mean.JobNorthing = n.MetresToJob(m_mean.Northing);
  m_mean.JobEasting = n.MetresToJob(m_mean.Easting);
  m_mean.JobElevation = elevation ? n.MetresToJob(m_mean.Elevation) : kNullValue;
  // The transformation gets 0 in place of a missing elevation, and the result is set back to the
  // null value afterwards.
  double e = m_mean.JobEasting, nn = m_mean.JobNorthing, z = elevation ? m_mean.JobElevation : 0.0;
  // With the pair box ticked the coordinates stay untransformed, and StartPair later receives them
  // that way, including any offset.
  if (!m_pair) n.Transform(e, nn, z);
  if (!elevation) z = kNullValue;
  if (m_horizDist != 0.0 || m_vertDist != 0.0) {
    PNT from{}, to{};
    crds_initPnt(&from);
    crds_initPnt(&to);
    from.E = e;
    from.N = nn;
    from.Z = z;
    // Easting and northing change only if the traverse succeeds. The vertical part is added
    // separately: elevation 102.5 with offset -1.2 gives 101.3.
    if (dcalc_trav(&from, m_azimuth, m_horizDist, &to)) {
      e = to.E;
      nn = to.N;
    }
    if (elevation) z += m_vertDist;
  }
  m_mean.JobNorthing = nn;
  m_mean.JobEasting = e;
  m_mean.JobElevation = z;
  m_point.E = e;
  m_point.N = nn;
  m_point.Z = z;
  // Stake-out and check shots always take their own path.
  int result = 0;
  if (seam.AutoStore() && m_mode != kStakeOut && m_mode != kCheckShot) result = StoreDirect();
  else result = StoreThroughDialogs();
  // Any result but 1 leaves the dialog open with the mean intact, so the surveyor can try again.
  if (result != 1) return;
  Leave(IDOK);
}

int CGPSDlgMeas::StoreThroughDialogs() {
  MeasureNeighbours& n = TheMeasureNeighbours();
  const int flags = m_preNamed ? kPreNamedFlags : kStoreFlags;
  if (m_mode == kStakeOut) {
    // Answers 0 and 1 both write the details and records before moving to the next target, but
    // only 0 goes through the store dialog, where declining returns to the measurement. Unlisted
    // answers close without storing.
    switch (n.ShowStakeReport(m_point)) {
      case 0: {
        n.MakeStakedPointName(m_point);
        if (n.StorePointDialog(m_point, m_preNamed ? kPreNamedFlags : kStakeFlags) != 1) return 0;
        n.RecordStakeDetails(m_point);
        WriteRecords();
        n.NextTarget();
        return 1;
      }
      case 1:
        n.RecordStakeDetails(m_point);
        WriteRecords();
        n.NextTarget();
        return 1;
      case 2: return 0;
      default: return 1;
    }
  }
  if (m_mode == kCheckShot) {
    int result = 1;
    if (n.CheckShot(m_point) == 1) {
      if (n.StorePointDialog(m_point, flags) == 1) WriteRecords();
      else result = 0;
    }
    n.EndCheckShotMode();
    return result;
  }
  int stored = 0;
  // Declining this question skips only the storing; the pair is started either way, and the dialog
  // then closes.
  if (!m_pair || AskYesNo(CLoadStr(IDS_STORE_PAIR_POINT), GetTitle()) == 1) {
    stored = n.StorePointDialog(m_point, flags) == 1;
    if (stored) WriteRecords();
  }
  if (m_pair) {
    n.StartPair(m_mean.JobEasting, m_mean.JobNorthing, m_mean.JobElevation);
    return 1;
  }
  return stored;
}

int CGPSDlgMeas::StoreDirect() {
  MeasureNeighbours& n = TheMeasureNeighbours();
  CString name, code;
  if (!n.NextPointName(name, code)) return StoreThroughDialogs();
  double minimum = 0, maximum = 0;
  if (n.PointNameRange(minimum, maximum)) {
    wchar_t* end = nullptr;
    double v = std::wcstod(name.GetString(), &end);
    // The whole name must be a number within the inclusive range. With 1 to 100, "12a" fails
    // because parsing stops at the a, an empty name because nothing is parsed, and "105" because
    // it is too large.
    if (end == name.GetString() || *end || v < minimum || v > maximum) {
      CString text;
      text.Format(CLoadStr(IDS_NAME_OUT_OF_RANGE).GetString(), name.GetString(), minimum, maximum);
      ShowNotice(text, CLoadStr(IDS_NAME_RANGE_CAPTION));
      // The measurement is not lost: the surveyor names it in the store dialog.
      return StoreThroughDialogs();
    }
  }
  // wcsncpy writes no terminator when the source fills the count, so it is set by hand; names are
  // cut at 32 characters and codes at 65.
  wcsncpy(m_point.name, name.GetString(), 32);
  m_point.name[32] = 0;
  wcsncpy(m_point.code, code.GetString(), 65);
  m_point.code[65] = 0;
  if (n.StorePointDirect(m_point) != 1) return 0;
  WriteRecords();
  return 1;
}

// Must run after the point has its final name and code, since the annotation and the rover records
// copy them from m_point.
void CGPSDlgMeas::WriteRecords() {
  GnssSeam& seam = TheGnssSeam();
  MeasureNeighbours& n = TheMeasureNeighbours();
  n.SetGeodetic(m_point, m_mean);
  if (seam.IsRawLogging()) {
    seam.AnnotateRawLog(1, m_point.name, m_point.code);
    CString note;
    note.Format(L"PP Time: StartWeek=%d,StartSec=%.1f,StopWeek=%d,StopSec=%.1f", seam.GetGpsWeek(m_start),
                seam.GetGpsSecondsOfWeek(m_start), seam.GetGpsWeek(m_end), seam.GetGpsSecondsOfWeek(m_end));
    n.WriteNote(note);
  }
  MeasureNeighbours::RoverRecords r;
  r.point = m_point;
  r.mean = m_mean;
  r.stake = m_mode == kStakeOut ? 1 : 0;
  r.timeHhmmss = GnssTimeOfDay(m_fix.Position.Time);
  r.azimuth = m_azimuth;
  OffsetObservation(m_horizDist, m_vertDist, &r.slope, &r.zenith);
  n.WriteGnssRover(r);
}

// Forwarding is stopped before EndDialog so that no further fixes are directed at a closing
// window. Stopping it again after a finished measurement is expected here.
void CGPSDlgMeas::Leave(int result) {
  GnssSeam& seam = TheGnssSeam();
  seam.SetMeasureForwarding(this, 0);
  seam.SetDynamics(0);
  measurementClosed.store(1);
  EndDialog(result);
}

void CGPSDlgMeas::OnCancel() {
  // Anything but a yes keeps the measurement running, with its average untouched.
  if (AskYesNo(CLoadStr(IDS_ABANDON), CLoadStr(IDS_TITLE)) != 1) return;
  if (m_mode == kCheckShot) TheMeasureNeighbours().EndCheckShotMode();
  GnssSeam& seam = TheGnssSeam();
  if (seam.IsRawLogging()) seam.AnnotateRawLog(2, m_point.name, m_point.code);
  Leave(IDCANCEL);
}

}  // namespace gnssui
