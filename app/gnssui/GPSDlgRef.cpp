/*
 * Sets a base receiver's position, either as the mean of its own fixes or from entered or picked
 * coordinates. In the averaging dialog each G2 message passes the converter's check and then joins
 * running sums; in the other, one array holds geodetic and grid values, and UpdateDisplay
 * recomputes the half that is not being entered. On success, OK in either dialog edits the
 * profile, writes the base records and ends in Complete. Positions are held in degrees and metres,
 * and become job units only for display and for job or base records.
 */
#include "app/gnssui/GPSDlgRef.h"

#include <cmath>

#include "app/gnssui/GPSPosition.h"
#include "app/gnssui/GnssSeam.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"
#include "app/shell/SurveyUtility.h"
#include "platform/framework/values/NullValue.h"
#include "tools/base/LoadStr.h"

namespace gnssui {
namespace {

CString Text(UINT id) { return CLoadStr(id); }

// Windows hands out the same id to everyone who registers this string, but only at run time, so
// WindowProc has to compare against it instead of using a constant case.
UINT G2Message() {
  static const UINT id = RegisterWindowMessage(L"G2_Message");
  return id;
}

// Null without an application object; the callers then fall back to plain number formatting and
// parsing.
CSurveyUtility* Units() {
  CLindquayApp* app = GetLindquayApp();
  return app ? &app->GetSurveyUtility() : nullptr;
}

// Degrees in the latitude (9) or longitude (10) format; metres or job units as a distance.
CString Angle(double degrees, int kind) {
  if (CSurveyUtility* u = Units()) return u->FormatAngle(degrees, 0, 6, kind);
  CString t;
  t.Format(L"%.8f", degrees);
  return t;
}
CString JobDistance(double jobValue) {
  if (CSurveyUtility* u = Units()) return u->FormatDistance(jobValue);
  CString t;
  t.Format(L"%.3f", jobValue);
  return t;
}
// A control that the loaded template does not have is skipped.
void Enable(CWnd* dialog, int id, BOOL on) {
  if (CWnd* w = dialog->GetDlgItem(id)) w->EnableWindow(on);
}
void Show(CWnd* dialog, int id, BOOL on) {
  if (CWnd* w = dialog->GetDlgItem(id)) w->ShowWindow(on ? SW_SHOW : SW_HIDE);
}

}  // namespace

// fmod keeps the sign and leaves a value between -360 and 360, so one shift by 360 is enough:
// 359.5 becomes -0.5, and -180 becomes 180, the end of the range that is kept.
double NormalizeLongitude(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d <= -180.0) d += 360.0;
  return d;
}

// --- What both share ----------------------------------------------------------------------------------

int CGPSRefDialog::AskYesNo(const CString& text) {
  CPrompt prompt(GetTitle(), this);
  return prompt.AskYesNo(text);
}

void CGPSRefDialog::ShowNotice(const CString& text) {
  CPrompt prompt(GetTitle(), this);
  prompt.ShowNotice(text);
}

// The base class is named explicitly: a plain OnOK or OnCancel would call the derived dialog's
// override, which itself ends up here.
void CGPSRefDialog::Leave(int result) {
  if (result == IDOK) CXGDialog::OnOK();
  else CXGDialog::OnCancel();
}

// Takes metres and converts the heights to job units here, so callers must not convert first;
// latitude and longitude stay in degrees. A null stored point leaves hasPoint unset, and the
// records then describe a position without a job point.
void CGPSRefDialog::WriteBase(const PNT* stored, double latitude, double longitude, double height) {
  MeasureNeighbours& n = TheMeasureNeighbours();
  MeasureNeighbours::BaseRecords base;
  if (stored) {
    base.point = *stored;
    base.hasPoint = 1;
  }
  base.l1Height = n.MetresToJob(m_config->GetAntennaHeight(1));
  base.measuredHeight = n.MetresToJob(m_config->GetAntennaHeight(0));
  base.latitude = latitude;
  base.longitude = longitude;
  base.height = n.MetresToJob(height);
  n.WriteGnssBase(base);
}

void CGPSRefDialog::Complete() {
  if (GetSafeHwnd()) Invalidate();
  TheGnssSeam().SetReferencePositionSet();
  m_config->ShowLinkPage();
  Leave(IDOK);
}

// --- The mean of the receiver's own fixes -----------------------------------------------------------

CGPSDlgRefAuto::CGPSDlgRefAuto(CGPSConfig* config, CGPSPosition* converter, CWnd* parent)
    : CGPSRefDialog(GetLindquayApp() && GetLindquayApp()->IsLandscape() ? 2684 : 465, config, parent),
      m_converter(converter) {
  // An empty name in m_jobPoint stands for "no job point"; UpdateDisplay and OnOK both test it.
  crds_initPnt(&m_jobPoint);
}

BOOL CGPSDlgRefAuto::OnInitDialog() {
  SetTitle(Text(26926));
  SetKeyLayout(3);
  SetLeftKey(Text(26927), 594);
  SetMiddleKey(Text(26928), 0);
  SetHelpPage(L"Reference_Receiver_Position.htm");
  CXGDialog::OnInitDialog();
  // The coordinates are output only; the point name is the one field the user types.
  for (int id : {kLatitude, kLongitude, kHeight, kNorthing, kEasting, kElevation}) Enable(this, id, FALSE);
  Enable(this, kPointName, TRUE);
  return TRUE;
}

void CGPSDlgRefAuto::Start(int variant) {
  m_variant = variant;
  const BOOL tied = variant == 1;
  for (int id : {kPointName, kNorthing, kEasting, kElevation}) Show(this, id, tied);
  for (int id = 2746; id <= 2750; ++id) Show(this, id, tied);
  MeasureNeighbours& n = TheMeasureNeighbours();
  // Asked before the averaging and the receiver are touched, so that a refusal only closes the
  // dialog.
  if (n.LocalHorizontalInUse() && AskYesNo(Text(26929)) != 1) {
    Leave(IDCANCEL);
    return;
  }
  crds_initPnt(&m_jobPoint);
  // The sums are cleared before forwarding is switched on, so the first epoch to arrive finds a
  // count of 0 and becomes the reference for the longitudes.
  RestartAveraging();
  GnssSeam& seam = TheGnssSeam();
  seam.SetRover(-1);
  seam.StopLink();
  seam.SetReferenceForwarding(this, 1);
  UpdateDisplay(0);
}

// Clearing m_count is what makes the next accepted epoch refill m_first. The display is not
// refreshed here; the next epoch does that.
void CGPSDlgRefAuto::RestartAveraging() {
  m_count = 0;
  for (int i = 0; i < 3; ++i) m_first[i] = m_sum[i] = m_mean[i] = 0.0;
  m_minutes = 0.0;
  m_startTick = CGPSPosition::TickCount();
}

LRESULT CGPSDlgRefAuto::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == G2Message()) {
    OnG2Message();
    return 0;
  }
  return CXGDialog::WindowProc(message, wParam, lParam);
}

void CGPSDlgRefAuto::OnG2Message() {
  G2Data fix;
  if (!TheGnssSeam().GetLatestData(fix)) return;
  // One autonomous epoch at a time; the mean is this dialog's own.
  const GnssToleranceBlock& t = m_config->Current().Tol[0];
  // Begun anew for every message, so the converter never gathers more than one epoch and serves
  // only to accept or reject it against the first tolerance block.
  m_converter->BeginAveraging(gnss::kSolAutonomous, t.SVs, t.PDOP, 0, 1000.0, 1000.0, 0, 1);
  GnssPositionRecord record;
  const int accepted = m_converter->AddEpoch(fix, &record);
  // A reference station's position needs its height: a fix without one is not used.
  const bool height = IsDefinedValue(fix.Position.Height);
  // A rejected epoch leaves the count, the sums and the mean as they were; only the status text
  // changes.
  if (accepted == 1 && fix.Kind == 1 && height) {
    const G2DataPosition& p = fix.Position;
    if (m_count == 0) {
      m_first[0] = p.Latitude;
      m_first[1] = p.Longitude;
      m_first[2] = p.Height;
    }
    ++m_count;
    // The longitude as its difference from the first epoch's: a mean across 180 degrees stays
    // where the fixes are.
    m_sum[0] += p.Latitude;
    // With a first epoch at 179.9 and a second at -179.7, the difference of -359.6 becomes 0.4.
    // The mean is then 179.9 + 0.2 = 180.1, brought back to -179.9, where averaging the raw values
    // would give 0.1.
    m_sum[1] += NormalizeLongitude(p.Longitude - m_first[1]);
    m_sum[2] += p.Height;
    const double f = 1.0 / m_count;
    m_mean[0] = m_sum[0] * f;
    m_mean[1] = NormalizeLongitude(m_first[1] + m_sum[1] * f);
    m_mean[2] = m_sum[2] * f;
    // Whole seconds: 90,500 ms count as 90 s and show as 1.5 minutes.
    const uint32_t seconds = (CGPSPosition::TickCount() - m_startTick) / 1000u;
    m_minutes = seconds * (1.0 / 60);
    m_status.Format(Text(26932).GetString(), m_count, m_minutes);
  } else {
    // An epoch that was accepted but lacks a height gets its own reason, since the converter has
    // found nothing wrong with it.
    m_status = Text(26933) + (accepted == 1 && !height ? Text(26697) : record.Text[1]) + L".";
  }
  UpdateDisplay(1);
}

// The order of the ids is the index order of m_fields and must match WriteFields. Without a
// window, m_fields keeps what it has.
void CGPSDlgRefAuto::ReadFields() {
  if (!GetSafeHwnd()) return;
  const int ids[8] = {kLatitude, kLongitude, kHeight, kPointName, kNorthing, kEasting, kElevation, kStatus};
  for (int i = 0; i < 8; ++i) GetDlgItemText(ids[i], m_fields[i]);
}

void CGPSDlgRefAuto::WriteFields() {
  if (!GetSafeHwnd()) return;
  const int ids[8] = {kLatitude, kLongitude, kHeight, kPointName, kNorthing, kEasting, kElevation, kStatus};
  for (int i = 0; i < 8; ++i) SetDlgItemText(ids[i], m_fields[i]);
}

// With keep set, the fields are read back from the controls first, so an epoch arriving while a
// point name is being typed does not overwrite it. Without keep, the name and grid values are
// rebuilt from m_jobPoint. Status and mean are renewed either way.
void CGPSDlgRefAuto::UpdateDisplay(int keep) {
  if (GetSafeHwnd())
    if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(m_count != 0);
  if (keep) {
    ReadFields();
  } else {
    const bool named = m_jobPoint.name[0] != 0;
    m_fields[3] = m_jobPoint.name;
    m_fields[4] = named ? JobDistance(m_jobPoint.N) : CString();
    m_fields[5] = named ? JobDistance(m_jobPoint.E) : CString();
    m_fields[6] = named ? JobDistance(m_jobPoint.Z) : CString();
  }
  m_fields[7] = m_status;
  // A latitude or longitude of exactly 0 is read as "no mean yet", the state RestartAveraging
  // leaves.
  if (m_mean[0] != 0.0 && m_mean[1] != 0.0) {
    m_fields[0] = Angle(m_mean[0], 9);
    m_fields[1] = Angle(m_mean[1], 10);
    m_fields[2] = JobDistance(TheMeasureNeighbours().MetresToJob(m_mean[2]));
  } else {
    m_fields[0] = m_fields[1] = m_fields[2] = CString();
  }
  WriteFields();
}

// The lookup fills a local record, so a failed one cannot leave parts of a point in m_jobPoint. An
// empty or unknown name clears the job point, and the refresh then blanks the typed name too.
void CGPSDlgRefAuto::OnPointNameChanged() {
  ReadFields();
  PNT point;
  crds_initPnt(&point);
  if (!m_fields[3].IsEmpty() && TheMeasureNeighbours().LookupPoint(m_fields[3], point)) m_jobPoint = point;
  else crds_initPnt(&m_jobPoint);
  UpdateDisplay(0);
}

void CGPSDlgRefAuto::OnAntenna() {
  m_config->ShowAntennaPage(0);
  m_config->ValidateProfile();
  m_config->SaveSettings();
  // Fixes gathered before the visit to the antenna page are dropped.
  RestartAveraging();
}

// Forwarding stops first, so the mean cannot move while the questions that follow in OnOK are
// open. The profile is edited and saved before the conversion, so it holds the mean even when 0 is
// returned. The record comes back with grid values in job units but no name.
int CGPSDlgRefAuto::TakeMean(PNT& record) {
  TheGnssSeam().SetReferenceForwarding(this, 0);
  m_config->Edit([&](structProfileG2& p) {
    p.ReferenceLatitude = m_mean[0];
    p.ReferenceLongitude = m_mean[1];
    p.ReferenceHeight = m_mean[2];
  });
  m_config->SaveSettings();
  crds_initPnt(&record);
  double n = 0, e = 0, z = 0;
  if (m_converter->LlhToGrid(m_mean[0], m_mean[1], m_mean[2], &n, &e, &z) == 4) return 0;
  MeasureNeighbours& nb = TheMeasureNeighbours();
  record.N = nb.MetresToJob(n);
  record.E = nb.MetresToJob(e);
  record.Z = nb.MetresToJob(z);
  return 1;
}

void CGPSDlgRefAuto::Finish() {
  m_status = Text(26938);
  UpdateDisplay(0);
  Complete();
}

void CGPSDlgRefAuto::OnOK() {
  // Needed besides the disabled button: a restart sets the count to 0 without refreshing the
  // display, so the button may still be enabled.
  if (m_count == 0) return;
  MeasureNeighbours& n = TheMeasureNeighbours();
  // Checked before TakeMean, because that stops the averaging; here the user can still enter a
  // name while epochs keep coming in.
  if (m_variant == 1 && m_jobPoint.name[0] == 0) {
    ShowNotice(Text(26944));
    return;
  }
  PNT record;
  if (!TakeMean(record)) {
    ShowNotice(m_converter->GetLastError());
    return;
  }
  if (m_variant == 0) {
    int stored = 0;
    // Storing the point is optional in this variant. If the user declines or the store dialog does
    // not return 1, the set-up still finishes, with base records that carry no point.
    if (AskYesNo(Text(26935)) == 1 && n.StorePointDialog(record, 1) == 1) {
      // TakeMean sets no name, so record.name is usable only after StorePointDialog has succeeded.
      n.SetPointGeodetic(record.name, m_mean[0], m_mean[1], m_mean[2]);
      stored = 1;
    }
    WriteBase(stored ? &record : nullptr, m_mean[0], m_mean[1], m_mean[2]);
    Finish();
    return;
  }
  // Tied to the job point: the measured point is stored, then paired with the job point.
  ShowNotice(Text(26940));
  if (n.StorePointDialog(record, 1) != 1) return;  // stays open, the averaging stopped
  n.SetPointGeodetic(record.name, m_mean[0], m_mean[1], m_mean[2]);
  // The pair joins two versions of one place: the job point's own coordinates and the mean
  // converted to grid. Both pair records are written before the transformation is recomputed.
  MeasureNeighbours::ControlPair pair;
  pair.jobPoint = m_jobPoint;
  pair.measured = record;
  WriteBase(&record, m_mean[0], m_mean[1], m_mean[2]);
  n.WriteTransformPair(pair);
  n.WriteTransformRefPoint(pair);
  n.RecomputeLocalTransform(m_mean[0], m_mean[1], m_mean[2]);
  Finish();
}

void CGPSDlgRefAuto::OnCancel() {
  // The dialog is only hidden when modeless, so without this epochs would go on arriving at it.
  TheGnssSeam().SetReferenceForwarding(this, 0);
  Leave(IDCANCEL);
}

BOOL CGPSDlgRefAuto::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == kMiddleKey) return RestartAveraging(), TRUE;
  if (id == kAntenna && code == BN_CLICKED) return OnAntenna(), TRUE;
  // The name is looked up when the field loses the focus, not at each keystroke.
  if (id == kPointName && code == EN_KILLFOCUS) return OnPointNameChanged(), TRUE;
  return CXGDialog::OnCommand(wParam, lParam);
}

// --- A known position ---------------------------------------------------------------------------------

CGPSDlgRefKnown* CGPSDlgRefKnown::s_instance = nullptr;

CGPSDlgRefKnown::CGPSDlgRefKnown(CGPSConfig* config, CGPSPosition* converter, CWnd* parent)
    : CGPSRefDialog(GetLindquayApp() && GetLindquayApp()->IsLandscape() ? 2681 : 2683, config, parent),
      m_converter(converter) {
  crds_initPnt(&m_pickedPoint);
  // The latest dialog made becomes the instance; the destructor clears the pointer only if it
  // still refers to the dialog being destroyed.
  s_instance = this;
}

CGPSDlgRefKnown::~CGPSDlgRefKnown() {
  if (s_instance == this) s_instance = nullptr;
}

BOOL CGPSDlgRefKnown::OnInitDialog() {
  SetTitle(Text(26967));
  SetKeyLayout(1);
  SetLeftKey(Text(26968), 594);
  SetHelpPage(L"Reference_Receiver_Position.htm");
  CXGDialog::OnInitDialog();
  Start();
  return TRUE;
}

// Only the geodetic half is loaded from the profile. Mode 0 makes UpdateDisplay compute the grid
// half from it, so values left from an earlier use do not survive.
void CGPSDlgRefKnown::Start() {
  const structProfileG2& p = m_config->Current();
  m_mode = 0;
  m_values[0] = p.ReferenceLatitude;
  m_values[1] = p.ReferenceLongitude;
  m_values[2] = p.ReferenceHeight;
  m_picked = 0;
  UpdateDisplay();
}

void CGPSDlgRefKnown::SetEntryMode(int mode) {
  m_mode = mode ? 1 : 0;
  UpdateDisplay();
}

// Indexes 0 to 2 are latitude, longitude and height, 3 to 5 northing, easting and elevation in
// metres. The mode says which half is the source; the other is overwritten by the conversion. If
// that fails, the computed half shows the failure text, the source half stays visible for
// correction and OK is disabled.
void CGPSDlgRefKnown::UpdateDisplay() {
  double* v = m_values;
  if (m_mode == 0) m_failed = m_converter->LlhToGrid(v[0], v[1], v[2], &v[3], &v[4], &v[5]) != 1;
  else m_failed = m_converter->GridToLlh(v[3], v[4], v[5], &v[0], &v[1], &v[2]) != 1;
  MeasureNeighbours& n = TheMeasureNeighbours();
  const CString failed = Text(26969);
  const bool geodeticFailed = m_mode == 1 && m_failed, gridFailed = m_mode == 0 && m_failed;
  m_fields[0] = geodeticFailed ? failed : Angle(v[0], 9);
  m_fields[1] = geodeticFailed ? failed : Angle(v[1], 10);
  m_fields[2] = geodeticFailed ? failed : JobDistance(n.MetresToJob(v[2]));
  for (int i = 3; i < 6; ++i) m_fields[i] = gridFailed ? failed : JobDistance(n.MetresToJob(v[i]));
  // Values, texts and m_failed are complete by now, so they are right even without a window.
  if (!GetSafeHwnd()) return;
  for (int id : {kLatitude, kLongitude, kHeight}) Enable(this, id, m_mode == 0);
  for (int id : {kNorthing, kEasting, kElevation}) Enable(this, id, m_mode == 1);
  CheckRadioButton(kGeodeticEntry, kGridEntry, m_mode == 0 ? kGeodeticEntry : kGridEntry);
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(m_failed ? FALSE : TRUE);
  const int ids[6] = {kLatitude, kLongitude, kHeight, kNorthing, kEasting, kElevation};
  for (int i = 0; i < 6; ++i) SetDlgItemText(ids[i], m_fields[i]);
}

// Fields 0 and 1 are parsed as angles, 2 to 5 as distances in job units that are stored in metres.
// Only a field of the current mode's half has a lasting effect, as UpdateDisplay recomputes the
// other half.
void CGPSDlgRefKnown::EnterValue(int field, const CString& text) {
  if (field < 0 || field > 5) return;
  CSurveyUtility* u = Units();
  double value = 0.0;
  if (field <= 1) value = u ? u->ParseAngle(text, field == 0 ? 9 : 10, 6) : std::wcstod(text.GetString(), nullptr);
  else value = TheMeasureNeighbours().JobToMetres(u ? u->ReadDistance(text) : std::wcstod(text.GetString(), nullptr));
  // A value that is not finite or not defined is dropped, and the refresh puts the former text
  // back.
  if (std::isfinite(value) && defined(value)) m_values[field] = value;
  // After typing, the position no longer counts as the picked point, so OnOK will ask about
  // storing it.
  m_picked = 0;
  UpdateDisplay();
}

void CGPSDlgRefKnown::OnPickPoint() {
  if (GetSafeHwnd()) ShowWindow(SW_HIDE);
  // The callback looks the dialog up through Instance instead of capturing this, so an answer that
  // comes after the dialog is destroyed does nothing.
  TheMeasureNeighbours().PickPoint(Text(26975), [](const MeasureNeighbours::PickedPoint* picked) {
    if (CGPSDlgRefKnown* self = Instance()) self->OnPointPicked(picked);
  });
}

// A null pick keeps the current values but still forgets an earlier picked point. Each way out
// shows the dialog again, since OnPickPoint hid it.
void CGPSDlgRefKnown::OnPointPicked(const MeasureNeighbours::PickedPoint* picked) {
  m_picked = 0;
  auto showAgain = [this] {
    if (GetSafeHwnd()) ShowWindow(SW_SHOW);
  };
  if (!picked) return showAgain();
  MeasureNeighbours& n = TheMeasureNeighbours();
  double lat = picked->latitude, lon = picked->longitude, h = picked->height;
  if (!picked->hasGeodetic) {
    // Under the local transformation a job point's grid values are local ones: converting them
    // as projection grid would move the base by the transformation.
    const PNT& p = picked->point;
    if (n.LocalTransformActive() ||
        m_converter->GridToLlh(n.JobToMetres(p.N), n.JobToMetres(p.E), n.JobToMetres(p.Z), &lat, &lon, &h) != 1) {
      ShowNotice(Text(26976));
      return showAgain();
    }
    // Reached only for a point that had no geodetic position: the converted one is recorded under
    // its name.
    n.SetPointGeodetic(p.name, lat, lon, h);
  }
  m_pickedPoint = picked->point;
  m_picked = 1;
  m_values[0] = lat;
  m_values[1] = lon;
  m_values[2] = h;
  // Geodetic entry becomes the source, so the grid fields are recomputed from the latitude and
  // longitude rather than copied from the point.
  m_mode = 0;
  UpdateDisplay();
  showAgain();
}

void CGPSDlgRefKnown::OnAntenna() {
  m_config->ShowAntennaPage(0);
  m_config->ValidateProfile();
  m_config->SaveSettings();
}

void CGPSDlgRefKnown::OnOK() {
  if (m_failed) return;
  G2Data fix;
  // A fix without a position has nothing to compare with.
  if (TheGnssSeam().GetLatestData(fix) && fix.Position.SolutionType > 7) {
    // Both positions are turned into geocentric coordinates, so the distance is a straight line in
    // metres that includes the height difference. If the fix has no height, the entered one is
    // used for both.
    double a[3], b[3];
    const G2DataPosition& p = fix.Position;
    if (m_converter->LlhToXyz(m_values[0], m_values[1], m_values[2], &a[0], &a[1], &a[2]) != 1 ||
        // A fix without a height is compared across the ground only.
        m_converter->LlhToXyz(p.Latitude, p.Longitude, IsDefinedValue(p.Height) ? p.Height : m_values[2], &b[0], &b[1],
                              &b[2]) != 1) {
      ShowNotice(Text(26969));
      return;
    }
    const double d =
        std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
    // The 1e-6 m slack absorbs the geocentric round trip of a position typed exactly 900 m away.
    if (d > kMaxDistance + 1e-6) {
      CString text;
      // Passed in kilometres: 1250 m goes into the text as 1.25.
      text.Format(Text(26977).GetString(), d * 0.001);
      ShowNotice(text);
      return;
    }
  }
  m_config->Edit([&](structProfileG2& p) {
    p.ReferenceLatitude = m_values[0];
    p.ReferenceLongitude = m_values[1];
    p.ReferenceHeight = m_values[2];
  });
  MeasureNeighbours& n = TheMeasureNeighbours();
  PNT record;
  crds_initPnt(&record);
  record.N = n.MetresToJob(m_values[3]);
  record.E = n.MetresToJob(m_values[4]);
  record.Z = n.MetresToJob(m_values[5]);
  int named = 0;
  // A picked point already has a name, so nothing is asked or stored and only the name is taken
  // over. The coordinates in the record remain the converted ones set above.
  if (m_picked) {
    wcsncpy(record.name, m_pickedPoint.name, 32);
    named = 1;
  } else if (AskYesNo(Text(26978)) == 1 && n.StorePointDialog(record, 1) == 1) {
    n.SetPointGeodetic(record.name, m_values[0], m_values[1], m_values[2]);
    named = 1;
  }
  WriteBase(named ? &record : nullptr, m_values[0], m_values[1], m_values[2]);
  Complete();
}

void CGPSDlgRefKnown::OnCancel() { Leave(IDCANCEL); }

BOOL CGPSDlgRefKnown::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == kGeodeticEntry && code == BN_CLICKED) return SetEntryMode(0), TRUE;
  if (id == kGridEntry && code == BN_CLICKED) return SetEntryMode(1), TRUE;
  if (id == kPick && code == BN_CLICKED) return OnPickPoint(), TRUE;
  if (id == kAntenna && code == BN_CLICKED) return OnAntenna(), TRUE;
  if (code == EN_KILLFOCUS) {
    const int ids[6] = {kLatitude, kLongitude, kHeight, kNorthing, kEasting, kElevation};
    for (int i = 0; i < 6; ++i) {
      if (ids[i] != id) continue;
      CString text;
      GetDlgItemText(id, text);
      // Merely passing through a field must not count as typing. A stored 12.3456 m shown as
      // 12.346 would otherwise be parsed back as 12.346, and the picked point would be forgotten.
      if (text != m_fields[i]) EnterValue(i, text);
      return TRUE;
    }
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

}  // namespace gnssui
