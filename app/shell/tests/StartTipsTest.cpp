#include <gtest/gtest.h>

#include "app/shell/StartTipsDlg.h"
#include "testing/ScriptedDialog.h"
#include "app/shell/tests/ShellTestSupport.h"

namespace {
std::string Utf16(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>((c >> 8) & 0xFF));
  }
  return out;
}

class StartTips : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    TestApp().Settings() = ProgramSettings();
  }
  void Tips(const std::wstring& text) { Write("Programs/Help/StartTips.txt", Utf16(text)); }
  int& Setting() { return TestApp().Settings().startTips; }
};
}  // namespace

TEST(StartTipsFile, PiecesLoseLeadingLineBreaksAndEmptyPiecesGiveNoTip) {
  const struct {
    std::wstring text;
    std::vector<std::wstring> tips;
  } cases[] = {
      {L"one~\r\ntwo\r\n~three", {L"one", L"two\r\n", L"three"}},
      {L"~~a~~", {L"a"}},
      {L"~\r\n~\n\r\n~", {L"", L""}},
      {L"~~~", {}},
      {L"x\u00E9\u20AC", {L"x\u00E9\u20AC"}},
  };
  for (const auto& c : cases) {
    const auto tips = starttips_split(Utf16(c.text));
    ASSERT_EQ(tips.size(), c.tips.size());
    for (size_t i = 0; i < tips.size(); ++i) EXPECT_EQ(tips[i], CString(c.tips[i].c_str()));
  }
}

TEST_F(StartTips, OkRemembersTheTipAfterTheOneShownAndWritesTheSettings) {
  Tips(L"t1~t2~t3~t4~t5");
  const struct {
    int start;
    const wchar_t* shown;
    int nexts;
    int stored;
  } cases[] = {{3, L"t3", 0, 4}, {7, L"t1", 0, 2}, {5, L"t5", 1, 2}, {0, L"", 0, 0}};
  for (const auto& c : cases) {
    Setting() = c.start;
    Scripted<CStartTipsDlg> dlg;
    CString first, last;
    dlg.script = [&](Scripted<CStartTipsDlg>& d) {
      first = d.GetTipText();
      for (int i = 0; i < c.nexts; ++i) d.SendMessage(WM_COMMAND, IDCANCEL);  // the right key steps on
      last = d.GetTipText();
      d.SendMessage(WM_COMMAND, IDOK);
    };
    const int r = dlg.Run(L"\\Programs\\Help\\");
    if (c.start < 1) {
      EXPECT_EQ(r, 2);  // tips off: nothing shown, nothing written
      EXPECT_EQ(Setting(), 0);
      continue;
    }
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(first, CString(c.shown)) << c.start;
    if (c.nexts) {
      EXPECT_EQ(last, CString(L"t1"));  // after the last tip comes the first
    }
    EXPECT_EQ(Setting(), c.stored);
    EXPECT_NE(Read("Programs/Tarnwell.ini").find("StartTips=" + std::to_string(c.stored)), std::string::npos);
  }
}

TEST_F(StartTips, TheCheckBoxCountsOnlyAsItIsLeft) {
  Tips(L"a~b");
  for (int clicks : {1, 2}) {
    Setting() = 1;
    Scripted<CStartTipsDlg> dlg;
    dlg.script = [&](Scripted<CStartTipsDlg>& d) {
      for (int i = 0; i < clicks; ++i) d.GetDlgItem(1402)->SendMessage(BM_CLICK);
      d.SendMessage(WM_COMMAND, IDOK);
    };
    EXPECT_EQ(dlg.Run(L"\\Programs\\Help"), IDOK);
    EXPECT_EQ(Setting(), clicks == 1 ? -1 : 2);
  }
}

TEST_F(StartTips, NoFileOrNoTipShowsNothingAndKeepsTheSetting) {
  Setting() = 2;
  CStartTipsDlg dlg;
  EXPECT_EQ(dlg.Run(L"\\Programs\\Help\\"), 2);
  Tips(L"~~");
  EXPECT_EQ(dlg.Run(L"\\Programs\\Help\\"), 2);
  Write("Programs/Help/StartTips.txt", "");
  EXPECT_EQ(dlg.Run(L"\\Programs\\Help\\"), 2);
  EXPECT_EQ(Setting(), 2);
  EXPECT_FALSE(Exists("Programs/Tarnwell.ini"));
}
