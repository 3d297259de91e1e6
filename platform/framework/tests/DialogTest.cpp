// Dialogs from templates: modal runs, data exchange, keyboard navigation, modeless use.

#include "platform/framework/tests/FrameworkFixture.h"

namespace {

constexpr UINT kPointDialog = 61000;
constexpr int kName = 61001, kHeight = 61002, kCode = 61003, kControl = 61004, kProgress = 61005;

// Runs a step from a timer while the dialog's own loop runs.
class CScriptedDialog : public CDialog {
 public:
  CScriptedDialog() : CDialog(kPointDialog) {}
  std::function<void(CScriptedDialog&)> onInit;
  std::function<void(CScriptedDialog&)> onTimer;
  int initCount = 0;
  int activationWaits = 0;
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    ++initCount;
    if (onInit) onInit(*this);
    SetTimer(1, 20);
    return TRUE;
  }
  void OnTimer(UINT_PTR id) override {
    if (id != 1) return;
    // A person acts on the dialog once it is up and active. The toolkit reports the activation
    // from its message loop, and a timer already due can come first on a busy machine, so the
    // script waits for it (up to five seconds; then it runs anyway and its checks say why).
    if (CWnd::GetActiveWindow() != this && ++activationWaits < 250) return;
    KillTimer(1);
    if (onTimer) onTimer(*this);
  }
};

class CPointDialog : public CScriptedDialog {
 public:
  CString m_name = L"P1";
  int m_height = 12;
  int m_control = 1;
  CComboBox m_code;
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, kName, m_name);
    DDV_MaxChars(dx, m_name, 8);
    DDX_Text(dx, kHeight, m_height);
    DDX_Check(dx, kControl, m_control);
    DDX_Control(dx, kCode, m_code);
  }
};

int g_boxes = 0;
int CountBox(const CString&, const CString&, UINT) {
  ++g_boxes;
  return IDOK;
}

}  // namespace

TEST_F(FrameworkTest, ModalDialogRunsItsOwnLoopAndReturnsWhatEndDialogGave) {
  CScriptedDialog dlg;
  bool controlsThere = false;
  dlg.onInit = [&](CScriptedDialog& d) {
    CWnd* edit = d.GetDlgItem(kName);
    controlsThere = edit && edit->IsKindOf(RUNTIME_CLASS(CEdit)) && d.GetDlgItem(kProgress) &&
                    d.GetDlgItem(kProgress)->IsKindOf(RUNTIME_CLASS(CProgressCtrl));
  };
  dlg.onTimer = [](CScriptedDialog& d) { d.EndDialog(42); };
  EXPECT_EQ(dlg.DoModal(), 42);
  EXPECT_EQ(dlg.initCount, 1);
  EXPECT_TRUE(controlsThere);
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(FrameworkTest, DialogsNestTheirLoops) {
  CScriptedDialog outer;
  INT_PTR inner = 0;
  outer.onTimer = [&](CScriptedDialog& d) {
    CScriptedDialog second;
    second.onTimer = [](CScriptedDialog& s) { s.EndDialog(5); };
    inner = second.DoModal();
    d.EndDialog(static_cast<int>(inner) + 1);
  };
  EXPECT_EQ(outer.DoModal(), 6);
  EXPECT_EQ(inner, 5);
}

TEST_F(FrameworkTest, DataExchangeRoundTripsTextNumbersAndCheckState) {
  CPointDialog dlg;
  CString shownName, shownHeight;
  UINT shownCheck = 9;
  dlg.onInit = [](CScriptedDialog& d) {
    auto& p = static_cast<CPointDialog&>(d);
    p.m_code.AddString(L"FENCE");
    p.m_code.AddString(L"TREE");
  };
  dlg.onTimer = [&](CScriptedDialog& d) {
    d.GetDlgItemText(kName, shownName);
    d.GetDlgItemText(kHeight, shownHeight);
    shownCheck = d.IsDlgButtonChecked(kControl);
    d.SetDlgItemText(kName, L"CP7");
    d.SetDlgItemText(kHeight, L"250");
    d.GetDlgItem(kControl)->SendMessage(BM_CLICK);  // a person's click: the auto check box toggles
    d.PostMessage(WM_COMMAND, IDOK);
  };
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(shownName, L"P1");
  EXPECT_EQ(shownHeight, L"12");
  EXPECT_EQ(shownCheck, 1u);
  EXPECT_EQ(dlg.m_name, L"CP7");
  EXPECT_EQ(dlg.m_height, 250);
  EXPECT_EQ(dlg.m_control, 0);
  EXPECT_EQ(dlg.m_code.m_hWnd, nullptr);  // let go with the window
}

TEST_F(FrameworkTest, InvalidEntryKeepsTheDialogOpenAndTheMembersUnchanged) {
  CPointDialog dlg;
  g_boxes = 0;
  tw::SetMessageBoxHook(&CountBox);
  int okAttempts = 0;
  dlg.onTimer = [&](CScriptedDialog& d) {
    d.SetDlgItemText(kName, L"TOO-LONG-NAME");
    d.SendMessage(WM_COMMAND, IDOK);  // refused: more than 8 characters
    ++okAttempts;
    d.SetDlgItemText(kName, L"OK1");
    d.SetDlgItemText(kHeight, L"12x");
    d.SendMessage(WM_COMMAND, IDOK);  // refused: not a number
    ++okAttempts;
    d.SendMessage(WM_COMMAND, IDCANCEL);
  };
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  tw::SetMessageBoxHook(nullptr);
  EXPECT_EQ(okAttempts, 2);
  EXPECT_EQ(g_boxes, 2);
  EXPECT_EQ(dlg.m_height, 12);
}

TEST_F(FrameworkTest, TabMovesThroughTabStopsAndEnterPressesTheDefaultButton) {
  CScriptedDialog dlg;
  int afterTab = 0;
  dlg.onInit = [](CScriptedDialog& d) { d.GetDlgItem(kName)->SetFocus(); };
  dlg.onTimer = [&](CScriptedDialog& d) {
    CWnd* name = d.GetDlgItem(kName);
    name->SetFocus();
    MSG tab{name->m_hWnd, WM_KEYDOWN, VK_TAB, 1, 0, {}};
    EXPECT_TRUE(d.PreTranslateMessage(&tab));
    afterTab = CWnd::GetFocus() ? CWnd::GetFocus()->GetDlgCtrlID() : 0;
    // Enter in an edit field: the default button (OK) ends the dialog.
    CWnd* height = d.GetDlgItem(kHeight);
    height->PostMessage(WM_KEYDOWN, VK_RETURN, 1);
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(afterTab, kHeight);
}

TEST_F(FrameworkTest, EscapeCancelsAndAMissingTemplateFails) {
  CScriptedDialog dlg;
  dlg.onTimer = [](CScriptedDialog& d) { d.GetDlgItem(kName)->PostMessage(WM_KEYDOWN, VK_ESCAPE, 1); };
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  CDialog missing(60999);
  EXPECT_EQ(missing.DoModal(), -1);
}

TEST_F(FrameworkTest, ModelessDialogLivesUntilDestroyedAndOkOnlyHidesIt) {
  CDialog dlg(kPointDialog);
  ASSERT_TRUE(dlg.Create(kPointDialog));
  dlg.ShowWindow(SW_SHOW);
  EXPECT_TRUE(dlg.IsWindowVisible());
  dlg.SendMessage(WM_COMMAND, IDOK);
  EXPECT_NE(dlg.m_hWnd, nullptr);
  EXPECT_FALSE(dlg.IsWindowVisible());
  // Centred on the screen when it has no parent.
  CRect rc;
  dlg.GetWindowRect(&rc);
  EXPECT_NEAR(rc.CenterPoint().x, GetSystemMetrics(SM_CXSCREEN) / 2, 2);
  EXPECT_TRUE(dlg.DestroyWindow());
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(FrameworkTest, DialogDrawsItsFaceAndControls) {
  CDialog dlg(kPointDialog);
  ASSERT_TRUE(dlg.Create(kPointDialog));
  dlg.ShowWindow(SW_SHOW);
  CRect rc;
  dlg.GetClientRect(&rc);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(&dc, rc.Width(), rc.Height());
  dc.SelectObject(&bmp);
  dlg.Print(&dc);
  EXPECT_EQ(dc.GetPixel(2, 2), GetSysColor(COLOR_BTNFACE));
  CRect edit;
  dlg.GetDlgItem(kName)->GetWindowRect(&edit);
  dlg.ScreenToClient(&edit);
  EXPECT_EQ(dc.GetPixel(edit.CenterPoint().x, edit.CenterPoint().y), GetSysColor(COLOR_WINDOW));
  dlg.DestroyWindow();
}
