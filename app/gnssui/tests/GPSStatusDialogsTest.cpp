// The status lists on a fake receiver: the position dialog (fix, no position, no conversion,
// baseline, local transformation, unchanged records; rows checked against PROJ's cs2cs on a real
// u-blox fix), the receiver information (rows of the model, hardware requests every 16 ticks)
// and the correction link (capability mask, age, OmniSTAR rows, licence dates).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/gnss/GnssTime.h"
#include "app/gnssui/GPSDlgMeas.h"
#include "app/gnssui/GPSStatusDialogs.h"
#include "app/gnssui/GnssSeam.h"
#include "app/gnssui/tests/ConverterTestSupport.h"
#include "app/gnssui/tests/GpsdCheckFile.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/grid/GridCtrl.h"
#include "testing/Require.h"
#include "testing/ScriptedDialog.h"

using namespace gnssui;

namespace {

// Drives three status dialogs against fakes that stand behind global seams. The receiver fake
// hands out one settable record, the neighbours fake shifts grid coordinates, and the tests change
// these or the configuration and read the cells of the list back. Dialogs are opened through the
// fixture's Open, which runs the steps inside the modal loop and ends it. Both seams must be set
// before a dialog opens and cleared before the fixture's fakes are destroyed. Steps within one
// script build on the state left by earlier steps, so their order matters.
class FakeReceiver : public GnssSeam {
 public:
  G2Data fix;
  int haveFix = 1, capabilities = 127, hardwareRequests = 0, correctionRequests = 0;
  // With haveFix at 0 the caller's record stays untouched and the result is 0; otherwise the whole
  // record is copied, so a test can edit `fix` between two refreshes without touching what the
  // dialog already holds.
  int GetLatestData(G2Data& out) override { return haveFix ? (out = fix, 1) : 0; }
  CString GetSolutionTypeText(int type, int) override { return type == 0x8000 ? L"RTK Fixed" : L"Other"; }
  // The comma expression counts the call and still returns 1, so a test can tell on which tick a
  // request went out.
  int RequestHardwareInfo() override { return ++hardwareRequests, 1; }
  int RequestCorrectionInfo() override { return ++correctionRequests, 1; }
  int GetCapabilities() override { return capabilities; }
};

class Neighbours : public MeasureNeighbours {
 public:
  int active = 0;
  int LocalTransformActive() override { return active; }
  // The two shifts differ on purpose of the check: a mix-up of easting and northing would show as
  // 100 where 200 is expected. The height passes through unchanged.
  void Transform(double& e, double& n, double&) override {
    if (active) e += 100.0, n += 200.0;
  }
  // Job units equal metres here, so expected values can be compared without conversion.
  double MetresToJob(double metres) override { return metres; }
};

class StatusDialogsTest : public ShellTest {
 protected:
  // Builds the state the tests start from: UTC, metres, a UTM zone 33 job without a geoid, both
  // seams and an RTK fix. ASSERT leaves this method at once, so the seams are set only after the
  // converter has accepted its directory and system.
  void SetUp() override {
    ShellTest::SetUp();
    setenv("TZ", "UTC", 1);
    // The C library takes over a changed TZ reliably only after tzset; without it local time
    // conversions could still use the old zone.
    tzset();
    // Metres while the test runs.
    if (CLindquayApp* app = GetLindquayApp()) {
      // The unit belongs to the application, not to the fixture, so it is saved here and put back
      // in TearDown; otherwise the next test would inherit metres.
      unit_ = app->GetSurveyUtility().m_nLengthUnit;
      app->GetSurveyUtility().SetLengthUnit(1, 0);
    }
    std::filesystem::create_directories(Host("Programs/mapping"));
    ASSERT_EQ(conv_.SetMappingDirectory(L"GNSS"), 1);
    ASSERT_EQ(conv_.SetJobSystem("EPSG:32633", NoGeoid().c_str()), 1);
    SetGnssSeam(&rx);
    SetMeasureNeighbours(&nb);
    G2Data& f = rx.fix;
    f.Kind = 1;
    f.Position.Latitude = 52.5;
    f.Position.Longitude = 13.4;
    f.Position.Height = 80.0;
    f.Position.SigmaNorth = 0.012;
    // Larger than the north sigma of 0.012, so the horizontal accuracy row must show 0.018; taking
    // the north value or a root of squares (about 0.0216) would fail.
    f.Position.SigmaEast = 0.018;
    f.Position.SigmaHeight = 0.03;
    f.Position.SolutionType = gnss::kSolRtkFixed;
    // With Y at 4 this gives a length easy to check by hand: the root of 9 + 16 is 5.
    f.Position.BaselineX = 3.0;
    f.Position.BaselineY = 4.0;
    f.Position.Time = gnss::UtcFromFields(2024, 5, 6, 7, 8, 9);
    f.Satellites.SatellitesUsed = 11;
    f.Satellites.PDOP = 1.594;
  }
  // The seams point at members of this fixture, which die after TearDown. They are cleared here so
  // that no later code reaches a destroyed fake.
  void TearDown() override {
    if (CLindquayApp* app = GetLindquayApp()) app->GetSurveyUtility().SetLengthUnit(unit_, 0);
    SetGnssSeam(nullptr);
    SetMeasureNeighbours(nullptr);
    ShellTest::TearDown();
  }
  int unit_ = 1;
  // Opens dialog d, runs the steps, closes it.
  template <class D>
  void Open(D& d, std::function<void(D&)> steps) {
    d.script = [&](D& self) {
      steps(self);
      self.EndDialog(IDCANCEL);
    };
    d.DoModal();
  }
  // wcstod stops at the first character that is not part of a number, so a unit behind the value
  // does no harm. Text without a leading number gives 0.
  static double Number(const CString& text) { return std::wcstod(text.GetString(), nullptr); }
  CGPSConfig cfg;
  CGPSPosition conv_;
  FakeReceiver rx;
  Neighbours nb;
};

using Datum = Scripted<CGPSDlgDatumInfo>;
using Info = Scripted<CGPSDlgInfo>;
using Link = Scripted<CGPSDlgLinkInfo>;

TEST_F(StatusDialogsTest, PositionRowsFollowTheFix) {
  Datum d(&cfg, &conv_);
  double n0 = 0, e0 = 0, u0 = 0;
  // The expected grid values come from the same converter the dialog uses, northing first. This
  // test therefore checks how the rows are wired, while the comparison with cs2cs checks the
  // projection itself.
  ASSERT_NE(conv_.LlhToGrid(52.5, 13.4, 80.0, &n0, &e0, &u0), 4);
  Open<Datum>(d, [&](Datum& dlg) {
    CStatusList& l = dlg.List();
    ASSERT_EQ(l.Rows(), CGPSDlgDatumInfo::kRowCount);
    EXPECT_NEAR(Number(l.Value(CGPSDlgDatumInfo::kBaseline)), 5.0, 1e-9) << "RTK baseline length";
    EXPECT_NEAR(Number(l.Value(CGPSDlgDatumInfo::kAxis0)), n0, 0.0005);
    EXPECT_NEAR(Number(l.Value(CGPSDlgDatumInfo::kAxis1)), e0, 0.0005);
    EXPECT_NEAR(Number(l.Value(CGPSDlgDatumInfo::kHorizontal)), 0.018, 1e-9) << "the larger sigma";
    EXPECT_EQ(l.Value(CGPSDlgDatumInfo::kSolution), CString(L"RTK Fixed"));
    EXPECT_EQ(l.Value(CGPSDlgDatumInfo::kPdop), CString(L"1.59"));
    EXPECT_EQ(l.Value(CGPSDlgDatumInfo::kSatellites), CString(L"11"));
    EXPECT_EQ(l.Value(CGPSDlgDatumInfo::kSystem), CString(L"EPSG:32633"));
    EXPECT_EQ(l.Value(CGPSDlgDatumInfo::kDate), CString(L"2024-05-06"));
    EXPECT_EQ(l.Value(CGPSDlgDatumInfo::kTime), CString(L"07:08:09"));
    // kGroupEnd is a bit within the item state, hence the mask: set on the baseline row, clear on
    // the height row.
    EXPECT_NE(dlg.Grid().GetItemState(CGPSDlgDatumInfo::kBaseline, 0) & CStatusList::kGroupEnd, 0u);
    EXPECT_EQ(dlg.Grid().GetItemState(CGPSDlgDatumInfo::kHeight, 0) & CStatusList::kGroupEnd, 0u);

    // An unchanged record writes no cell; one changed value writes one.
    const int writes = l.Writes();
    dlg.Refresh();
    EXPECT_EQ(l.Writes(), writes);
    rx.fix.Satellites.SatellitesUsed = 12;
    dlg.Refresh();
    EXPECT_EQ(l.Writes(), writes + 1);

    // Autonomous, and RTK with a zero baseline vector: no baseline length.
    rx.fix.Position.SolutionType = gnss::kSolAutonomous;
    dlg.Refresh();
    EXPECT_EQ(l.Value(CGPSDlgDatumInfo::kBaseline), Text(26696));
    // Back to RTK first, so that the zero vector is the sole reason left for the missing baseline.
    rx.fix.Position.SolutionType = gnss::kSolRtkFixed;
    rx.fix.Position.BaselineX = rx.fix.Position.BaselineY = 0.0;
    dlg.Refresh();
    EXPECT_EQ(l.Value(CGPSDlgDatumInfo::kBaseline), Text(26696));

    // Local transformation: row 9 names it, the grid rows are transformed.
    nb.active = 1;
    dlg.Refresh();
    EXPECT_EQ(l.Value(CGPSDlgDatumInfo::kSystem), Text(26693));
    EXPECT_NEAR(Number(l.Value(CGPSDlgDatumInfo::kAxis0)), n0 + 200.0, 0.0005);
    EXPECT_NEAR(Number(l.Value(CGPSDlgDatumInfo::kAxis1)), e0 + 100.0, 0.0005);
    // Switched off again because the system row is expected to name EPSG:32633 further down.
    nb.active = 0;

    // No receiver: everything stays as shown.
    const CString shown = l.Value(CGPSDlgDatumInfo::kLatitude);
    rx.haveFix = 0;
    dlg.Refresh();
    EXPECT_EQ(l.Value(CGPSDlgDatumInfo::kLatitude), shown);
    rx.haveFix = 1;

    // A position outside the system's reach: the three grid rows in red.
    rx.fix.Position.Latitude = 95.0;
    dlg.Refresh();
    for (int row : {CGPSDlgDatumInfo::kAxis0, CGPSDlgDatumInfo::kAxis1, CGPSDlgDatumInfo::kAxis2}) {
      EXPECT_EQ(l.Value(row), Text(26691));
      EXPECT_EQ(dlg.Grid().GetItemFgColour(row, 1), RGB(255, 0, 0));
    }

    // No position: thirteen rows in red, system, geoid, date and time still shown.
    rx.fix.Position.SolutionType = gnss::kSolNone;
    // The time moves on together with the loss of the position, so the new date proves that the
    // row is refreshed and not merely left over.
    rx.fix.Position.Time = gnss::UtcFromFields(2024, 5, 7, 0, 0, 1);
    dlg.Refresh();
    // A row counts when both text and colour match, so a stale value in red or the right text in
    // another colour lowers the count.
    int red = 0;
    for (int row = 0; row < CGPSDlgDatumInfo::kRowCount; ++row)
      if (l.Value(row) == Text(26692) && dlg.Grid().GetItemFgColour(row, 1) == RGB(255, 0, 0)) ++red;
    EXPECT_EQ(red, 13);
    EXPECT_EQ(l.Value(CGPSDlgDatumInfo::kDate), CString(L"2024-05-07"));
    EXPECT_EQ(l.Value(CGPSDlgDatumInfo::kSystem), CString(L"EPSG:32633"));
    // The driver's word on why: in the solution row, red.
    rx.fix.ReceiverStatus = L"The receiver reports a fix from no satellites: no position.";
    dlg.Refresh();
    EXPECT_EQ(l.Value(CGPSDlgDatumInfo::kSolution), rx.fix.ReceiverStatus);
    EXPECT_EQ(dlg.Grid().GetItemFgColour(CGPSDlgDatumInfo::kSolution, 1), RGB(255, 0, 0));
    rx.fix.ReceiverStatus.Empty();

    // A time before GPS time began: one blank.
    rx.fix.Position.Time = gnss::kGpsEpoch;
    dlg.Refresh();
    EXPECT_EQ(l.Value(CGPSDlgDatumInfo::kDate), CString(L" "));
  });
}

// The first 3-D fix of a real u-blox log: latitude, longitude and height as gpsd decoded them,
// the grid rows as PROJ's cs2cs projects them, to the decimals shown.
TEST_F(StatusDialogsTest, PositionMatchesGpsdAndCs2cs) {
  // cs2cs is an external program, so the test states the need for it before any work is done.
  TW_REQUIRE_TOOL("cs2cs", "proj-bin");
  const auto fixes =
      gpsdcheck::ReadFixes(std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/gr8013-w.log.chk");
  // front() on an empty vector is undefined, so the test must stop here if the log yields no fix.
  ASSERT_FALSE(fixes.empty());
  const G2DataPosition& p = fixes.front().Position;
  char cmd[256];
  // EPSG:4326 takes latitude before longitude, while EPSG:32633 returns easting before northing,
  // hence the order of the scan below. The doubled percent sign leaves %.4f for cs2cs.
  std::snprintf(cmd, sizeof cmd, "echo %.9f %.9f %.4f | cs2cs -f %%.4f EPSG:4326 EPSG:32633 2>/dev/null", p.Latitude,
                p.Longitude, p.Height);
  FILE* pipe = popen(cmd, "r");
  ASSERT_NE(pipe, nullptr);
  double e = 0, n = 0, h = 0;
  const int got = std::fscanf(pipe, "%lf %lf %lf", &e, &n, &h);
  pclose(pipe);
  // popen succeeds as soon as the shell starts, even if cs2cs fails, so three parsed numbers are
  // the real sign of success.
  ASSERT_EQ(got, 3) << "cs2cs gave no position";
  rx.fix = fixes.front();
  Datum d(&cfg, &conv_);
  Open<Datum>(d, [&](Datum& dlg) {
    CStatusList& l = dlg.List();
    // Rounding to three decimals costs up to 0.0005 and the four decimals of cs2cs up to 0.00005,
    // so 0.0006 covers both.
    EXPECT_NEAR(Number(l.Value(CGPSDlgDatumInfo::kAxis0)), n, 0.0006);
    EXPECT_NEAR(Number(l.Value(CGPSDlgDatumInfo::kAxis1)), e, 0.0006);
    EXPECT_NEAR(Number(l.Value(CGPSDlgDatumInfo::kAxis2)), p.Height, 0.0006) << "no geoid";
    EXPECT_NEAR(Number(l.Value(CGPSDlgDatumInfo::kHeight)), p.Height, 0.0006);
    EXPECT_NE(l.Value(CGPSDlgDatumInfo::kLatitude).Find(L"52"), -1);
  });
}

TEST_F(StatusDialogsTest, ReceiverInformationRowsComeFromTheModel) {
  cfg.Edit([](structProfileG2& p) { p.GNSSModel = 0x10001; });
  cfg.LoadReceiverModel();
  // A copy, so the name and labels remain available for comparison after another model is loaded
  // below.
  const G2ReceiverModel m = cfg.Model();
  // Starts at 1 for the row with the model name; a null or empty label gets no row.
  int labelled = 1;
  for (const wchar_t* label : m.VersionLabel) labelled += label && *label ? 1 : 0;
  for (const wchar_t* label : m.BatteryLabel) labelled += label && *label ? 1 : 0;
  for (const wchar_t* label : m.OptionLabel) labelled += label && *label ? 1 : 0;
  ASSERT_GT(labelled, 1) << "a model with labels";
  rx.fix.Hardware.InfoText[0] = L"FW 3.4";
  Info d(&cfg);
  Open<Info>(d, [&](Info& dlg) {
    dlg.Fill();
    CStatusList& l = dlg.List();
    EXPECT_EQ(l.Rows(), labelled);
    EXPECT_EQ(l.Value(0), CString(m.Name));
    EXPECT_EQ(rx.hardwareRequests, 1);
    // One fill is done already, and fifteen more make sixteen. The request counter must hold until
    // the seventeenth.
    for (int i = 1; i < 16; ++i) dlg.Fill();
    EXPECT_EQ(rx.hardwareRequests, 1) << "the next request on the 17th tick";
    dlg.Fill();
    EXPECT_EQ(rx.hardwareRequests, 2);
    // A new receiver model keeps the rows; a record that is no data record changes nothing.
    cfg.Edit([](structProfileG2& p) { p.GNSSModel = 0x800008; });
    cfg.LoadReceiverModel();
    // Kind 0 marks the record as no data, so neither the new text nor the newly loaded model may
    // reach the list.
    rx.fix.Kind = 0;
    rx.fix.Hardware.InfoText[0] = L"FW 9";
    dlg.Fill();
    EXPECT_EQ(l.Rows(), labelled);
    EXPECT_EQ(l.Value(0), CString(m.Name));
  });
}

TEST_F(StatusDialogsTest, ReceiverWithoutLabelsShowsOnlyTheModel) {
  // The dialog is constructed before the model is loaded, and the expected count is taken from the
  // configuration as it stands when the dialog is open.
  Info d(&cfg);
  cfg.Edit([](structProfileG2& p) { p.GNSSModel = 0; });
  cfg.LoadReceiverModel();
  Open<Info>(d, [&](Info& dlg) {
    dlg.Fill();
    int labelled = 1;
    for (const wchar_t* label : cfg.Model().VersionLabel) labelled += label && *label ? 1 : 0;
    for (const wchar_t* label : cfg.Model().BatteryLabel) labelled += label && *label ? 1 : 0;
    for (const wchar_t* label : cfg.Model().OptionLabel) labelled += label && *label ? 1 : 0;
    EXPECT_EQ(dlg.List().Rows(), labelled);
  });
}

TEST_F(StatusDialogsTest, BaseLinkRowsFollowTheCapabilities) {
  rx.fix.Correction.Format = L"RTCM 3";
  rx.fix.Correction.Age = 99.0;
  rx.fix.Correction.StationId = L"17";
  struct Case {
    int mask;
    std::vector<UINT> labels;
  };
  // Mask 127 gives eleven rows, 37 gives five and 0 none. The labels are listed in display order,
  // so a row in the wrong place fails as well as a missing one.
  const Case cases[] = {
      {127, {26734, 26735, 26736, 26737, 26738, 26739, 26740, 26741, 26742, 26743, 26744}},
      {1 | 4 | 32, {26734, 26735, 26737, 26740, 26741}},  // no counter: the age right under the format
      {0, {}},
  };
  for (const Case& c : cases) {
    rx.capabilities = c.mask;
    Link d(&cfg);
    d.SetLinkType(8);
    Open<Link>(d, [&](Link& dlg) {
      dlg.Fill();
      CStatusList& l = dlg.List();
      // Must be fatal: the loop below uses the row number as an index into the expected labels.
      ASSERT_EQ(l.Rows(), static_cast<int>(c.labels.size())) << c.mask;
      for (int i = 0; i < l.Rows(); ++i) EXPECT_EQ(l.Label(i), Text(c.labels[static_cast<size_t>(i)])) << c.mask;
      // Fixed row numbers hold for the full mask alone; with mask 37 the age moves from row 3 to
      // row 2.
      if (c.mask == 127) {
        EXPECT_EQ(l.Value(3), Text(26745)) << "age 99.0 is not available";
        EXPECT_EQ(l.Value(8), Text(26745)) << "no reference position";
        // Just under the limit: 98.9 is formatted as an age, while 99.0 reads as not available.
        rx.fix.Correction.Age = 98.9;
        dlg.Fill();
        CString age;
        age.Format(Text(26747).GetString(), 98.9);
        EXPECT_EQ(l.Value(3), age);
        rx.fix.Correction.Age = 99.0;
      }
    });
  }
}

TEST_F(StatusDialogsTest, OmnistarRowsAndLicenceDates) {
  rx.fix.LBand.ServiceName = L"OmniSTAR";
  // The service row is followed by 3 rows in mode 0 and by 19 in mode 4.
  for (int hp : {0, 4}) {
    cfg.Edit([&](structProfileG2& p) { p.OmniStarMode = hp; });
    Link d(&cfg);
    d.SetLinkType(32);
    Open<Link>(d, [&](Link& dlg) {
      dlg.Fill();
      CStatusList& l = dlg.List();
      // The row is found by its label, so the checks do not depend on how many rows come before
      // it; -1 means it is absent.
      int service = -1;
      for (int i = 0; i < l.Rows(); ++i)
        if (l.Label(i) == Text(26762)) service = i;
      ASSERT_GE(service, 0);
      EXPECT_EQ(l.Rows() - service - 1, hp ? 19 : 3);
      EXPECT_EQ(l.Label(service + 1), Text(26764));
    });
  }
  // The receiver's own L-band service: an unset licence date is not available.
  rx.fix.LBand.LicenceStart = gnss::kLicenceTimeDefault;
  // Noon is given, but the row shows the date alone.
  rx.fix.LBand.LicenceEnd = gnss::UtcFromFields(2027, 3, 4, 12, 0, 0);
  Link d(&cfg);
  d.SetLinkType(2048);
  Open<Link>(d, [&](Link& dlg) {
    dlg.Fill();
    CStatusList& l = dlg.List();
    ASSERT_EQ(l.Rows(), 17);
    EXPECT_EQ(l.Value(13), Text(26745));
    EXPECT_EQ(l.Value(14), CString(L"2027-03-04"));
    EXPECT_EQ(l.Value(0), Text(26745)) << "service integer 0";
  });
  // Any other link type: an empty list.
  Link other(&cfg);
  other.SetLinkType(16);
  Open<Link>(other, [&](Link& dlg) {
    dlg.Fill();
    EXPECT_EQ(dlg.List().Rows(), 0);
  });
}

}  // namespace
