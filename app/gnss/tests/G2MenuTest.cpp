// The GNSS manager on the user-interface thread: solution, satellite and DOP texts, the
// position button, the task menu's items and tasks, the measure button and the reference set-up.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/gnss/G2.h"
#include "app/gnss/G2NMEA.h"
#include "app/shell/MenuDlg.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "testing/ScriptedDialog.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/instruments/PortTestClock.h"
#include "testing/gnss/NmeaText.h"

namespace {

using tw::testing::FakeG2Host;
using tw::testing::Nmea;
using tw::testing::NmeaSimulator;

// The streaming driver with the answers the task menu asks of a driver set by the test, and a
// way to publish a record of the test's making.
struct DriverAnswers {
  int hasLinkPage = 0, capabilities = 127, canResetRtk = 0;
  std::vector<std::string> calls;
  CString quickStartState;
};
// Kept global because G2 creates the driver itself through the registered factory, so a test must
// be able to set the answers before a driver exists and read the calls after it is gone.
DriverAnswers g_answers;

class MenuDriver : public G2NMEA {
 public:
  using G2NMEA::G2NMEA;
  int HasLinkPage() override { return g_answers.hasLinkPage; }
  int GetCapabilities() override { return g_answers.capabilities; }
  int CanResetRtk() override { return g_answers.canResetRtk; }
  int ResetRtk(int v) override { return Call("reset " + std::to_string(v)); }
  int SetStaticInit(int v) override { return Call("static " + std::to_string(v)); }
  int RequestCorrectionInfo() override {
    // The state is published before the call returns, so code that asks for the correction info
    // and then reads the newest record finds the test's value there.
    Publish([](G2Data& d) { d.LBand.QuickStartState = g_answers.quickStartState; });
    return Call("correction info");
  }
  int QuickStart(const G2DataPosition* p, int mode) override {
    // A quick start without a position is logged as "none" followed by the mode, which keeps it
    // apart from one started at a picked point.
    if (!p) return Call("quick start none " + std::to_string(mode));
    char text[160];
    // One decimal is enough for the expected strings and hides binary rounding: 3 * 0.3 is
    // slightly below 0.9 but prints as 0.9.
    std::snprintf(text, sizeof text, "quick start %.1f %.1f %.1f %.1f %.1f %.1f %d", p->Latitude, p->Longitude,
                  p->Height, p->SigmaNorth, p->SigmaEast, p->SigmaHeight, mode);
    return Call(text);
  }
  // The input is silent once connected, so the working record is the test's.
  void Publish(const std::function<void(G2Data&)>& edit) {
    // The working record is edited in place and keeps its other fields, so a test can change one
    // value at a time. After a first call sets the solution type and Age 2, a second that sets
    // just Age 9 still publishes the same solution type.
    edit(m_WorkingData);
    PublishData(0, 0);
  }

 private:
  int Call(const std::string& s) {
    g_answers.calls.push_back(s);
    return 1;
  }
};

// Records the dialogs the manager opens.
class MenuServices : public G2Services {
 public:
  void ShowConfigurationMenu() override { calls.push_back("configuration"); }
  void RunSensorInfoDialog() override { calls.push_back("sensor info"); }
  void ShowLinkPage() override { calls.push_back("link page"); }
  void RunLinkInfoDialog(int mode) override { calls.push_back("link info " + std::to_string(mode)); }
  void RunDatumInfoDialog() override { calls.push_back("datum info"); }
  void RunAntennaPage(int mode) override { calls.push_back("antenna " + std::to_string(mode)); }
  void ValidateProfile() override { calls.push_back("validate"); }
  void SelectToleranceMode() override { calls.push_back("tolerance"); }
  void RunRawLoggingDialog() override { calls.push_back("raw logging"); }
  void RunNtripDialog() override { calls.push_back("ntrip"); }
  void ShowRadioPage(int kind) override { calls.push_back("radio " + std::to_string(kind)); }
  void RunTerminalDialog() override { calls.push_back("terminal"); }
  void RunInstrumentProfileDialog() override { calls.push_back("instrument profile"); }
  void RunMeasureDialog(int value) override {
    calls.push_back("measure " + std::to_string(value));
    // The hook runs inside the dialog call, while G2::Measure is still on the stack. A test can
    // therefore look at or change the manager's state as it is during a measurement.
    if (onMeasure) onMeasure();
  }
  void StartReferenceKnown() override { calls.push_back("reference known"); }
  void StartReferenceAuto(int averaging) override { calls.push_back("reference auto " + std::to_string(averaging)); }
  int PickGeodeticPoint(const CString& prompt, double* lat, double* lon, double* h, double sigmas[3]) override {
    calls.push_back("pick " + std::string(prompt.str().begin(), prompt.str().end()));
    // A cancelled pick returns before the outputs are written, so the caller has to test the
    // result before using them.
    if (!pickPoint) return 0;
    *lat = 49.5, *lon = -123.0, *h = 100;
    // Three different sigmas make a swap of north, east and height visible in the quick start
    // text.
    sigmas[0] = 1, sigmas[1] = 2, sigmas[2] = 3;
    return 1;
  }
  // A round factor, not the true length of a foot; a result such as 100 to 30.0 shows that the
  // conversion went through this service.
  double DisplayToMetres(double feet) override { return feet * 0.3; }
  int LlhToGrid(double lat, double lon, double, double* n, double* e, double* z) override {
    *n = lat, *e = lon, *z = 0;
    return 1;
  }
  void CenterOnPoint(double, double, double) override { calls.push_back("centre"); }
  void ClearOverlay() override { calls.push_back("clear overlay"); }
  void CheckPositionButton(int checked) override { calls.push_back("button " + std::to_string(checked)); }

  std::vector<std::string> calls;
  std::function<void()> onMeasure;
  bool pickPoint = true;
};

std::string Gga(int second) {
  char body[160];
  std::snprintf(body, sizeof body, "GPGGA,1200%02d,4916.45000,N,12311.12000,W,1,08,0.9,545.4,M,46.9,M,,", second % 60);
  return Nmea(body, true);
}

// Time stands still unless a test moves it, so the gap between two presses is exact and needs no
// sleeping.
DWORD g_tick = 0;
DWORD FakeTick() { return g_tick; }

// The fixture runs a real G2 against a simulated serial port, with its driver, dialogs and texts
// replaced by recording fakes. Tests call G2 as the user interface would and then compare the
// recorded calls, whose order counts.
class G2MenuTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The registered factory has to be fetched before the next line replaces it. Registration
    // outlasts the fixture, so TearDown puts this one back; otherwise later tests would get a
    // MenuDriver.
    realNmea_ = G2::FindFactory("G2NMEA");
    G2::RegisterDriver("G2NMEA", [](CGPSConfig* c, CGPSSerial* p) -> G2Base* { return new MenuDriver(c, p); });
    g_answers = DriverAnswers();
    // This text needs a real format for the tolerance name to be filled in. Texts without an entry
    // come out as their number in angle brackets, such as "<26430>", which is what the tests
    // compare.
    for (UINT id : {26432u}) host.texts[id] = L"Tolerance: %s";
    g2.SetServices(&services);
    // Must name the same port that Connect() maps the simulator to, COM46, and the baud rate below
    // matches the simulator's 9600.
    g2.Config().Profile().Port = 46;
    g2.Config().Profile().Baud = 9600;
    g2.Config().Profile().GNSSModel = 0x400001;
  }
  void TearDown() override {
    // Disconnecting comes first, while the services, the host and the test's driver factory are
    // all still in place.
    g2.DisconnectReceiver(0);
    g2.SetServices(nullptr);
    G2::RegisterDriver("G2NMEA", realNmea_);
    ShellTest::TearDown();
  }
  // Connects over the scripted receiver, then silences it.
  MenuDriver* Connect() {
    sim.MapTo(L"COM46:");
    // The receiver has to be talking while ConnectReceiver runs, so the script is set beforehand
    // and emptied once the connection stands.
    sim.SetScript({Gga(0)}, 50);
    if (g2.ConnectReceiver() != 1) return nullptr;
    sim.SetScript({}, 0);
    // Leaves time for sentences already on their way to be read. One arriving later could
    // overwrite the record a test has just published.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Gives null if the manager made some other driver, which the tests catch with their ASSERT_NE
    // on the result.
    return dynamic_cast<MenuDriver*>(g2.Driver());
  }
  std::vector<int> MenuValues() {
    std::vector<int> values;
    for (const auto& item : g2.TaskMenuItems()) values.push_back(item.value);
    return values;
  }

  // Members are destroyed in reverse order, so g2, declared after the clock, host, simulator and
  // services, goes before the things it uses.
  tw::testing::PortTestClock clock;
  FakeG2Host host;
  NmeaSimulator sim{9600};
  MenuServices services;
  G2 g2;
  G2::DriverFactory realNmea_ = nullptr;
};

TEST(G2Texts, SolutionTextsAndCodesFollowTheTypeTable) {
  FakeG2Host host;
  G2 g2;
  for (int i = 0; i < 6; ++i) g2.Config().Model().ServiceName[i].Format(L"Service %d", i + 1);
  // The one service code the test sets. Type 1024 belongs to the third service and so gives 21,
  // while 256 and 0x4000, whose codes are left alone, give their own type value back.
  g2.Config().Model().ServiceCode[2] = 21;
  struct Case {
    int type;
    const wchar_t* status;
    const wchar_t* list;
    int code;
  } cases[] = {
      {2, L"<26449>", L"<26447>", 0},
      {4, L"Manual", L"Manual", 0},
      {8, L"<26450>", L"<26444>", 2},
      {16, L"<26451>", L"<26451>", 2},
      {32, L"<26457>", L"<26457>", 6},
      {64, L"<26452>", L"<26452>", 7},
      {128, L"<26454>", L"<26454>", 6},
      {256, L"Service 1", L"Service 1", 256},
      {1024, L"Service 3", L"Service 3", 21},
      {2048, L"<26458>", L"<26458>", 3},
      {0x4000, L"Service 6", L"Service 6", 0x4000},
      {0x8000, L"<26459>", L"<26459>", 4},
      {1, L"<26448>", L"<26448>", 0},
      {3, L"<26448>", L"<26448>", 0},
  };
  // The second argument picks the wording, 0 for the status and 1 for the list; here they differ
  // for types 2 and 8. Type 3 gets the same text as type 1 and not that of 2, so a type is matched
  // as a whole value, not bit by bit.
  for (const auto& c : cases) {
    EXPECT_EQ(g2.GetSolutionTypeText(c.type, 0), CString(c.status)) << c.type;
    EXPECT_EQ(g2.GetSolutionTypeText(c.type, 1), CString(c.list)) << c.type;
    EXPECT_EQ(g2.GetSolutionCode(c.type), c.code) << c.type;
  }
  // Without a receiver the buttons show their defaults and measuring is not held back.
  EXPECT_EQ(g2.GetCurrentSolutionText(), CString());
  EXPECT_EQ(g2.GetSatelliteCountText(), CString(L"0"));
  EXPECT_EQ(g2.GetDopText(), CString(L"<26474>"));
  EXPECT_EQ(g2.HasPositionFix(), 1);
}

TEST_F(G2MenuTest, TextsOfAConnectedReceiverReadTheNewestRecord) {
  MenuDriver* driver = Connect();
  ASSERT_NE(driver, nullptr);
  driver->Publish([](G2Data& d) {
    d.Position.SolutionType = gnss::kSolRtkFixed;
    d.Correction.Age = 2;
    d.Satellites.SatellitesUsed = 11;
  });
  g2.Config().Profile().ToleranceSolution[0] = 0x8000;
  EXPECT_EQ(g2.GetCurrentSolutionText(), CString(L"<26459>"));
  EXPECT_EQ(g2.GetSatelliteCountText(), CString(L"11"));
  EXPECT_EQ(g2.HasPositionFix(), 1);
  // Old corrections read as a fix without them; a reference receiver says so in its own words.
  driver->Publish([](G2Data& d) { d.Correction.Age = 9; });
  // The record still says RTK fixed, yet the text is the one type 16 has. Age 2 passed above and 9
  // does not, so the limit lies between them.
  EXPECT_EQ(g2.GetCurrentSolutionText(), CString(L"<26451>"));
  g2.Config().Profile().GNSSMode = 16;
  EXPECT_EQ(g2.GetCurrentSolutionText(), CString(L"<26473>"));
  g2.Config().Profile().GNSSMode = 4;
  driver->Publish([](G2Data& d) { d.Position.SolutionType = gnss::kSolNone; });
  EXPECT_EQ(g2.HasPositionFix(), 0);
  EXPECT_EQ(g2.GetCurrentSolutionText(), CString(L"<26449>"));
  // A port that stopped delivering reads as no data.
  driver->m_PortActive = 0;
  EXPECT_EQ(g2.GetCurrentSolutionText(), CString());
  driver->m_PortActive = 1;

  // The DOP button: one decimal below 10, none from 10; zero values are skipped for good.
  struct Dop {
    // Each row gives the four values, the display index to start from, the text and the index
    // afterwards. Indexes 0 to 3 are PDOP, HDOP, VDOP and FOM. Starting at 1 with just PDOP set,
    // the search wraps past 3 and ends at 0; with nothing set it returns to where it began. The
    // decimals follow the unrounded value, so 9.96 shows as 10.0 and 10.0 as 10.
    double p, h, v;
    int fom, start;
    const wchar_t* text;
    int index;
  } dops[] = {
      {9.96, 1, 1, 0, 0, L"PDOP\n10.0", 0}, {10.0, 1, 1, 0, 0, L"PDOP\n10", 0}, {0, 1.24, 1, 0, 0, L"HDOP\n1.2", 1},
      {0, 0, 0, 3, 0, L"FOM\n3", 3},        {0, 0, 0, 3, 1, L"FOM\n3", 3},      {0, 0, 0, 3, 3, L"FOM\n3", 3},
      {0, 0, 0, 0, 0, L"<26474>", 0},       {0, 0, 0, 0, 2, L"<26474>", 2},     {1, 0, 0, 0, 1, L"PDOP\n1.0", 0},
      {0, 0, 12.4, 0, 2, L"VDOP\n12", 2},
  };
  for (const auto& c : dops) {
    driver->Publish([&](G2Data& d) {
      d.Satellites.PDOP = c.p, d.Satellites.HDOP = c.h, d.Satellites.VDOP = c.v, d.Satellites.FigureOfMerit = c.fom;
    });
    g2.m_DopIndex = c.start;
    EXPECT_EQ(g2.GetDopText(), CString(c.text)) << c.p << " " << c.start;
    // GetDopText itself moves the index on to the value it shows, so this check has to follow the
    // text call.
    EXPECT_EQ(g2.m_DopIndex, c.index) << c.p << " " << c.start;
  }
  g2.m_DopIndex = 3;
  g2.NextDopDisplay();
  EXPECT_EQ(g2.m_DopIndex, 0);
}

TEST_F(G2MenuTest, ADoublePressFollowsAndASinglePressCentresOnce) {
  ASSERT_NE(Connect(), nullptr);
  g2.m_tickCount = &FakeTick;
  g_tick = 100000;
  g2.OnFollowPosition();
  // The second press, 700 ms after the first, counts as a double press: it turns following on and
  // adds just "button 1" to the calls.
  g_tick += 700;
  g2.OnFollowPosition();
  EXPECT_EQ(g2.m_FollowPosition, 1);
  // After 800 ms a press counts as single again. It ends following, centres once, clears the
  // overlay and releases the button; the fourth press does the same.
  g_tick += 800;
  g2.OnFollowPosition();
  g_tick += 800;
  g2.OnFollowPosition();
  EXPECT_EQ(g2.m_FollowPosition, 0);
  EXPECT_EQ(services.calls,
            (std::vector<std::string>{"centre", "clear overlay", "button 0", "button 1", "centre", "clear overlay",
                                      "button 0", "centre", "clear overlay", "button 0"}));
}

TEST_F(G2MenuTest, TheMenuOffersItsItemsByModeCorrectionAndDriver) {
  ASSERT_NE(Connect(), nullptr);
  structProfileG2& p = g2.Config().Profile();
  G2ReceiverModel& m = g2.Config().Model();
  // The lists are compared whole, so a missing, extra or misplaced item fails. Some items need two
  // conditions: 12 appears when the driver can reset RTK but not for a reference receiver, and 13
  // needs NTRIP as well as a running link.
  struct Case {
    const char* name;
    std::function<void()> set;
    std::vector<int> values;
  } cases[] = {
      {"plain rover", [] {}, {9, 0, 1, 2, 10, 3, 11}},
      {"reference, link page, raw logging, terminal",
       [&] {
         p.GNSSMode = 16, m.RawLogging = 1, m.Terminal = 1;
         g_answers.hasLinkPage = 1, g_answers.canResetRtk = 1;
       },
       {9, 0, 8, 2, 4, 18, 11}},
      {"demo, no capabilities, RTK reset",
       [&] { p.GNSSMode = 32, g_answers.capabilities = 0, g_answers.canResetRtk = 1; },
       {9, 0, 2, 10, 3, 12, 11}},
      {"NTRIP over the modem, link running",
       [&] { p.CorrectionMode = 8, p.MobileMode = 8, g2.Driver()->m_LinkActive = 1; },
       {9, 0, 1, 2, 10, 3, 13, 11}},
      {"NTRIP over the modem, no link", [&] { p.CorrectionMode = 8, p.MobileMode = 8; }, {9, 0, 1, 2, 10, 3, 11}},
      {"internet NTRIP",
       [&] { p.CorrectionMode = 0x400, p.InternetMode = 8, g2.Driver()->m_LinkActive = 1; },
       {9, 0, 1, 2, 10, 3, 13, 11}},
      {"internet direct server",
       [&] { p.CorrectionMode = 0x400, p.InternetMode = 4, g2.Driver()->m_LinkActive = 1; },
       {9, 0, 1, 2, 10, 3, 11}},
      {"satellite service, static init on",
       [&] { p.CorrectionMode = 0x20, p.OmniStarMode = 0x10; },
       {9, 0, 1, 2, 10, 3, 5, 6, 11}},
      {"satellite service, static init off",
       [&] { p.CorrectionMode = 0x20, p.OmniStarMode = 0x11, g2.m_StaticInit = 0; },
       {9, 0, 1, 2, 10, 3, 5, 7, 11}},
      {"L-band receiver, state 1",
       [&] { p.GNSSModel = 0x20000001, g_answers.quickStartState = L"1"; },
       {9, 0, 1, 2, 10, 3, 14, 15, 16, 11}},
      {"L-band receiver, state 2",
       [&] { p.GNSSModel = 0x20000001, g_answers.quickStartState = L"2"; },
       {9, 0, 1, 2, 10, 3, 14, 15, 17, 11}},
      {"L-band receiver, other state",
       [&] { p.GNSSModel = 0x20000001, g_answers.quickStartState = L"0"; },
       {9, 0, 1, 2, 10, 3, 14, 15, 5, 11}},
      {"L-band receiver as reference", [&] { p.GNSSModel = 0x20000001, p.GNSSMode = 16; }, {9, 0, 2, 11}},
  };
  // These must be copies. p and m are references into the live configuration, and each case is
  // started by writing the copies back through them.
  const structProfileG2 profile = p;
  const G2ReceiverModel model = m;
  for (const auto& c : cases) {
    p = profile, m = model;
    // Driver answers, link state and static initialisation lie outside the profile and model, so
    // they are reset separately, and before c.set() applies the case. The quick start state is not
    // reset; the L-band rover cases each set their own.
    g_answers.hasLinkPage = 0, g_answers.capabilities = 127, g_answers.canResetRtk = 0;
    g2.Driver()->m_LinkActive = 0;
    g2.m_StaticInit = 1;
    c.set();
    EXPECT_EQ(MenuValues(), c.values) << c.name;
  }
  // The tolerance item names the current tolerance.
  p = profile;
  const auto items = g2.TaskMenuItems();
  // Index 5 in the plain rover's list 9, 0, 1, 2, 10, 3, 11 is value 3, the tolerance item.
  EXPECT_EQ(items[5].text, CString(L"Tolerance: Tolerance 1"));
  EXPECT_EQ(items[5].image, 3000);
  EXPECT_EQ(items.back().text, CString(L"<25694>"));
}

TEST_F(G2MenuTest, EachItemRunsItsTask) {
  ASSERT_NE(Connect(), nullptr);
  // This value reappears as the 1024 in "link info 1024", showing that item 1 passes the
  // correction mode on.
  g2.Config().Profile().CorrectionMode = 0x400;
  struct Case {
    // Items 6 and 7 are opposites: 6 is offered while static initialisation is on and sends 0, 7
    // is offered while it is off and sends 1.
    int value;
    std::vector<std::string> ui;
    std::vector<std::string> driver;
  } cases[] = {
      {9, {"configuration"}, {}},
      {0, {"sensor info"}, {}},
      {8, {"link page"}, {}},
      {1, {"link info 1024"}, {}},
      {2, {"datum info"}, {}},
      {10, {"antenna 1", "validate"}, {}},
      {3, {"tolerance"}, {}},
      {4, {"raw logging"}, {}},
      {12, {}, {"reset 0"}},
      {13, {"ntrip"}, {}},
      {6, {}, {"static 0"}},
      {7, {}, {"static 1"}},
      {14, {"radio 2048"}, {}},
      {15, {"link info 2048"}, {}},
      {16, {}, {"quick start none 2"}},
      {17, {}, {"quick start none 3"}},
      {18, {"terminal"}, {}},
      // The picked point's lengths go from the display unit to metres.
      {5, {"pick <26439>"}, {"quick start 49.5 -123.0 30.0 0.3 0.6 0.9 1"}},
  };
  for (const auto& c : cases) {
    // Both logs are emptied first, so each comparison covers exactly what one task did, including
    // that it left the other side alone.
    services.calls.clear(), g_answers.calls.clear();
    g2.RunTask(c.value);
    EXPECT_EQ(services.calls, c.ui) << c.value;
    EXPECT_EQ(g_answers.calls, c.driver) << c.value;
  }
  EXPECT_EQ(host.settingsSaved, 2);
  // An L-band receiver asks with its own prompt; a pick left without a point starts nothing.
  g2.Config().Profile().GNSSModel = 0x20000001;
  services.pickPoint = false;
  services.calls.clear(), g_answers.calls.clear();
  g2.RunTask(5);
  EXPECT_EQ(services.calls, std::vector<std::string>{"pick <35570>"});
  EXPECT_TRUE(g_answers.calls.empty());
  // The last item disconnects.
  g2.RunTask(11);
  EXPECT_EQ(g2.IsConnected(), 0);
  EXPECT_EQ(g2.Driver(), nullptr);
}

TEST_F(G2MenuTest, TheMenuDialogShowsTheItemsAndWithoutDataTheInstrumentChoiceComesInstead) {
  ASSERT_NE(Connect(), nullptr);
  Scripted<CMenu1Dlg> menu;
  g2.BuildTaskMenu(menu);
  // Rows count from 0, so row 2 of 9, 0, 1, 2, 10, 3, 11 carries value 1, which GetSelectedItem
  // returns below.
  menu.script = [](Scripted<CMenu1Dlg>& d) { d.SelectItem(2); };
  EXPECT_EQ(menu.DoModal(0), kMenuItemSelected);
  EXPECT_EQ(menu.GetTitle(), CString(L"<26430>"));
  EXPECT_EQ(menu.GetHelpPage(), CString(L"select_gps_task.htm"));
  ASSERT_EQ(menu.GetItemCount(), 7);
  EXPECT_EQ(menu.ItemText(0), CString(L"<26437>"));
  EXPECT_EQ(menu.ItemImage(0), 3020);
  EXPECT_EQ(menu.GetSelectedItem(), 1);
  g2.RunTask(menu.GetSelectedItem());
  EXPECT_EQ(services.calls, std::vector<std::string>{"link info 1"});

  // A port that stopped delivering: the receiver is let go and the instrument choice opens.
  services.calls.clear();
  g2.Driver()->m_PortActive = 0;
  g2.ShowTaskMenu();
  EXPECT_EQ(services.calls, std::vector<std::string>{"instrument profile"});
  EXPECT_EQ(g2.Driver(), nullptr);

  // The program's own words, from the resource library.
  SetG2Host(nullptr);
  EXPECT_EQ(g2.GetDopText(), CString(L"DOP\n--"));
  EXPECT_EQ(g2.GetSolutionTypeText(0x8000, 0), CString(L"RTK Fixed"));
  EXPECT_EQ(g2.GetSolutionTypeText(2, 1), CString(L"None"));
  // The fixture's host goes back in before TearDown disconnects and before other code asks for
  // texts.
  SetG2Host(&host);
}

TEST_F(G2MenuTest, MeasureRunsTheDialogOrTheReferenceMenuAndStopsAutomaticRecording) {
  // Not connected: only switches recording off.
  g2.m_AutoRecord = 1, g2.m_Recording = 1;
  g2.Measure(5);
  EXPECT_EQ(g2.m_AutoRecord, 0);
  EXPECT_EQ(g2.m_Recording, 0);
  ASSERT_NE(Connect(), nullptr);
  // Automatic recording on: the press only switches it off.
  g2.SetAutoRecord(1);
  g2.m_Recording = 1;
  g2.Measure(5);
  EXPECT_EQ(g2.m_AutoRecord, 0);
  EXPECT_EQ(g2.m_Recording, 0);
  EXPECT_TRUE(services.calls.empty());
  // A rover measures; recording is on while the dialog runs and follows automatic recording after.
  int during = -1;
  services.onMeasure = [&] { during = g2.m_Recording; };
  g2.Measure(5);
  EXPECT_EQ(during, 1);
  EXPECT_EQ(g2.m_Recording, 0);
  // Automatic recording is switched on while the dialog is open, so recording must stay on after
  // Measure returns. Mode 32 measures like the rover.
  services.onMeasure = [&] { g2.SetAutoRecord(1); };
  g2.Config().Profile().GNSSMode = 32;
  g2.Measure(6);
  EXPECT_EQ(g2.m_Recording, 1);
  EXPECT_EQ(services.calls, (std::vector<std::string>{"measure 5", "measure 6"}));
  // Without this the next press would merely switch automatic recording off, and the check that
  // mode 2 measures nothing would prove nothing.
  g2.SetAutoRecord(0);
  // Other modes measure nothing.
  services.calls.clear();
  g2.Config().Profile().GNSSMode = 2;
  g2.Measure(5);
  EXPECT_TRUE(services.calls.empty());

  // The reference set-up: three items, each starting its dialog.
  Scripted<CMenu1Dlg> menu;
  g2.BuildReferenceMenu(menu);
  menu.script = [](Scripted<CMenu1Dlg>& d) { d.SelectItem(2); };
  EXPECT_EQ(menu.DoModal(0), kMenuItemSelected);
  EXPECT_EQ(menu.GetTitle(), CString(L"<26476>"));
  EXPECT_EQ(menu.GetHelpPage(), CString(L"Reference_Receiver_Position.htm"));
  ASSERT_EQ(menu.GetItemCount(), 3);
  // The selected row, value 2, runs first and then 0 and 1, which explains the expected order: 2
  // starts the automatic set-up with averaging 1, 0 the known point and 1 the automatic set-up
  // with averaging 0.
  for (int v : {menu.GetSelectedItem(), 0, 1}) g2.RunReferenceItem(v);
  EXPECT_EQ(services.calls, (std::vector<std::string>{"reference auto 1", "reference known", "reference auto 0"}));
}

}  // namespace
