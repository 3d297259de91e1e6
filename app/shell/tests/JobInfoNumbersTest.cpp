// The job information page's temperature, pressure and PPM take numbers (or nothing); a word
// there is refused with a message naming the field, and the page stays open on it.

#include <gtest/gtest.h>

#include "app/shell/JobSettingsPages.h"
#include "testing/ScriptedDialog.h"
#include "app/shell/tests/ShellTestSupport.h"

namespace {

using JobInfoNumbers = ShellTest;

TEST_F(JobInfoNumbers, TemperaturePressureAndPpmTakeOnlyNumbers) {
  struct Case {
    const wchar_t* text;
    bool accepted;
  };
  const Case cases[] = {{L"warm", false}, {L"abc", false}, {L"x1", false}, {L"1x", false},    {L"12..5", false},
                        {L"inf", false},  {L"20", true},   {L"", true},    {L" -5.5 ", true}, {L"1013.25", true}};
  const int fields[] = {2630, 2631, 2632};  // temperature, pressure, PPM
  for (int f = 0; f < 3; ++f) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "field " << fields[f] << " \"" << CString(c.text).ToUtf8() << "\"");
      ShellMessages().clear();
      Scripted<CPageProjJob> page;
      page.m_strText[CPageProjJob::kFirstNumber + f] = L"7";
      page.script = [&](Scripted<CPageProjJob>& d) {
        d.SetDlgItemText(fields[f], c.text);
        d.SendMessage(WM_COMMAND, IDOK);
        // A refusal leaves the page up: it is then cancelled (the result tells which).
        if (!ShellMessages().empty()) d.SendMessage(WM_COMMAND, IDCANCEL);
      };
      const INT_PTR r = page.DoModal();
      if (c.accepted) {
        EXPECT_EQ(r, IDOK);
        EXPECT_TRUE(ShellMessages().empty());
      } else {
        EXPECT_EQ(r, IDCANCEL);
        ASSERT_EQ(ShellMessages().size(), 1u);
        EXPECT_NE(ShellMessages()[0].Find(L"number"), -1);
        EXPECT_EQ(ShellMessages()[0].Find(L"???"), -1);
      }
    }
  }
}

}  // namespace
