/*
 * Shows live GPS state in three grid dialogs: the current position, the receiver's hardware texts
 * and the correction link. Each sets its title and keys, runs CXGDialog::OnInitDialog, creates the
 * grid and is then driven by a timer whose ticks fetch the latest G2Data from the global seam and
 * rewrite the cells. The position rows are laid down when the page opens, those of the other two
 * on the first data with Kind 1. Later ticks change values by row number only, so the row order
 * has to stay the same from one fill to the next.
 */
#include "app/gnssui/GPSStatusDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

#include "app/gnss/GnssTime.h"
#include "app/gnssui/GPSDlgMeas.h"
#include "app/gnssui/GPSPosition.h"
#include "app/gnssui/GnssSeam.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/SurveyUtility.h"
#include "platform/framework/values/NullValue.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/LoadStr.h"

namespace gnssui {
namespace {

// A COLORREF holds red in its low byte (0x00BBGGRR), so 255 is full red and not blue.
constexpr COLORREF kRed = 255;
constexpr UINT IDS_NOT_AVAILABLE = 26745;
constexpr UINT IDS_NO_HEIGHT = 26697;
constexpr int kLBandLink = 2048;

CSurveyUtility* Units() {
  CLindquayApp* app = GetLindquayApp();
  return app ? &app->GetSurveyUtility() : nullptr;
}

CString Format(const wchar_t* format, double value) {
  CString t;
  t.Format(format, value);
  return t;
}
CString FormatInt(const wchar_t* format, int value) {
  CString t;
  t.Format(format, value);
  return t;
}
CString FormatText(UINT id, double value) { return Format(CLoadStr(id).GetString(), value); }
CString FormatTextInt(UINT id, int value) { return FormatInt(CLoadStr(id).GetString(), value); }

// A job-unit length as the job shows distances.
CString Distance(double jobValue) {
  if (CSurveyUtility* u = Units()) return u->FormatDistance(jobValue);
  return Format(L"%.3f", jobValue);
}
// Degrees in the job's latitude (9) or longitude (10) format.
CString Angle(double degrees, int kind) {
  if (CSurveyUtility* u = Units()) return u->FormatAngle(degrees, 0, 6, kind);
  return Format(L"%.8f", degrees);
}

bool LocalFields(int64_t time, std::tm& local) {
  const std::time_t t = static_cast<std::time_t>(time);
  return localtime_r(&t, &local) != nullptr;
}

}  // namespace

// --- The base ----------------------------------------------------------------------------------

CGPSStatusDialog::CGPSStatusDialog(UINT templateId, CWnd* parent)
    : CXGDialog(templateId, parent), m_grid(std::make_unique<CGridCtrl>()) {
  // The row list is built on a reference to the grid, so the grid is made first, in the
  // initialiser list.
  m_rows = std::make_unique<CStatusList>(*m_grid);
}

CGPSStatusDialog::~CGPSStatusDialog() = default;

void CGPSStatusDialog::CreateList() {
  // The rectangle is only provisional: OnPaint places the list in the area PaintAndLayout hands
  // back. The dialog is the parent window, so this has to run after its own window exists.
  m_grid->Create(CRect(0, 0, 10, 10), this, kList);
  m_bLayoutDirty = 1;
}

void CGPSStatusDialog::OnPaint() {
  CRect r;
  if (!PaintAndLayout(r)) return;
  if (m_grid->GetSafeHwnd()) m_rows->Place(r);
}

// --- Position ----------------------------------------------------------------------------------

CGPSDlgDatumInfo::CGPSDlgDatumInfo(CGPSConfig* config, CGPSPosition* converter, CWnd* parent)
    : CGPSStatusDialog(464, parent), m_config(config), m_converter(converter) {}

BOOL CGPSDlgDatumInfo::OnInitDialog() {
  SetTitle(CLoadStr(26678));
  SetHelpPage(L"GPS_Position_Information.htm");
  SetKeyLayout(2);
  SetRightKey(CLoadStr(2629), 594);
  CXGDialog::OnInitDialog();
  CreateList();
  CStatusList& list = List();
  list.SetUp();
  CSurveyUtility* u = Units();
  // The grid rows take the job's axis labels in its coordinate order (these texts without units).
  static const UINT kLabels[kRowCount] = {26679, 26680, 26681, 26694, 26695, 26946, 26947, 26948, 26682,
                                          26683, 26684, 26685, 26686, 26687, 26688, 26689, 26690};
  for (int row = 0; row < kRowCount; ++row) {
    CString label = CLoadStr(kLabels[row]);
    if (row >= kAxis0 && row <= kAxis2 && u) label = u->GetCoordinateLabel(row - kAxis0);
    list.AddRow(label);
  }
  Refresh();
  list.SizeColumns(0, 5);
  SetTimer(kTimer, 1000);
  return TRUE;
}

void CGPSDlgDatumInfo::OnTimer(UINT_PTR id) {
  if (id == kTimer) {
    Refresh();
    return;
  }
  CXGDialog::OnTimer(id);
}

void CGPSDlgDatumInfo::Show(int row, const CString& text, int red) {
  const int groupEnd = row == kBaseline || row == kGeoid || row == kSatellites;
  List().SetValue(row, text, red ? kRed : CLR_DEFAULT, groupEnd);
}

void CGPSDlgDatumInfo::Refresh() {
  GnssSeam& seam = TheGnssSeam();
  MeasureNeighbours& n = TheMeasureNeighbours();
  G2Data data;
  // Without data the cells keep what they last showed, and the next tick tries again.
  if (!seam.GetLatestData(data)) return;
  const G2DataPosition& p = data.Position;
  if (p.SolutionType == gnss::kSolNone) {
    const CString none = CLoadStr(26692);
    // Both loops rely on the row numbers from kLatitude to kAxis2 and from kSolution to
    // kSatellites being consecutive; a row added inside either range gets this text too.
    for (int row = kLatitude; row <= kAxis2; ++row) Show(row, none, 1);
    for (int row = kSolution; row <= kSatellites; ++row) Show(row, none, 1);
    // The driver's word on why there is none (a refused fix, records it does not read).
    if (!data.ReceiverStatus.IsEmpty()) Show(kSolution, data.ReceiverStatus, 1);
  } else {
    Show(kLatitude, Angle(p.Latitude, 9));
    Show(kLongitude, Angle(p.Longitude, 10));
    // A fix whose sentence gave no height has none: the screen says so, and no elevation is
    // made of it.
    const bool height = IsDefinedValue(p.Height);
    const CString noHeight = CLoadStr(IDS_NO_HEIGHT);
    if (height) Show(kHeight, Distance(n.MetresToJob(p.Height)));
    else Show(kHeight, noHeight, 1);
    Show(kAntenna, Distance(n.MetresToJob(m_config->GetAntennaHeight(0))));
    // The length of the vector in metres: components 3, 4 and 12 give 13. It is shown for the two
    // RTK solutions only, and an exact 0 counts as no baseline.
    const double baseline =
        std::sqrt(p.BaselineX * p.BaselineX + p.BaselineY * p.BaselineY + p.BaselineZ * p.BaselineZ);
    const bool rtk = p.SolutionType == gnss::kSolRtkFloat || p.SolutionType == gnss::kSolRtkFixed;
    Show(kBaseline, rtk && baseline != 0.0 ? Distance(n.MetresToJob(baseline)) : CString(CLoadStr(26696)));
    double north = 0, east = 0, up = 0;
    // The missing converter is tested first, so the call is never made through null. A result of 4
    // is the failure case, and all three axis rows then carry the same text.
    if (!m_converter || m_converter->LlhToGrid(p.Latitude, p.Longitude, p.Height, &north, &east, &up) == 4) {
      const CString failed = CLoadStr(26691);
      for (int row = kAxis0; row <= kAxis2; ++row) Show(row, failed, 1);
    } else {
      // The order matters: the grid values become job units before Transform works on them in
      // place. Transform takes east first, while SetCoordinates below takes north first. Without a
      // height, up enters as 0.0 so that the transform has a number to work with, and the
      // elevation row is overwritten with the no-height text further down.
      north = n.MetresToJob(north);
      east = n.MetresToJob(east);
      up = height ? n.MetresToJob(up) : 0.0;
      n.Transform(east, north, up);
      if (CSurveyUtility* u = Units()) {
        u->SetCoordinates(north, east, height ? up : kNullValue);
        for (int axis = 0; axis < 3; ++axis) Show(kAxis0 + axis, u->FormatCoordinate(axis));
      } else {
        Show(kAxis0, Distance(north));
        Show(kAxis1, Distance(east));
        Show(kAxis2, Distance(up));
      }
      if (!height) Show(kAxis2, noHeight, 1);
    }
    if (data.ReceiverStatus.IsEmpty()) Show(kSolution, seam.GetSolutionTypeText(p.SolutionType, 0));
    else Show(kSolution, seam.GetSolutionTypeText(p.SolutionType, 0) + L" - " + data.ReceiverStatus, 1);
    // One figure stands for both horizontal directions, and it is the worse one: 0.008 north and
    // 0.012 east show as 0.012.
    Show(kHorizontal, Distance(n.MetresToJob(std::max(p.SigmaNorth, p.SigmaEast))));
    Show(kVertical, Distance(n.MetresToJob(p.SigmaHeight)));
    Show(kPdop, Format(L"%.2f", data.Satellites.PDOP));
    Show(kSatellites, FormatInt(L"%d", data.Satellites.SatellitesUsed));
  }
  if (n.LocalTransformActive()) Show(kSystem, CLoadStr(26693));
  else Show(kSystem, m_converter ? CString(m_converter->GetJobKey().c_str()) : CString());
  Show(kGeoid, m_converter ? CString(m_converter->GetGeoidName().c_str()) : CString());
  std::tm local{};
  // A time at or before the GPS epoch counts as not set; date and time then become a blank, so an
  // earlier fix's values do not linger.
  if (p.Time > gnss::kGpsEpoch && LocalFields(p.Time, local)) {
    CString date, time;
    date.Format(L"%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    time.Format(L"%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    Show(kDate, date);
    Show(kTime, time);
  } else {
    Show(kDate, L" ");
    Show(kTime, L" ");
  }
}

// --- Receiver information ------------------------------------------------------------------------

CGPSDlgInfo::CGPSDlgInfo(CGPSConfig* config, CWnd* parent) : CGPSStatusDialog(418, parent), m_config(config) {}

BOOL CGPSDlgInfo::OnInitDialog() {
  SetTitle(CLoadStr(26706));
  SetHelpPage(L"GPS_Sensor_Information.htm");
  SetKeyLayout(2);
  SetRightKey(CLoadStr(2629), 594);
  CXGDialog::OnInitDialog();
  CreateList();
  List().SetUp();
  SetTimer(kTimer, 250);
  return TRUE;
}

void CGPSDlgInfo::OnTimer(UINT_PTR id) {
  if (id != kTimer) return CXGDialog::OnTimer(id);
  Fill();
  // Setting the same timer id again replaces the running timer, so the quick first tick after 250
  // ms is followed by one a second.
  SetTimer(kTimer, 1000);
}

void CGPSDlgInfo::Fill() {
  GnssSeam& seam = TheGnssSeam();
  // The hardware request goes out on the tick that finds zero. The counter is then set to 15 and
  // the next 15 ticks count it down, so requests are 16 ticks apart, about 16 seconds, while the
  // cells are still refreshed on each tick.
  if (m_countdown == 0) {
    BeginWaitCursor();
    seam.RequestHardwareInfo();
    EndWaitCursor();
    m_countdown = 15;
  } else {
    --m_countdown;
  }
  G2Data data;
  // Leaving here keeps m_firstFill set, so the rows are built by whichever later tick first brings
  // usable data.
  if (!seam.GetLatestData(data) || data.Kind != 1) return;
  CStatusList& list = List();
  if (m_firstFill) m_model = m_config->Model();
  int row = 0;
  // A slot without a label is skipped without advancing row, in the first fill and in later ones
  // alike. If only labels 0 and 2 exist, they take rows 1 and 2, below the receiver's name in row
  // 0. This works because the labels come from the m_model copy taken at the first fill and not
  // from the current configuration.
  auto put = [&](const wchar_t* label, const CString& value) {
    if (!label || !*label) return;
    if (m_firstFill) list.AddRow(label);
    list.SetValue(row++, value);
  };
  if (m_firstFill) {
    list.AddRow(CLoadStr(26708));
    list.SetValue(row, m_model.Name);
  }
  ++row;
  const G2DataHardware& h = data.Hardware;
  for (int i = 0; i < 10; ++i) put(m_model.VersionLabel[i], h.InfoText[i]);
  for (int i = 0; i < 3; ++i) put(m_model.BatteryLabel[i], h.PowerText[i]);
  for (int i = 0; i < 10; ++i) put(m_model.OptionLabel[i], h.OptionText[i]);
  if (m_firstFill) {
    list.SizeColumns(120, 5);
    m_firstFill = 0;
  }
}

// --- Correction link -----------------------------------------------------------------------------

CGPSDlgLinkInfo::CGPSDlgLinkInfo(CGPSConfig* config, CWnd* parent) : CGPSStatusDialog(481, parent), m_config(config) {}

INT_PTR CGPSDlgLinkInfo::RunModal(int linkType) {
  // Stored before DoModal because OnInitDialog already picks the title by it.
  m_linkType = linkType;
  return DoModal();
}

BOOL CGPSDlgLinkInfo::OnInitDialog() {
  const UINT title = m_linkType == kLBandLink ? 35567 : 26732;
  SetTitle(CLoadStr(title));
  SetHelpPage(L"GPS_Correction_Information.htm");
  SetKeyLayout(2);
  SetRightKey(CLoadStr(26296), 595);
  CXGDialog::OnInitDialog();
  CreateList();
  SetTimer(kTimer, 250);
  return TRUE;
}

void CGPSDlgLinkInfo::OnTimer(UINT_PTR id) {
  if (id != kTimer) return CXGDialog::OnTimer(id);
  Fill();
  SetTimer(kTimer, 1000);
}

void CGPSDlgLinkInfo::OnCancel() {
  // The timer is stopped before the dialog closes, so that no further tick starts a request on a
  // page that is going away.
  KillTimer(kTimer);
  CXGDialog::OnCancel();
}

namespace {
// One row of a link group: its label, its value (none for a header or a row without one).
struct LinkRow {
  CString label;
  CString value;
  int header = 0;
  int hasValue = 1;
};

CString Date(int64_t time, const wchar_t* format) {
  std::tm local{};
  if (!LocalFields(time, local)) return CString();
  CString t;
  t.Format(format, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return t;
}

// The rows of a link type, with the values of data; mask is the driver's capability mask.
std::vector<LinkRow> LinkRows(int linkType, const G2Data& data, int mask, bool altusOrNovatel, bool hp) {
  // The link type, the mask and the two flags decide which rows exist and in what order; data only
  // changes their values. Fill depends on this, as it matches rows to grid lines by position. A
  // missing value must therefore still produce its row.
  std::vector<LinkRow> rows;
  const CString na = CLoadStr(IDS_NOT_AVAILABLE);
  // An empty text shows "not available"; addAsIs shows the value unchanged.
  auto addAsIs = [&](UINT label, const CString& value) { rows.push_back({CString(CLoadStr(label)), value, 0, 1}); };
  auto add = [&](UINT label, const CString& value) { addAsIs(label, value.IsEmpty() ? na : value); };
  auto header = [&](UINT label) { rows.push_back({CString(CLoadStr(label)), CString(), 1, 0}); };
  const G2DataCorrection& c = data.Correction;
  const G2DataLBand& l = data.LBand;
  switch (linkType) {
    case 2:
    case 4:
    case 8:
    case 1024: {
      // A group's header appears when at least one of its bits is set: 31 is 1+2+4+8+16 and 96 is
      // 32+64. A mask of 33 gives four rows: the first header, the format, the second header and
      // the station id.
      if (mask & 31) header(26734);
      if (mask & 1) add(26735, c.Format);
      if (mask & 2) add(26736, c.MessageCount == 0 ? na : FormatInt(L"%d", c.MessageCount));
      if (mask & 4) add(26737, c.Age == 99.0 ? na : FormatText(26747, c.Age));
      if (mask & 8) add(26738, FormatInt(L"%d%%", c.LinkQuality));
      if (mask & 16) addAsIs(26739, c.LinkStatus);
      if (mask & 96) header(26740);
      if (mask & 32) add(26741, c.StationId);
      if (mask & 64) {
        // The reference position counts as missing only when all three values are exactly 0, so a
        // station on the equator or at height 0 is still shown.
        const bool none = c.RefLatitude == 0.0 && c.RefLongitude == 0.0 && c.RefHeight == 0.0;
        MeasureNeighbours& n = TheMeasureNeighbours();
        add(26742, none ? na : Angle(c.RefLatitude, 9));
        add(26743, none ? na : Angle(c.RefLongitude, 10));
        add(26744, none ? na : Distance(n.MetresToJob(c.RefHeight)));
      }
      break;
    }
    case 32:
    case 256:
    case 512: {
      add(26756, FormatText(26778, l.Frequency * 0.000001));
      add(26757, FormatText(26779, l.StatusFrequency * 0.000001));
      add(26758, FormatTextInt(26780, l.BaudRate));
      add(altusOrNovatel ? 26759 : 26755,
          altusOrNovatel ? FormatText(26781, l.SignalToNoise) : Format(L"%.0f", l.SignalToNoise));
      add(26761, l.TrackingStatus);
      if (altusOrNovatel) add(26760, FormatText(26782, l.LockTime));
      add(26762, l.ServiceName);
      // Types 256 and 512 end with the rows above; only 32 goes on to the subscription rows.
      if (linkType != 32) break;
      add(26764, l.SerialNumber);
      add(26765, l.SubscriptionText);
      add(26766, Date(l.VbsExpiry, L"%d-%02d-%02d"));
      if (!hp) break;
      add(26767, l.HpSubscription);
      add(26768, Date(l.HpExpiry, L"%d-%02d-%02d"));
      add(26769, l.HpStatus);
      add(26770, l.HpConvergence);
      add(26771, FormatInt(L"%d", l.StatusCode));
      for (int i = 0; i < 6; ++i) {
        const CString label = FormatInt(CLoadStr(26772).GetString(), i + 1);
        // A debug value of 0 leaves the cell empty instead of showing "not available", which is
        // why the row is pushed directly and not through add.
        rows.push_back({label, l.HpDebugValues[i] ? FormatInt(L"%d", l.HpDebugValues[i]) : CString(), 0, 1});
      }
      add(26773, l.ServiceStatus);
      for (int i = 0; i < 3; ++i) add(26774 + i, FormatInt(L"%d", l.StatusValue[i]));
      rows.push_back({CString(CLoadStr(26777)), CString(), 0, 0});
      break;
    }
    case 2048: {
      // Not set: 1 January 1999 00:00 local time, or the record's default (that instant in UTC).
      auto licenceDate = [&](int64_t time) {
        std::tm f{};
        if (time == gnss::kLicenceTimeDefault || !LocalFields(time, f)) return na;
        // Here tm_year counts from 1900 and tm_mon from 0, so 99, 0 and 1 mean 1 January 1999.
        if (f.tm_year == 99 && f.tm_mon == 0 && f.tm_mday == 1 && f.tm_hour == 0 && f.tm_min == 0 && f.tm_sec == 0)
          return na;
        CString t;
        t.Format(CLoadStr(35554).GetString(), f.tm_year + 1900, f.tm_mon + 1, f.tm_mday);
        return t;
      };
      double extra[2] = {0.0, 0.0};
      static_assert(sizeof(extra) <= sizeof(l.ServiceInt), "two doubles in the further words");
      // The integer words carry the bytes of two doubles. Copying the bytes avoids reading ints
      // through a double pointer, which would break the aliasing rules and could be misaligned.
      std::memcpy(extra, l.ServiceInt, sizeof(extra));
      add(25569, l.ServiceValue == 0 ? na : FormatTextInt(35549, l.ServiceValue));
      add(26762, l.ServiceName);
      add(35537, FormatText(35550, l.ServiceDouble[0]));
      add(35538, FormatText(35550, l.ServiceDouble[1]));
      add(35539, c.Format);
      add(26755, FormatText(35551, l.SignalToNoise));
      add(35540, l.TrackingStatus);
      add(35541, l.LicenceText);
      add(35542, l.ServiceText1);
      add(35543, l.ServiceText2);
      const UINT active = l.StatusCode == 0 ? 35553 : 35552;
      // The state is shown only when ServiceText2 has content; otherwise a StatusCode of 0 would
      // be shown as a real state.
      add(35544, l.ServiceText2.IsEmpty() ? na : CString(CLoadStr(active)));
      add(35572, l.ServiceText3);
      add(35545, l.ServiceText4);
      add(35579, licenceDate(l.LicenceStart));
      add(35546, licenceDate(l.LicenceEnd));
      add(35547, l.QuickStartState);
      CString two;
      two.Format(CLoadStr(35556).GetString(), extra[0], extra[1]);
      add(35548, extra[1] == 0.0 ? na : two);
      break;
    }
    default: break;
  }
  return rows;
}
}  // namespace

bool CGPSDlgLinkInfo::AltusOrNovatel() const {
  const uint32_t make = GetMake(m_config->Model().Code);
  return make == 0x10000u || make == 0x800000u;
}

bool CGPSDlgLinkInfo::HpRows() const { return (m_config->Current().OmniStarMode & 4) != 0; }

void CGPSDlgLinkInfo::Fill() {
  GnssSeam& seam = TheGnssSeam();
  seam.RequestCorrectionInfo();
  if (!seam.GetLatestData(m_data) || m_data.Kind != 1) return;
  const std::vector<LinkRow> rows = LinkRows(m_linkType, m_data, seam.GetCapabilities(), AltusOrNovatel(), HpRows());
  CStatusList& list = List();
  if (m_firstFill) {
    list.SetUp();
    for (const LinkRow& r : rows) {
      const int row = list.AddRow(r.label);
      if (r.header) list.MarkHeader(row);
    }
  }
  // The second bound covers a later pass that yields more rows than the first one laid down, for
  // example when the HP flag is switched on meanwhile: the surplus rows are left out.
  for (int i = 0; i < static_cast<int>(rows.size()) && i < list.Rows(); ++i) {
    const LinkRow& r = rows[static_cast<size_t>(i)];
    if (!r.header && r.hasValue) list.SetValue(i, r.value);
  }
  if (m_firstFill) {
    list.SizeColumns(120, 5);
    m_firstFill = 0;
  }
}

}  // namespace gnssui
