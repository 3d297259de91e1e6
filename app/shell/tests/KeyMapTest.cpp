/*
 * Exercises how CKeyMapDlg turns key codes into program actions: parsing stored codes, reading and
 * writing settings, deciding whether a key applies, and passing the action on. The fixture
 * installs recording services in the shared test application, and each recorded request adds a
 * string to one common log. A test drives the map through LookupKey, RunAction or RunUserButton,
 * then compares both the return value and the log. The log must be cleared between steps that
 * compare it as a whole.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/shell/KeyMapDlg.h"
#include "app/shell/MainFrm.h"
#include "app/shell/tests/ShellTestSupport.h"

namespace {

// What the application's services were asked, in order ("instrument 2", "enter points", ...).
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}
// A negative n means the call has no number, so zero is still logged: Record("edm mode", 0) gives
// "edm mode 0", while Record("calculator") gives the bare name.
void Record(const std::string& call, int n = -1) { Calls().push_back(n < 0 ? call : call + " " + std::to_string(n)); }

// The total-station link the program installs, as the key map sees it.
struct Station : CTotalStationServices {
  // The starting state lets instrument actions through but not EDM modes, which need connected set
  // to 1. Tests change these fields through station_ between calls.
  int bar = 1, oneShot = 0, connected = 0, edmTaken = 1;
  int HasInstrumentBar() override { return bar; }
  int IsOneShotMode() override { return oneShot; }
  int IsConnected() override { return connected; }
  int SetEdmMode(int entry) override {
    // Recorded before the answer is given, so a refused mode still appears in the log.
    Record("edm mode", entry);
    return edmTaken;
  }
  int PerformInstrumentAction(int action) override {
    Record("instrument", action);
    return 1;
  }
};
struct Jobs : CJobServices {
  // The comma operator records first and then yields 0. Action 22 is still expected to return 1,
  // so this result does not decide whether the key was taken.
  int EnterPoints() override { return Record("enter points"), 0; }
  void UndoLastPoint() override { Record("undo point"); }
};
struct Survey : CSurveyServices {
  int RunKeyAction(int action) override { return Record("survey", action), 1; }
};
struct Raw : CRawFileServices {
  void ShowRawFileEditor() override { Record("raw editor"); }
  void AddComment() override { Record("raw comment"); }
};
struct Maps : CMapScreens {
  bool RunBackgroundMaps(int activate, int thenAdd) override {
    // Packs both arguments into one number: activate 1 and thenAdd 0 are logged as 10.
    return Record("background maps", activate * 10 + thenAdd), true;
  }
};
struct Points : CPointScreens {
  // Returning no dialog keeps the test from opening a screen; the action still counts as taken.
  std::unique_ptr<CXGDialog> MakeCoordinateDatabase(CWnd*) override { return Record("coordinate database"), nullptr; }
};
struct Cogo : CCogoServices {
  CString Calculator(const CString& start, int) override { return Record("calculator"), start; }
};

// The key map against the test application with a main frame and the program's services
// replaced by recording ones; the instrument a total station with its bar up.
class KeyMapTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Calls().clear();
    CLindquayApp& app = TestApp();
    // The application outlives the test, so its instrument type is kept here and put back in
    // TearDown.
    savedInst_ = app.GetInstType();
    app.SetInstType(2);
    auto station = std::make_unique<Station>();
    // The raw pointer must be taken before the move empties the unique_ptr. The application owns
    // the station from then on, so station_ is for use only until TearDown installs another one.
    station_ = station.get();
    app.SetTotalStationServices(std::move(station));
    app.SetJobServices(std::make_unique<Jobs>());
    app.SetSurveyServices(std::make_unique<Survey>());
    app.SetRawFileServices(std::make_unique<Raw>());
    app.SetMapScreens(std::make_unique<Maps>());
    app.SetPointScreens(std::make_unique<Points>());
    app.SetCogoServices(std::make_unique<Cogo>());
    frame_ = new CMainFrame;
    ASSERT_TRUE(frame_->Create(nullptr, L"Varnel Layout", WS_OVERLAPPEDWINDOW, RECT{0, 0, 480, 640}));
    app.m_pMainWnd = frame_;
  }
  void TearDown() override {
    CLindquayApp& app = TestApp();
    // Cleared before the window is destroyed, so that the application does not keep pointing at a
    // frame that is gone.
    app.m_pMainWnd = nullptr;
    // TearDown also runs when the ASSERT in SetUp fails, and then the frame may have no window to
    // destroy.
    if (frame_ && frame_->GetSafeHwnd()) frame_->DestroyWindow();
    app.SetInstType(savedInst_);
    app.SetTotalStationServices(std::make_unique<CTotalStationServices>());
    app.SetJobServices(std::make_unique<CJobServices>());
    app.SetSurveyServices(std::make_unique<CSurveyServices>());
    app.SetRawFileServices(std::make_unique<CRawFileServices>());
    app.SetMapScreens(std::make_unique<CMapScreens>());
    app.SetPointScreens(std::make_unique<CPointScreens>());
    app.SetCogoServices(std::make_unique<CCogoServices>());
    ShellTest::TearDown();
  }
  Station* station_ = nullptr;
  CMainFrame* frame_ = nullptr;
  UINT savedInst_ = 0;
};

ProgramSettings WithShortcuts(ProgramSettings::Items items) {
  ProgramSettings s;
  s.keptGroups.emplace_back(L"SHORTCUTS", std::move(items));
  return s;
}
}  // namespace

// Digits are hexadecimal with or without the prefix: "13" is 1*16+3 = 19 and "0x4a" is 4*16+10 =
// 74. A single digit is enough, but empty text and non-hex digits are refused.
TEST(KeyMap, StoredKeyCodesAreReadFromTheirLastTwoHexDigits) {
  const struct {
    const wchar_t* text;
    bool ok;
    int code;
  } cases[] = {{L"0x0D", true, 13}, {L"0D", true, 13}, {L"13", true, 19},  {L"0x4a", true, 74},
               {L"D", true, 13},    {L"", false, 0},   {L"0xZZ", false, 0}};
  for (const auto& c : cases) {
    // Starts at a value no case expects, so a parse that reports success without storing a code
    // fails the comparison.
    int code = -1;
    EXPECT_EQ(CKeyMapDlg::ParseKeyCode(c.text, code), c.ok) << CString(c.text).ToUtf8();
    if (c.ok) { EXPECT_EQ(code, c.code) << CString(c.text).ToUtf8(); }
  }
}

TEST_F(KeyMapTest, NothingRunsBeforeTheSettingsSwitchShortcutsOnButTheUserButtonDoes) {
  CKeyMapDlg map;
  EXPECT_EQ(map.LookupKey('P', 3), 0);
  for (int a = 1; a <= 44; ++a) EXPECT_FALSE(map.IsKeyFor(a, 13));
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(map.RunUserButton(3), 1);  // the coordinate database, through the main frame
  EXPECT_EQ(Calls(), std::vector<std::string>{"coordinate database"});
}

TEST(KeyMap, SettingsRoundTripAndBadValuesKeepTheKey) {
  CKeyMapDlg map;
  // UserButton is read as decimal, so "13" stays 13, while shortcut values are hex, so EGL's "47"
  // becomes 0x47. The empty and unreadable values leave Sideshot and TempObs on their default keys
  // J and K.
  map.ReadSettings(WithShortcuts({{L"ShortcutsDisable", L"NO"},
                                  {L"UserButton", L"13"},
                                  {L"MeasPnt", L"0x71"},
                                  {L"Sideshot", L""},
                                  {L"TempObs", L"junk!"},
                                  {L"EGL", L"47"}}));
  EXPECT_EQ(map.m_bShortcutsDisabled, 0);
  EXPECT_EQ(map.m_nUserButton, 13);
  EXPECT_TRUE(map.IsKeyFor(1, 0x71));
  EXPECT_TRUE(map.IsKeyFor(3, 'J'));
  EXPECT_TRUE(map.IsKeyFor(4, 'K'));
  EXPECT_TRUE(map.IsKeyFor(42, 0x47));
  ProgramSettings out;
  map.WriteSettings(out);
  CKeyMapDlg again;
  again.ReadSettings(out);
  for (int i = 0; i < again.GetActionCount(); ++i) EXPECT_EQ(again.Entry(i).code, map.Entry(i).code) << i;
  EXPECT_EQ(again.m_nUserButton, 13);
  ASSERT_EQ(out.keptGroups.size(), 1u);
  // Depends on the order of writing: the shortcut changed to 0x71 must be the third item of the
  // group.
  EXPECT_EQ(out.keptGroups[0].second[2].second, CString(L"0x71"));
}

TEST_F(KeyMapTest, TheFirstEntryOfAKeyWinsAndConditionsDecide) {
  CKeyMapDlg map;
  map.m_bShortcutsDisabled = 0;
  // SetKey takes an entry's position in the table, whereas RunAction takes an action number. Two
  // entries now share I, and the log must show the earlier one, action 2.
  map.SetKey(31, 'I');  // EDMMode3 takes the automatic side shot's key
  EXPECT_EQ(map.LookupKey('I', 3), 1);
  EXPECT_EQ(Calls(), std::vector<std::string>{"instrument 2"});
  station_->oneShot = 1;
  EXPECT_EQ(map.LookupKey('I', 3), 0);  // one-shot mode: the key goes on
  station_->oneShot = 0;
  station_->bar = 0;
  EXPECT_EQ(map.LookupKey('I', 3), 0);  // no instrument bar
  station_->bar = 1;
  TestApp().SetInstType(16);
  EXPECT_EQ(map.LookupKey('I', 3), 0);   // GNSS
  EXPECT_EQ(map.LookupKey(0x7B, 3), 0);  // no entry
  // Only the third argument differs between these two calls: action 27 is refused with 8 and taken
  // with 3, even with instrument type 16 still set.
  EXPECT_EQ(map.RunAction(27, 'N', 8), 0);
  EXPECT_EQ(map.RunAction(27, 'N', 3), 1);
  EXPECT_EQ(map.RunAction(41, 0, 7), 1);  // taken although nothing is connected
  EXPECT_EQ(Calls().back(), "instrument 41");
  TestApp().SetInstType(2);
  Calls().clear();
  EXPECT_EQ(map.RunAction(30, 0, 3), 0);  // not connected: the mode is not even asked for
  EXPECT_TRUE(Calls().empty());
  station_->connected = 1;
  EXPECT_EQ(map.RunAction(32, 0, 7), 1);  // selecting the mode is the action
  station_->edmTaken = 0;
  EXPECT_EQ(map.RunAction(30, 0, 3), 0);  // the instrument refused it
  // Actions 32 and 30 ask for modes 2 and 0, the action number less 30. The refused request is
  // listed too, since the station records before answering.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"edm mode 2", "edm mode 0"}));
  station_->edmTaken = 1;
  TestApp().SetInstType(3);
  EXPECT_EQ(map.RunAction(30, 0, 3), 0);  // EDM modes are the type-2 total station's
}

TEST_F(KeyMapTest, ATakenActionRunsOnTheServiceThatOwnsIt) {
  const struct {
    int action;
    const char* call;
  } cases[] = {{1, "instrument 1"},  {9, "instrument 9"},       {44, "instrument 44"},       {10, "survey 10"},
               {12, "survey 12"},    {19, "survey 19"},         {20, "survey 20"},           {18, "calculator"},
               {22, "enter points"}, {23, "undo point"},        {24, "coordinate database"}, {25, "raw comment"},
               {26, "raw editor"},   {38, "background maps 10"}};
  CKeyMapDlg map;
  for (const auto& c : cases) {
    Calls().clear();
    EXPECT_EQ(map.RunAction(c.action, 0, 3), 1) << c.action;
    // Comparing the whole log, not just its last entry, also catches an action that reaches a
    // second service.
    EXPECT_EQ(Calls(), std::vector<std::string>{c.call}) << c.action;
  }
  // Stake-out that is not in the program says so.
  for (int action : {13, 14}) {
    ShellMessages().clear();
    // The action returns 1 even though it only shows a message, so the key counts as used and is
    // not passed on.
    EXPECT_EQ(map.RunAction(action, 0, 3), 1) << action;
    EXPECT_EQ(ShellMessages(), std::vector<CString>{ShellText(19045)}) << action;
  }
}

TEST(KeyMap, KeyNamesShowCharactersAndUnknownCodesInHex) {
  EXPECT_EQ(CKeyMapDlg::GetKeyName('A'), CString(L"A"));
  EXPECT_EQ(CKeyMapDlg::GetKeyName('7'), CString(L"7"));
  // A code without a name is shown as 0x and two hex digits, a form ParseKeyCode can read back.
  EXPECT_EQ(CKeyMapDlg::GetKeyName(0xE5), CString(L"0xE5"));
}
