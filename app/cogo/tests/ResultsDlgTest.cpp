// The results text viewer: reading the file (marked UTF-8 or Windows-1252), the window of the
// last 64,512 characters, the read-only field scrolled to the end, and a missing file left
// missing.

#include <string>

#include "app/cogo/ResultsDlg.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "testing/ScriptedDialog.h"

using ResultsTest = ShellTest;

TEST_F(ResultsTest, TextIsReadAsMarkedUtf8OrWindows1252) {
  Write("a.txt", "caf\xE9 \x80\r\nline2");
  EXPECT_EQ(results_readFile(L"\\a.txt"), CString(L"caf\u00E9 \u20AC\r\nline2"));
  Write("b.txt",
        "\xEF\xBB\xBF"
        "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(results_readFile(L"\\b.txt"), CString(L"caf\u00E9 \u20AC"));
  // A zero byte ends its block of 1024 bytes; the next block is read on.
  std::string zero(1024, 'a');
  zero[10] = '\0';
  Write("z.txt", zero + "bc");
  EXPECT_EQ(results_readFile(L"\\z.txt"), CString(std::wstring(10, L'a') + L"bc"));
}

TEST_F(ResultsTest, WindowKeepsTheLast64512Characters) {
  const CString note = L"[end] ";
  const CString exact(L'x', kResultsWindow);
  EXPECT_EQ(results_windowText(exact, note), exact);
  const CString longer = CString(L'y', 1) + exact;
  EXPECT_EQ(results_windowText(longer, note), note + exact);
}

TEST_F(ResultsTest, ViewerShowsTheEndReadOnlyAndCreatesNoFile) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "Line " + std::to_string(i) + "\r\n";
  Write("Projects/log.txt", text);
  Scripted<CDlgResults> dlg(nullptr);
  dlg.SetFile(L"\\Projects\\log.txt");
  dlg.SetTitle(L"History");
  CString shown;
  int selStart = -1, selEnd = -1, readOnly = 0, firstLine = 0, caretLine = -1, lines = 0;
  dlg.script = [&](Scripted<CDlgResults>& d) {
    CEdit* f = static_cast<CEdit*>(d.GetDlgItem(CDlgResults::kField));
    ASSERT_NE(f, nullptr);
    f->GetWindowText(shown);
    f->GetSel(selStart, selEnd);
    readOnly = (f->GetStyle() & ES_READONLY) ? 1 : 0;
    firstLine = f->GetFirstVisibleLine();
    caretLine = f->LineFromChar(selStart);
    lines = f->GetLineCount();
    d.EndDialog(IDCANCEL);
  };
  dlg.DoModal();
  EXPECT_EQ(shown, CString(text.c_str()));
  // The caret stands at the end: on the last line, nothing selected.
  EXPECT_EQ(selStart, selEnd);
  EXPECT_EQ(caretLine, lines - 1);
  EXPECT_EQ(readOnly, 1);
  EXPECT_GT(firstLine, 100);

  Scripted<CDlgResults> missing(nullptr);
  missing.SetFile(L"\\Projects\\CogoCalcs.txt");
  missing.script = [&](Scripted<CDlgResults>& d) {
    d.GetDlgItemText(CDlgResults::kField, shown);
    d.EndDialog(IDCANCEL);
  };
  missing.DoModal();
  EXPECT_TRUE(shown.IsEmpty());
  EXPECT_FALSE(Exists("Projects/CogoCalcs.txt"));
}
