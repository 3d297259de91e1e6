// The setup, result, target height, manual entry and instrument dialogs, driven in their own
// modal loops as a person's taps would drive them.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cwchar>
#include <filesystem>
#include <thread>

#include "app/gnssui/GPSPosition.h"
#include "app/measure/InstProfDlg.h"
#include "app/measure/MeasureProgram.h"
#include "app/measure/ManualDlgs.h"
#include "app/measure/ObservationToolbar.h"
#include "app/measure/OrientateDlgs.h"
#include "app/measure/tests/MeasureDoubles.h"
#include "app/measure/tests/SimulatedRobotic.h"
#include "app/shell/AdminPassword.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "testing/instruments/PortTestClock.h"
#include "testing/PeerTool.h"
#include "testing/ScriptedDialog.h"

using namespace mt;

namespace {

// The setup dialog run modally for the test (the work flow shows it modeless).
struct SetupDlg : COrientateSetupDlg {
  using COrientateSetupDlg::m_record;
  int targetRuns = 0;
  bool ended = false;
  void RunTargetHeight() override { ++targetRuns; }
  // OK's hand-over to the work flow ends the test's modal run instead.
  BOOL DestroyWindow() override {
    ended = true;
    EndDialog(IDOK);
    return TRUE;
  }
};

class DialogsTest : public MeasureTest {
 protected:
  void SetUp() override {
    TestApp().GetSurveyUtility().SetLengthUnit(1, 0);  // metres
    TestApp().GetSurveyUtility().m_nAngleUnit = 6;     // decimal degrees
    MeasureTest::SetUp();
    // The settings the dialogs save land in a folder of the test's own.
    root_ = tw::testing::MakeTempFolder().string();
    ASSERT_FALSE(root_.empty());
    tw::SetDeviceRoot(root_);
    std::filesystem::create_directories(root_ + "/Programs");
    SetGnssSeam(&gnss);
  }
  void TearDown() override {
    SetGnssSeam(nullptr);
    tw::SetDeviceRoot("");
    std::filesystem::remove_all(root_);
    MeasureTest::TearDown();
  }
  static void Type(CDialog& d, int id, const wchar_t* text, UINT notification = EN_KILLFOCUS) {
    d.SetDlgItemText(id, text);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(id, notification), 0);
  }
  static void Tap(CDialog& d, int id) {
    d.CheckRadioButton(id, id, id);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  }
  static CString Get(CDialog& d, int id) {
    CString t;
    d.GetDlgItemText(id, t);
    return t;
  }
  std::string root_;
  struct Gnss : GnssSeam {
    int connected = 0;
    int IsConnected() override { return connected; }
  } gnss;
};

TEST_F(DialogsTest, SetupDialogRefusesWithoutStationOrWithTheStationAsBacksight) {
  points.Add(L"1", 100, 100, 10);
  points.Add(L"2", 200, 100, 12);
  points.Add(L"3", 100, 100, 10);  // the station's place under another name
  Scripted<SetupDlg> dlg;
  SetupRecord r;
  r.m_nKind = 0;
  r.m_orientate.m_bHeight = r.m_orientate.m_bOriented = 1;
  dlg.SetRecord(r);
  dlg.script = [&](Scripted<SetupDlg>& d) {
    d.OnOK();
    EXPECT_EQ(prompts.Messages().back(), T(28717));
    Type(d, COrientateSetupDlg::kOccupied, L"1");
    d.OnOK();
    EXPECT_EQ(prompts.Messages().back(), T(28718)) << "no backsight point";
    for (const wchar_t* same : {L"1", L"3"}) {
      Type(d, COrientateSetupDlg::kBacksight, same);
      d.OnOK();
      EXPECT_EQ(prompts.Messages().back(), T(28718)) << "backsight on the station";
      EXPECT_FALSE(d.ended);
    }
    Type(d, COrientateSetupDlg::kBacksight, L"2");
    EXPECT_EQ(Get(d, COrientateSetupDlg::kDistance), host::FormatDistance(100.0));
    Type(d, COrientateSetupDlg::kBacksight, L"99");
    EXPECT_EQ(prompts.Messages().back(), T(28716));
    EXPECT_EQ(d.m_record.m_orientate.m_pBacksight, points.Lookup(L"2")) << "the previous point stays";
    // By azimuth: the backsight point is forgotten; a typed azimuth that does not parse keeps
    // the one before.
    Tap(d, COrientateSetupDlg::kByAzimuth);
    EXPECT_EQ(d.m_record.m_orientate.m_pBacksight, nullptr);
    Type(d, COrientateSetupDlg::kAzimuth, L"45");
    Type(d, COrientateSetupDlg::kAzimuth, L"junk");
    EXPECT_DOUBLE_EQ(d.m_record.m_orientate.m_dBacksightAzimuth, 45.0);
    Type(d, COrientateSetupDlg::kInstrumentHeight, L"1.62");
    Tap(d, COrientateSetupDlg::kOnPoint);
    EXPECT_TRUE(Get(d, COrientateSetupDlg::kBacksight).IsEmpty());
    Tap(d, COrientateSetupDlg::kByAzimuth);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(COrientateSetupDlg::kTargetButton, BN_CLICKED), 0);
    EXPECT_EQ(d.targetRuns, 1);
    d.OnOK();
  };
  dlg.DoModal();
  EXPECT_TRUE(dlg.ended);
  EXPECT_EQ(dlg.GetRecord().m_nKind, 1);
  EXPECT_DOUBLE_EQ(dlg.GetRecord().m_orientate.m_dInstrumentHeight, 1.62);
}

TEST_F(DialogsTest, ResultDialogShowsNotAvailableCircleKeptAndRedResiduals) {
  points.Add(L"A", 0, 0, 10);
  points.Add(L"B", 100, 0, 10);
  SetupRecord r;
  r.m_orientate.SetOccupiedPoint(L"A");
  r.m_orientate.SetBacksightPoint(L"B");
  r.m_orientate.m_dInstrumentHeight = 1.5;
  r.m_orientate.m_backsightObs = TSObservation{12.5, 90.0, kNull, 1.5};  // no distance
  mgr->CheckBacksightResiduals(r);
  Scripted<COrientateResultDlg> dlg;
  dlg.SetRecord(r);
  dlg.script = [&](Scripted<COrientateResultDlg>& d) {
    EXPECT_EQ(Get(d, COrientateResultDlg::kComputedDistance), L"N/A");
    EXPECT_EQ(Get(d, COrientateResultDlg::kDistanceResidual), L"N/A");
    // Nor a height check: the rows are not shown and nothing is red.
    for (int id : {COrientateResultDlg::kElevationCaption, COrientateResultDlg::kMeasuredElevation,
                   COrientateResultDlg::kResidualCaption, COrientateResultDlg::kElevationResidual})
      EXPECT_FALSE(d.GetDlgItem(id)->IsWindowVisible()) << id;
    EXPECT_FALSE(d.ElevationRed());
    EXPECT_EQ(d.GetRecord().m_nCircleMode, 2) << "an instrument that cannot set its circle keeps the reading";
    EXPECT_EQ(Get(d, COrientateResultDlg::kCircleValue), host::FormatAngle(12.5));
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CXGDialog::kMiddleKey, BN_CLICKED), 0);
  };
  EXPECT_EQ(dlg.DoModal(), COrientateResultDlg::kRemeasure);
  // 0.5 m short with a tolerance of 0.1: the residual in red.
  r.m_orientate.m_backsightObs = TSObservation{12.5, 90.0, 99.5, 1.5};
  mgr->CheckBacksightResiduals(r);
  Scripted<COrientateResultDlg> red;
  red.SetRecord(r);
  red.script = [&](Scripted<COrientateResultDlg>& d) {
    EXPECT_TRUE(d.DistanceRed());
    EXPECT_FALSE(d.ElevationRed());
    d.OnOK();
  };
  EXPECT_EQ(red.DoModal(), 1);
}

TEST_F(DialogsTest, TargetHeightsChooseTheKindAndNeverPassAnUndefinedHeight) {
  t2().SetTargetHeight(1.8, 1);
  t2().SetTargetHeight(kNull, 2);
  t2().SetTargetHeight(0.25, 3);
  t2().SetTargetKind(1);
  Scripted<CDlgTargetHeight> dlg;
  dlg.script = [&](Scripted<CDlgTargetHeight>& d) {
    EXPECT_EQ(Get(d, CDlgTargetHeight::kPrism), host::FormatDistance(1.8));
    EXPECT_TRUE(Get(d, CDlgTargetHeight::kReflectorless).IsEmpty());
    Type(d, CDlgTargetHeight::kPrism, L"2.1");
    Type(d, CDlgTargetHeight::kPrism, L"nonsense");
    d.OnOK();
  };
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(t2().TargetKind(), 1);
  EXPECT_EQ(t2().GetTargetHeight(1), 2.1);
  EXPECT_FALSE(defined(t2().GetTargetHeight(2))) << "the undefined reflectorless height stays undefined";
  EXPECT_EQ(t2().GetTargetHeight(3), 0.25);
  t2().SetTargetKind(3);  // the temporary target was current
  Scripted<CDlgTargetHeight> temp;
  temp.script = [](Scripted<CDlgTargetHeight>& d) { d.OnOK(); };
  temp.DoModal();
  EXPECT_EQ(t2().TargetKind(), 3);
  // In a feet job an undefined height handed on in metres would come out as a defined one.
  TestApp().GetSurveyUtility().SetLengthUnit(2, 0);  // feet
  Scripted<CDlgTargetHeight> feet;
  feet.script = [](Scripted<CDlgTargetHeight>& d) { d.OnOK(); };
  ASSERT_EQ(feet.DoModal(), IDOK);
  EXPECT_FALSE(defined(t2().GetTargetHeight(2)));
  EXPECT_NEAR(t2().GetTargetHeight(1), 2.1, 1e-9);
}

TEST_F(DialogsTest, ManualShotStartsFromTheLastEntry) {
  Scripted<CDlgManualShot> first;
  first.script = [&](Scripted<CDlgManualShot>& d) {
    EXPECT_EQ(d.m_dHorizontal, 0.0);
    EXPECT_EQ(d.m_dZenith, 90.0) << "a stored zenith of 0 becomes 90";
    EXPECT_EQ(d.m_dSlope, 0.0);
    Type(d, CDlgManualShot::kHorizontal, L"123.5");
    Type(d, CDlgManualShot::kDistance, L"42.5");
    Type(d, CDlgManualShot::kDistance, L"x");
    d.OnOK();
  };
  ASSERT_EQ(first.DoModal(), IDOK);
  EXPECT_EQ(CDlgManualShot::LastObservation().HorizAngle, 123.5);
  EXPECT_EQ(CDlgManualShot::LastObservation().SlopeDist, 42.5);
  CDlgManualShot::SaveLastObservation(1.0, 2.0, kNull);  // undefined distance: nothing changes
  EXPECT_EQ(CDlgManualShot::LastObservation().HorizAngle, 123.5);
  Scripted<CDlgManualShot> anglesOnly;
  anglesOnly.m_nEntryMode = 2;
  anglesOnly.script = [&](Scripted<CDlgManualShot>& d) {
    EXPECT_TRUE(Get(d, CDlgManualShot::kDistance).IsEmpty());
    EXPECT_FALSE(d.GetDlgItem(CDlgManualShot::kDistance)->IsWindowEnabled());
    d.OnOK();
  };
  anglesOnly.DoModal();
  EXPECT_EQ(anglesOnly.m_dSlope, kNull);
}

TEST_F(DialogsTest, ManualDistanceClosesOnTheLaserReadingOnly) {
  // The program's total station on a laser meter: the dialog waits for the meter, whose reading
  // reaches it as the posted "T2_Message"; the program confirms each reading it took to the meter.
  tw::testing::PortTestClock clock;  // the link's pauses pass at once
  tw::testing::PseudoTerminal pty;
  tw::testing::LineInstrumentSimulator meter(pty, tw::testing::LineInstrumentSimulator::Family::Disto);
  ASSERT_TRUE(OnPseudoTerminal(t2(), pty, 9, 0x10008));
  ASSERT_EQ(t2().Connect(), 1);
  auto confirmations = [&] {
    int n = 0;
    for (const std::string& r : meter.Requests()) n += r == "cfm" ? 1 : 0;
    return n;
  };
  const int confirmedBefore = confirmations();
  const UINT t2Message = RegisterWindowMessage(L"T2_Message");
  Scripted<CManualDistanceDlg> dlg;
  dlg.script = [&](Scripted<CManualDistanceDlg>& d) {
    EXPECT_TRUE(d.IsWaiting());
    d.SendMessage(t2Message, 1, 0);
    EXPECT_TRUE(d.IsWaiting()) << "a status event does not close the dialog";
    meter.Aim(0.0, 90.0, 12.345);
    meter.PushReading();
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_NEAR(dlg.m_dDistance, 12.345, 1e-9);
  for (int i = 0; i < 1000 && confirmations() == confirmedBefore; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(confirmations(), confirmedBefore + 1);
  // Closed, the dialog no longer takes the meter's readings: the next one is not confirmed.
  meter.Aim(0.0, 90.0, 3.5);
  meter.PushReading();
  for (int i = 0; i < 1000 && std::fabs(t2().GetDistoReading().distance - 3.5) > 1e-9; ++i) {
    tw::PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NEAR(t2().GetDistoReading().distance, 3.5, 1e-9);
  tw::PumpMessages();
  EXPECT_EQ(confirmations(), confirmedBefore + 1);
  t2().Disconnect();
  // A connected instrument that is no laser meter: typed, horizontal.
  SimulatedRobotic robotic;
  ASSERT_TRUE(robotic.Attach(t2()));
  ASSERT_EQ(robotic.Connect(), 1) << t2().LastErrorText() << robotic.Requests();
  Scripted<CManualDistanceDlg> typed;
  typed.m_bShowSlope = 1;
  typed.script = [&](Scripted<CManualDistanceDlg>& d) {
    EXPECT_FALSE(d.IsWaiting());
    Tap(d, CManualDistanceDlg::kHorizontal);
    Type(d, CManualDistanceDlg::kDistanceField, L"7.25");
    d.OnOK();
  };
  typed.DoModal();
  EXPECT_EQ(typed.m_nKind, 0);
  EXPECT_EQ(typed.m_dDistance, 7.25);
}

TEST_F(DialogsTest, InstrumentSelectionDemoNoteAndNone) {
  TestApp().SetInstType(3);
  EXPECT_EQ(CInstProfDlg::Connect(1), 1);
  EXPECT_EQ(CInstProfDlg::SelectionNote(), L"Instrument Selected: Type=Total Station,Profile=None,Model=Demo");
  TestApp().SetInstType(64);
  EXPECT_TRUE(CInstProfDlg::SelectionNote().IsEmpty());
  // With type 64 the connect key closes at once and writes no note.
  Scripted<CInstProfDlg> dlg;
  dlg.script = [](Scripted<CInstProfDlg>& d) { d.OnCancel(); };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(raw.lines.empty());
  // A type radio disconnects first; the connection follows the type.
  TestApp().SetInstType(2);
  EXPECT_EQ(CInstProfDlg::IsConnected(), 1) << "the demonstration instrument stays connected";
  Scripted<CInstProfDlg> choose;
  choose.script = [&](Scripted<CInstProfDlg>& d) {
    EXPECT_TRUE(d.GetDlgItem(CInstProfDlg::kRover)->IsWindowVisible());
    EXPECT_TRUE(d.GetDlgItem(CInstProfDlg::kRover)->IsWindowEnabled());
    Tap(d, CInstProfDlg::kDemo);
    EXPECT_EQ(t2().IsConnected(), 0);
    EXPECT_EQ(host::InstrumentType(), 3);
    d.OnOK();
  };
  choose.DoModal();
  EXPECT_EQ(raw.lines, std::vector<std::wstring>{L"--Instrument Selected: Type=Total Station,Profile=None,Model=Demo"});
}

// The instrument connected makes the instrument bar's keys again for its type: the GNSS column
// for a receiver role, the total-station column for a total station or the demonstration
// instrument; no other type touches them.
TEST_F(DialogsTest, ConnectedInstrumentRebuildsTheInstrumentBarsKeys) {
  CT2DialogBar& keys = bar.Bar();
  ASSERT_NE(keys.Button(CT2DialogBar::kMeasure), nullptr);
  for (int type : {4, 16, 32}) {
    host::SetInstrumentType(2);
    CInstProfDlg::Connect(1);
    host::SetInstrumentType(type);
    CInstProfDlg::Connect(1);
    EXPECT_NE(keys.Button(CT2DialogBar::kTasks), nullptr) << type;
    EXPECT_EQ(keys.Button(CT2DialogBar::kMeasure), nullptr) << type;
  }
  for (int type : {2, 3}) {
    host::SetInstrumentType(16);
    CInstProfDlg::Connect(1);
    host::SetInstrumentType(type);
    CInstProfDlg::Connect(1);
    EXPECT_EQ(keys.Button(CT2DialogBar::kTasks), nullptr) << type;
    EXPECT_NE(keys.Button(CT2DialogBar::kMeasure), nullptr) << type;
  }
  host::SetInstrumentType(64);
  CInstProfDlg::Connect(1);
  EXPECT_NE(keys.Button(CT2DialogBar::kMeasure), nullptr) << "kept as it was";
}

// With a receiver role as the instrument type, the selection lists that role's GNSS profiles,
// hands the profile operations and the configuration to the receiver side, and closes when the
// configuration connected the receiver.
TEST_F(DialogsTest, InstrumentSelectionWorksOnTheReceiverProfiles) {
  struct Profiles : GnssSeam {
    std::vector<std::pair<CString, int>> list{{L"RTK", 4}, {L"Base", 16}, {L"VRS", 4}, {L"Demo", 32}};
    int current = 2, connected = 0, connectInMenu = 0, menus = 0;
    int IsConnected() override { return connected; }
    void Disconnect() override { connected = 0; }
    CString ProfileName() override { return list[static_cast<size_t>(current)].first; }
    CString ModelName() override { return L"SF-3040"; }
    void FillProfileCombo(CComboBox* combo, int mode) override {
      combo->ResetContent();
      for (size_t i = 0; i < list.size(); ++i)
        if (list[i].second == mode) combo->SetItemData(combo->AddString(list[i].first), i);
      for (int k = 0; k < combo->GetCount(); ++k)
        if (static_cast<int>(combo->GetItemData(k)) == current) combo->SetCurSel(k);
    }
    void SelectProfile(int index) override { current = index; }
    void AddProfile(const CString& name, int mode) override {
      list.push_back({name, mode});
      current = static_cast<int>(list.size()) - 1;
    }
    void DeleteProfile(int index) override { list.erase(list.begin() + index), current = 0; }
    void ShowConfigurationMenu() override { ++menus, connected = connectInMenu; }
  } gnssProfiles;
  SetGnssSeam(&gnssProfiles);
  struct Dlg : CInstProfDlg {
    int AskQuestion(const CString&) override { return 1; }
  };
  auto combo = [](CDialog& d) { return static_cast<CComboBox*>(d.GetDlgItem(CInstProfDlg::kProfiles)); };
  auto enabled = [](CDialog& d, int id) { return d.GetDlgItem(id)->IsWindowEnabled() != FALSE; };
  auto command = [](CDialog& d, int id, UINT code) { d.SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); };

  // Each role lists its own profiles; the demonstration role adds and deletes none, and only
  // the administrator adds or deletes (logged in through the program's password; the login
  // lasts the program's run, as on the controller).
  struct Role {
    int type, count;
    bool addDelete;
  } roles[] = {{4, 2, true}, {16, 1, true}, {32, 1, false}};
  if (!TestApp().IsAdminMode(0)) {
    for (const Role& role : roles) {
      TestApp().SetInstType(role.type);
      Scripted<Dlg> look;
      look.script = [&](Scripted<Dlg>& d) {
        EXPECT_FALSE(enabled(d, CInstProfDlg::kAdd)) << role.type << " not admin";
        EXPECT_FALSE(enabled(d, CInstProfDlg::kDelete)) << role.type << " not admin";
        d.EndDialog(IDCANCEL);
      };
      look.DoModal();
    }
  }
  TestApp().Settings().adminPasswordHash = admin_hashPassword(L"survey-admin");
  ASSERT_EQ(TestApp().AdminLogin(L"survey-admin"), 1);
  for (const Role& role : roles) {
    TestApp().SetInstType(role.type);
    Scripted<Dlg> look;
    look.script = [&](Scripted<Dlg>& d) {
      EXPECT_EQ(combo(d)->GetCount(), role.count) << role.type;
      EXPECT_TRUE(enabled(d, CInstProfDlg::kConfigure)) << role.type;
      EXPECT_EQ(enabled(d, CInstProfDlg::kAdd), role.addDelete) << role.type;
      d.EndDialog(IDCANCEL);
    };
    look.DoModal();
  }

  TestApp().SetInstType(4);
  gnssProfiles.current = 2;
  Scripted<Dlg> dlg;
  dlg.script = [&](Scripted<Dlg>& d) {
    EXPECT_EQ(combo(d)->GetItemData(combo(d)->GetCurSel()), 2u) << "the rover's current profile";
    combo(d)->SetCurSel(0);
    command(d, CInstProfDlg::kProfiles, CBN_SELCHANGE);
    EXPECT_EQ(gnssProfiles.current, 0);
    command(d, CInstProfDlg::kAdd, BN_CLICKED);
    d.SetDlgItemText(CInstProfDlg::kNewName, L"Network");
    command(d, CInstProfDlg::kConfirm, BN_CLICKED);
    EXPECT_EQ(gnssProfiles.list.back(), (std::pair<CString, int>{L"Network", 4}));
    EXPECT_EQ(combo(d)->GetCount(), 3);
    command(d, CInstProfDlg::kDelete, BN_CLICKED);
    EXPECT_EQ(gnssProfiles.list.size(), 4u);
    // The configuration that ends without a connection keeps the dialog; one that connects
    // makes the choice.
    command(d, CInstProfDlg::kConfigure, BN_CLICKED);
    EXPECT_EQ(gnssProfiles.menus, 1);
    gnssProfiles.connectInMenu = 1;
    command(d, CInstProfDlg::kConfigure, BN_CLICKED);
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(gnssProfiles.menus, 2);
  EXPECT_EQ(raw.lines.back(), L"--Instrument Selected: Type=GNSS,Profile=RTK,Model=SF-3040");
  SetGnssSeam(&gnss);
}

}  // namespace

namespace {

// The observation bar in a frame: a feeder's post reaches the bar's window, which shows the
// screen; the text size stays within 9..18 and the buttons say so.
TEST_F(DialogsTest, ObservationBarShowsPostedScreensAndBoundsItsTextSize) {
  CFrameWnd* frame = new CFrameWnd;
  ASSERT_TRUE(frame->Create(nullptr, L"Bar host", WS_OVERLAPPEDWINDOW, CRect(0, 0, 480, 640)));
  {
    CObservationToolbar bar;
    ASSERT_TRUE(bar.Create(frame, CObservationToolbar::kTemplate, WS_CHILD | WS_VISIBLE | CBRS_TOP,
                           CObservationToolbar::kTemplate));
    bar.InitControls();
    std::thread feeder([&] {
      bar.Screens().ShowObservation(TSObservation{10.0, 90.0, kNull, kNull}, TSObservation{10.0, 90.0, 25.0, 0.0},
                                    nullptr, 0.0);
    });
    feeder.join();
    for (int i = 0; i < 50 && bar.Screens().PostPending(); ++i)
      tw::PumpMessages(), std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(bar.ShownText(CObservationToolbar::kCaptions[0]), T(24188));
    EXPECT_EQ(bar.ShownText(CObservationToolbar::kValues[2]), host::FormatDistance(25.0));
    bar.SendMessage(WM_COMMAND, MAKEWPARAM(CObservationToolbar::kNext, BN_CLICKED), 0);
    EXPECT_EQ(bar.ShownText(CObservationToolbar::kCaptions[1]), T(24191));
    for (int i = 0; i < 12; ++i) bar.ChangeTextSize(+1);
    EXPECT_EQ(bar.TextSize(), 18);
    EXPECT_FALSE(bar.GetDlgItem(CObservationToolbar::kLarger)->IsWindowEnabled());
    for (int i = 0; i < 12; ++i) bar.ChangeTextSize(-1);
    EXPECT_EQ(bar.TextSize(), 9);
    EXPECT_FALSE(bar.GetDlgItem(CObservationToolbar::kSmaller)->IsWindowEnabled());
    EXPECT_EQ(TestApp().Settings().observationFontSize, 9) << "kept in the program settings";
    bar.DestroyWindow();
  }
  frame->DestroyWindow();
}

}  // namespace

namespace {

// The GNSS page's grid coordinates from the converter in the job's system (UTM 33N), against
// PROJ's cs2cs of the same fix.
TEST_F(DialogsTest, GnssPageGridEqualsCs2cs) {
  std::filesystem::create_directories(root_ + "/Programs/mapping");
  CGPSPosition conv;
  ASSERT_EQ(conv.SetMappingDirectory(L"GNSS"), 1);
  const CString none = T(27030);
  std::string noGeoid;
  for (int i = 0; i < none.GetLength(); ++i) noGeoid += static_cast<char>(none[i]);
  ASSERT_EQ(conv.SetJobSystem("EPSG:32633", noGeoid.c_str()), 1) << conv.GetLastError().GetString();
  ConverterGnssSeam seam(conv);
  SetGnssSeam(&seam);
  ObservationScreens screens;
  GnssFix f;
  f.solution = 0x8000, f.latitude = 45.2, f.longitude = 15.5, f.height = 100.0;
  screens.ShowGnssPosition(f);
  screens.NextScreen();
  const auto shown = screens.TakeForDisplay().screen;
  const auto cs =
      tw::testing::PeerNumbers(tw::testing::RunPeerTool("cs2cs -f %.6f EPSG:4326 EPSG:32633", "45.2 15.5\n"));
  ASSERT_EQ(cs.size(), 1u);
  double first = 0, second = 0;
  ASSERT_EQ(std::swscanf(shown.value[0].GetString(), L"%lf", &first), 1);
  ASSERT_EQ(std::swscanf(shown.value[1].GetString(), L"%lf", &second), 1);
  const bool northFirst = TestApp().GetSurveyUtility().m_nCoordinateOrder == 1;
  EXPECT_NEAR(northFirst ? second : first, cs[0][0], 1e-3) << "easting";
  EXPECT_NEAR(northFirst ? first : second, cs[0][1], 1e-3) << "northing";
  SetGnssSeam(&gnss);
}

}  // namespace
