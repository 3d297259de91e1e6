#include <gtest/gtest.h>

#include <vector>

#include "app/shell/KeyMapDlg.h"

namespace {
class FakeEnvironment : public CKeyMapEnvironment {
 public:
  UINT inst = 2;
  bool bar = true, oneShot = false, connected = false;
  std::vector<int> performed;
  UINT InstrumentType() override { return inst; }
  bool HasInstrumentBar() override { return bar; }
  bool IsOneShotMode() override { return oneShot; }
  bool IsConnected() override { return connected; }
  void Perform(int action) override { performed.push_back(action); }
};

ProgramSettings WithShortcuts(ProgramSettings::Items items) {
  ProgramSettings s;
  s.keptGroups.emplace_back(L"SHORTCUTS", std::move(items));
  return s;
}
}  // namespace

TEST(KeyMap, StoredKeyCodesAreReadFromTheirLastTwoHexDigits) {
  const struct {
    const wchar_t* text;
    bool ok;
    int code;
  } cases[] = {{L"0x0D", true, 13}, {L"0D", true, 13}, {L"13", true, 19},  {L"0x4a", true, 74},
               {L"D", true, 13},    {L"", false, 0},   {L"0xZZ", false, 0}};
  for (const auto& c : cases) {
    int code = -1;
    EXPECT_EQ(CKeyMapDlg::ParseKeyCode(c.text, code), c.ok) << CString(c.text).ToUtf8();
    if (c.ok) { EXPECT_EQ(code, c.code) << CString(c.text).ToUtf8(); }
  }
}

TEST(KeyMap, NothingRunsBeforeTheSettingsSwitchShortcutsOnButTheUserButtonDoes) {
  CKeyMapDlg map;
  FakeEnvironment env;
  map.SetEnvironment(&env);
  EXPECT_EQ(map.LookupKey('P', 3), 0);
  for (int a = 1; a <= 44; ++a) EXPECT_FALSE(map.IsKeyFor(a, 13));
  EXPECT_EQ(map.RunUserButton(3), 1);
  EXPECT_EQ(env.performed, std::vector<int>{24});
}

TEST(KeyMap, SettingsRoundTripAndBadValuesKeepTheKey) {
  CKeyMapDlg map;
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
  EXPECT_EQ(out.keptGroups[0].second[2].second, CString(L"0x71"));
}

TEST(KeyMap, TheFirstEntryOfAKeyWinsAndConditionsDecide) {
  CKeyMapDlg map;
  FakeEnvironment env;
  map.SetEnvironment(&env);
  map.m_bShortcutsDisabled = 0;
  map.SetKey(31, 'I');  // EDMMode3 takes the automatic side shot's key
  EXPECT_EQ(map.LookupKey('I', 3), 1);
  EXPECT_EQ(env.performed.back(), 2);
  env.oneShot = true;
  EXPECT_EQ(map.LookupKey('I', 3), 0);  // one-shot mode: the key goes on
  env.oneShot = false;
  env.inst = 16;
  EXPECT_EQ(map.LookupKey('I', 3), 0);   // GNSS
  EXPECT_EQ(map.LookupKey(0x7B, 3), 0);  // no entry
  EXPECT_EQ(map.RunAction(27, 'N', 8), 0);
  EXPECT_EQ(map.RunAction(27, 'N', 3), 1);
  EXPECT_EQ(map.RunAction(41, 0, 7), 1);  // taken although nothing is connected
  EXPECT_EQ(map.RunAction(30, 0, 3), 0);
}

TEST(KeyMap, KeyNamesShowCharactersAndUnknownCodesInHex) {
  EXPECT_EQ(CKeyMapDlg::GetKeyName('A'), CString(L"A"));
  EXPECT_EQ(CKeyMapDlg::GetKeyName('7'), CString(L"7"));
  EXPECT_EQ(CKeyMapDlg::GetKeyName(0xE5), CString(L"0xE5"));
}
