// The drop-down list that selects by item data and keeps its list height, the combo helpers,
// and the label with its own font and colour.

#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "app/shell/ComboEx.h"
#include "app/shell/StaticEx.h"
#include "app/shell/WaitDlg.h"
#include "app/shell/XGDialog.h"
#include "app/shell/Prompt.h"
#include "testing/HangGuard.h"
#include "testing/ScriptedDialog.h"
#include "app/shell/tests/ShellTestSupport.h"

namespace {

constexpr UINT kComboId = 2759;

// A page that hears its controls' commands.
class CHostWnd : public CWnd {
 public:
  std::vector<std::pair<UINT, UINT>> commands;  // id, code
  BOOL CreateTop() {
    return CreateEx(0, L"TwComboHost", L"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 640), nullptr, 0);
  }
  BOOL OnCommand(WPARAM wp, LPARAM lp) override {
    commands.emplace_back(LOWORD(static_cast<DWORD>(wp)), HIWORD(static_cast<DWORD>(wp)));
    return CWnd::OnCommand(wp, lp);
  }
  int Count(UINT id, UINT code) const {
    int n = 0;
    for (const auto& c : commands) n += c.first == id && c.second == code;
    return n;
  }
};

// A combo that remembers which entry it was asked to show at the top of its list.
class CWatchedCombo : public CComboEx {
 public:
  std::vector<int> topRequests;
  LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp) override {
    if (message == CB_SETTOPINDEX) topRequests.push_back(static_cast<int>(wp));
    return CComboEx::WindowProc(message, wp, lp);
  }
};

class CommonControlsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(host_.CreateTop());
  }
  void TearDown() override {
    host_.DestroyWindow();
    ShellTest::TearDown();
  }
  // A drop-down list as a dialog template makes it: a text row plus room for its list.
  void Make(CComboEx& combo, DWORD extra = 0) {
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | extra, CRect(10, 10, 160, 130),
                             &host_, kComboId));
  }
  static void Fill(CComboBox& combo, const std::vector<unsigned long>& data) {
    for (unsigned long d : data) ComboAddItem(&combo, CString(std::to_wstring(d).c_str()), d);
  }
  CHostWnd host_;
};

std::optional<unsigned long> Selected(CComboBox& combo) {
  const unsigned long d = ComboGetSelData(&combo);
  if (d == static_cast<unsigned long>(CB_ERR)) return std::nullopt;
  return d;
}

TEST_F(CommonControlsTest, SelectingByDataFindsTheExactOrTheNearestEntry) {
  struct Case {
    const char* what;
    std::vector<unsigned long> data;
    std::optional<unsigned long> before;  // selected first, by data
    unsigned long value;
    int exact;
    std::optional<unsigned long> after;
  };
  const std::vector<Case> cases = {
      {"nearest: a difference of 2 beats 3", {0, 5, 10}, std::nullopt, 7, 0, 5ul},
      {"nearest: on a tie the first entry wins", {4, 10}, std::nullopt, 7, 0, 4ul},
      {"nearest: the order of the list does not matter", {90, 30, 45}, std::nullopt, 44, 0, 45ul},
      {"nearest: no wrap-around near the top of the range",
       {0xFFFFFFF0ul, 1},
       std::nullopt,
       0xFFFFFFFFul,
       0,
       0xFFFFFFF0ul},
      {"nearest: an equal value is nearest", {8, 6, 4, 2}, 2ul, 6, 0, 6ul},
      {"nearest: an empty list selects nothing", {}, std::nullopt, 7, 0, std::nullopt},
      {"exact: the entry with that data", {0, 5, 10}, std::nullopt, 10, 1, 10ul},
      {"exact: the first of equal entries", {3, 7, 7}, 3ul, 7, 1, 7ul},
      {"exact: no entry with it keeps the selection", {0, 5, 10}, 0ul, 7, 1, 0ul},
      {"exact: no entry with it and nothing selected", {0, 5, 10}, std::nullopt, 7, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    CComboEx combo;
    Make(combo);
    Fill(combo, c.data);
    if (c.before) ComboSelectByData(&combo, *c.before);
    combo.SelectByData(c.value, c.exact);
    EXPECT_EQ(Selected(combo), c.after) << c.what;
    combo.DestroyWindow();
  }
  // Equal data: the exact search stops at the first, the second stays unselected.
  CComboEx twins;
  Make(twins);
  Fill(twins, {3, 7, 7});
  twins.SelectByData(7, 1);
  EXPECT_EQ(twins.GetCurSel(), 1);
  // Selecting by data is the program's doing, not the user's: the parent hears nothing.
  EXPECT_EQ(host_.Count(kComboId, CBN_SELCHANGE), 0);
}

TEST_F(CommonControlsTest, AListOfOneEntryIsAlwaysSelectedAndTheParentHearsOfItOnce) {
  CComboEx combo;
  Make(combo);
  Fill(combo, {42});
  combo.SelectByData(7, 1);  // no entry has 7, but there is only one to choose
  EXPECT_EQ(Selected(combo), 42ul);
  EXPECT_EQ(host_.Count(kComboId, CBN_SELCHANGE), 1);
  combo.SetCurSel(-1);
  combo.SelectByData(42, 0);
  EXPECT_EQ(Selected(combo), 42ul);
  EXPECT_EQ(host_.Count(kComboId, CBN_SELCHANGE), 1);
  // Without a window there is nobody to tell.
  CComboEx unbound;
  unbound.SelectByData(1, 1);
  EXPECT_EQ(unbound.GetCurSel(), static_cast<int>(CB_ERR));
}

TEST_F(CommonControlsTest, LayingTheListOutWithARowHeightNeverCutsItsDropDown) {
  CComboEx combo;
  Make(combo);
  CComboBox plain;
  ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 200, 160, 320), &host_, 2760));
  CRect dropped, window;
  combo.GetDroppedControlRect(&dropped);
  combo.GetWindowRect(&window);
  ASSERT_GT(dropped.Height(), window.Height());
  EXPECT_EQ(combo.GetFullHeight(), dropped.Height() + window.Height());

  // The dialogs place their lists 21 pixels high.
  combo.SetWindowPos(nullptr, 20, 40, 90, 21, SWP_NOZORDER);
  plain.SetWindowPos(nullptr, 20, 240, 90, 21, SWP_NOZORDER);
  CRect comboDrop, plainDrop;
  combo.GetDroppedControlRect(&comboDrop);
  plain.GetDroppedControlRect(&plainDrop);
  EXPECT_EQ(comboDrop.Height(), combo.GetFullHeight());
  EXPECT_LE(plainDrop.Height(), 21);
  CRect moved;
  combo.GetWindowRect(&moved);
  host_.ScreenToClient(&moved);
  EXPECT_EQ(moved.left, 20);
  EXPECT_EQ(moved.top, 40);
  EXPECT_EQ(moved.Width(), 90);

  CRect place(5, 60, 125, 81);
  combo.MoveWindow(&place);
  EXPECT_EQ(place.bottom, 60 + combo.GetFullHeight());
  combo.MoveWindow(5, 90, 120, 21);
  combo.GetDroppedControlRect(&comboDrop);
  EXPECT_EQ(comboDrop.Height(), combo.GetFullHeight());
}

TEST_F(CommonControlsTest, ADroppingListShowsItsTopEntryAndTheParentStillHearsTheDrop) {
  CWatchedCombo combo;
  Make(combo);
  Fill(combo, {10, 20, 30, 40, 50, 60});
  combo.ShowDropDown(TRUE);
  tw::PumpMessages();
  combo.ShowDropDown(FALSE);
  EXPECT_TRUE(combo.topRequests.empty());  // no top entry set: the list opens as it is

  combo.SetTopItem(3);
  combo.ShowDropDown(TRUE);
  tw::PumpMessages();
  combo.ShowDropDown(FALSE);
  EXPECT_EQ(combo.topRequests, std::vector<int>{3});
  EXPECT_EQ(host_.Count(kComboId, CBN_DROPDOWN), 2);
}

TEST_F(CommonControlsTest, TheComboHelpersWorkByItemDataOnAnyComboBox) {
  CComboBox sorted;
  ASSERT_TRUE(
      sorted.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT, CRect(10, 10, 160, 130), &host_, 2761));
  ComboAddItem(&sorted, L"Radial", 1);
  ComboAddItem(&sorted, L"Continuous", 0);
  ComboAddItem(&sorted, L"Mixed", 2);
  EXPECT_EQ(Selected(sorted), std::nullopt);  // filling selects nothing
  ComboSelectByData(&sorted, 1);
  EXPECT_EQ(Selected(sorted), 1ul);
  CString text;
  sorted.GetLBText(sorted.GetCurSel(), text);
  EXPECT_EQ(text, L"Radial");  // the data went with its text, wherever sorting put it
  ComboSelectByData(&sorted, 9);
  EXPECT_EQ(Selected(sorted), 1ul);
  sorted.SetCurSel(-1);
  EXPECT_EQ(ComboGetSelData(&sorted), static_cast<unsigned long>(CB_ERR));
}

TEST_F(CommonControlsTest, ALabelChangesItsFontOneAspectAtATime) {
  CStaticEx label;
  ASSERT_TRUE(label.Create(L"N 1234.567", WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 40), &host_, 2799));
  auto font = [&] {
    LOGFONT lf;
    label.GetFont()->GetLogFont(&lf);
    return lf;
  };
  EXPECT_EQ(label.SetFontHeight(12), 1);
  const LOGFONT positive = font();
  EXPECT_EQ(label.SetFontHeight(-12), 1);
  const LOGFONT negative = font();
  EXPECT_EQ(positive.lfHeight, -12);
  EXPECT_EQ(negative.lfHeight, -12);
  EXPECT_EQ(CString(positive.lfFaceName), CString(negative.lfFaceName));
  EXPECT_EQ(label.GetFontHeight(), 12);

  EXPECT_EQ(label.SetFontBold(1), 1);
  EXPECT_EQ(font().lfWeight, FW_BOLD);
  EXPECT_EQ(font().lfHeight, -12);
  EXPECT_EQ(label.SetFontName(L"Courier New"), 1);
  EXPECT_EQ(CString(font().lfFaceName), L"Courier New");
  EXPECT_EQ(font().lfWeight, FW_BOLD);
  EXPECT_EQ(label.SetFontBold(0), 1);
  EXPECT_EQ(font().lfWeight, FW_NORMAL);
  EXPECT_EQ(label.GetFontHeight(), 12);

  // No window, no font to start from: nothing changes and the caller is told.
  CStaticEx unbound;
  EXPECT_EQ(unbound.SetFontBold(1), 0);
  EXPECT_EQ(unbound.SetFontHeight(20), 0);
  EXPECT_EQ(unbound.SetFontName(L"Tahoma"), 0);
  EXPECT_EQ(unbound.GetFontHeight(), 0);
}

TEST_F(CommonControlsTest, ALabelMeasuresTextsInItsOwnFont) {
  CStaticEx label;
  ASSERT_TRUE(label.Create(L"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 30), &host_, 2799));
  EXPECT_EQ(label.GetTextSize(), CSize(0, 0));
  label.SetWindowText(L"Backsight");
  const CSize own = label.GetTextSize();
  EXPECT_EQ(own, label.GetTextSize(L"Backsight"));
  EXPECT_GT(own.cx, 0);
  // Wider than the label itself, still measured whole.
  const CSize wide = label.GetTextSize(L"Backsight Backsight Backsight");
  EXPECT_GT(wide.cx, 50);
  EXPECT_GT(wide.cx, own.cx);
  label.SetFontHeight(30);
  EXPECT_GT(label.GetTextSize().cy, own.cy);
}

TEST_F(CommonControlsTest, AColouredLabelKeepsItsColourOnADialogPage) {
  CStaticEx label;
  ASSERT_TRUE(label.Create(L"Connected", WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 40), &host_, 975));
  EXPECT_EQ(label.GetTextColor(), GetSysColor(COLOR_BTNTEXT));
  label.SetTextColor(RGB(0, 160, 0));
  CXGDialog page(555);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  const HBRUSH brush = page.OnCtlColor(&dc, &label, CTLCOLOR_STATIC);
  EXPECT_EQ(dc.GetTextColor(), RGB(0, 160, 0));
  EXPECT_EQ(dc.GetBkColor(), label.GetBkColor());
  LOGBRUSH lb;
  ASSERT_NE(brush, nullptr);
  CBrush::FromHandle(brush)->GetLogBrush(&lb);
  EXPECT_EQ(lb.lbColor, label.GetBkColor());
  // A plain label still takes the page's colours.
  CStatic plain;
  ASSERT_TRUE(plain.Create(L"Name", WS_CHILD | WS_VISIBLE, CRect(10, 50, 200, 70), &host_, 976));
  CDC other;
  other.CreateCompatibleDC(nullptr);
  other.SetTextColor(RGB(1, 2, 3));
  page.OnCtlColor(&other, &plain, CTLCOLOR_STATIC);
  EXPECT_EQ(other.GetTextColor(), RGB(1, 2, 3));
}

// Ends the wait dialog as a finished task does, once it has looked at its title.
class CObservedWaitDlg : public CWaitDlg {
 public:
  LOGFONT titleFont{};
  CString titleText;
  BOOL OnInitDialog() override {
    const BOOL r = CWaitDlg::OnInitDialog();
    if (CFont* f = GetTitleLabel().GetFont()) f->GetLogFont(&titleFont);
    GetTitleLabel().GetWindowText(titleText);
    PostMessage(WM_WAITUPDATE, 2, 0);
    return r;
  }
};

TEST_F(CommonControlsTest, TheWaitDialogShowsItsTitleInBold) {
  CObservedWaitDlg wait;
  wait.SetTitleText(L"Receiver");
  wait.SetMessageText(L"Configuring the receiver");
  EXPECT_EQ(wait.DoModal(), 1);
  EXPECT_EQ(wait.titleText, L"Receiver");
  EXPECT_EQ(wait.titleFont.lfWeight, FW_BOLD);
}

// A task that fails at once (a port that does not open) ends before its wait dialog exists: the
// dialog still ends, as it opens, with the task's result. A task that ends while the dialog
// runs ends it too.
TEST_F(ShellTest, AWaitDialogEndsAlsoWhenItsTaskEndedBeforeItOpened) {
  std::thread early([] { TestApp().FinishWaitDialog(1, L"done"); });
  early.join();
  EXPECT_EQ(TestApp().RunWaitDialog(L"Receiver", L"Connecting"), TRUE);
  std::thread late([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    TestApp().FinishWaitDialog(1, L"done");
  });
  EXPECT_EQ(TestApp().RunWaitDialog(L"Receiver", L"Connecting"), TRUE);
  late.join();
}

// A wait dialog that runs a test's steps once it is up.
class CScriptedWaitDlg : public CWaitDlg {
 public:
  std::function<void(CScriptedWaitDlg&)> script;
  BOOL OnInitDialog() override {
    const BOOL r = CWaitDlg::OnInitDialog();
    SetTimer(kScript, 1);
    return r;
  }
  void OnTimer(UINT_PTR id) override {
    if (id != kScript) return CWaitDlg::OnTimer(id);
    KillTimer(kScript);
    if (script) script(*this);
  }
  static constexpr UINT_PTR kScript = 0x5C18;
};

// No wait is for ever: the Cancel key ends the dialog, and so does its deadline on the dialog's
// clock, saying so.
TEST_F(CommonControlsTest, TheWaitDialogEndsOnCancelAndOnItsDeadline) {
  tw::testing::HangGuard guard(20, "a wait dialog did not end");
  CScriptedWaitDlg cancelled;
  bool hasKey = false;
  cancelled.script = [&](CScriptedWaitDlg& d) {
    CWnd* key = d.GetDlgItem(IDCANCEL);
    hasKey = key && key->IsWindowVisible();
    d.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  };
  EXPECT_EQ(cancelled.DoModal(), CWaitDlg::kCancelled);
  EXPECT_TRUE(hasKey);

  uint32_t now = 1000;
  CScriptedWaitDlg late;
  late.m_clock = [&now] { return now; };
  late.SetDeadline(60000);
  late.script = [&](CScriptedWaitDlg&) { now += 60000; };  // the next tick is past the deadline
  EXPECT_EQ(late.DoModal(), CWaitDlg::kTimedOut);
  EXPECT_GE(late.GetMessageText().Find(L"within 60 seconds"), 0);
}

std::vector<CString> g_shown;
void KeepMessage(const CString&, const CString& text) { g_shown.push_back(text); }

// A task that never ends leaves its wait dialog at the deadline with a message; its end that
// comes afterwards does not end the next task's dialog.
TEST_F(ShellTest, AWaitDialogPastItsDeadlineTellsAndForgetsItsTask) {
  tw::testing::HangGuard guard(30, "a wait dialog without a deadline");
  ShellSetMessageHook(&KeepMessage);
  g_shown.clear();
  const uint32_t kept = TestApp().m_waitDeadlineMs;
  TestApp().m_waitDeadlineMs = 600;
  EXPECT_EQ(TestApp().RunWaitDialog(L"Receiver", L"Connecting"), 2);
  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_GE(g_shown[0].Find(L"did not end"), 0);
  std::thread stale([] { TestApp().FinishWaitDialog(1, L"done"); });
  stale.join();
  EXPECT_EQ(TestApp().RunWaitDialog(L"Receiver", L"Connecting"), 2);
  // That task's end comes too and is forgotten the same way: no wait of a later test takes it.
  std::thread([] { TestApp().FinishWaitDialog(1, L"done"); }).join();
  TestApp().m_waitDeadlineMs = kept;
  ShellSetMessageHook(nullptr);
}

}  // namespace

// A question whose yes destroys something has No as its default key: Enter on the question
// as it opens answers No. An ordinary question keeps Yes as its default.
TEST_F(ShellTest, EnterNeverAnswersYesToADestructiveQuestion) {
  for (bool destructive : {false, true}) {
    Scripted<CPrompt> prompt(L"Jobs");
    bool noFocused = false;
    prompt.script = [&](Scripted<CPrompt>& d) {
      CWnd* focus = CWnd::GetFocus();
      noFocused = focus && focus == d.m_pKeys[1];
      MSG enter{};
      enter.hwnd = focus ? focus->GetSafeHwnd() : d.GetSafeHwnd();
      enter.message = WM_KEYDOWN;
      enter.wParam = VK_RETURN;
      if (!d.PreTranslateMessage(&enter)) d.SendMessage(WM_COMMAND, IDCANCEL);
    };
    const int answer = destructive ? prompt.AskDestructive(L"Delete the job 'Site'?") : prompt.AskYesNo(L"Go on?");
    EXPECT_EQ(answer, destructive ? 0 : IDOK) << destructive;
    EXPECT_EQ(noFocused, destructive) << destructive;
  }
}
