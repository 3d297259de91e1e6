// Top-level windows: which window owns a dialog, the stacking order and the activation after
// each open and close, keys that only reach windows a person can see and use, and placing
// windows by their frame.

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <vector>

#include "platform/framework/internal/Bridge.h"
#include "platform/framework/tests/FrameworkFixture.h"

namespace {

constexpr UINT kPointDialog = 61000;
constexpr int kName = 61001, kHeight = 61002;

// The visible top-level windows, topmost first.
std::vector<CWnd*> VisibleStack() {
  std::vector<CWnd*> out;
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
    if (IsWindowVisible(h)) out.push_back(CWnd::FromHandle(h));
  return out;
}

bool HasFocus(const CWnd& w) {
  CWnd* f = CWnd::GetFocus();
  return f && (f == &w || w.IsChild(f));
}

// A key as a person presses it on the given window (the toolkit's events, not messages).
void PressKey(CWnd* target, int key) {
  QWidget* w = tw::detail::WidgetOf(target);
  ASSERT_NE(w, nullptr);
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? QString(" ") : QString("\r"));
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Space ? QString(" ") : QString("\r"));
  QApplication::sendEvent(w, &down);
  QApplication::sendEvent(w, &up);
}

// A dialog that runs a step from a timer once its own loop runs, and counts OK.
class CStepDialog : public CDialog {
 public:
  explicit CStepDialog(CWnd* parent = nullptr) : CDialog(kPointDialog, parent) {}
  std::function<void(CStepDialog&)> step;
  int oks = 0;
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    if (step) SetTimer(1, 10);
    return TRUE;
  }
  void OnTimer(UINT_PTR id) override {
    if (id != 1) return;
    KillTimer(1);
    step(*this);
  }
  void OnOK() override {
    ++oks;
    CDialog::OnOK();
  }
};

// The main window: a plain window with a push button that counts its clicks.
class CMainTestWnd : public CTestWnd {
 public:
  CButton quit;
  int quitClicks = 0;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == 77 && HIWORD(wParam) == BN_CLICKED) ++quitClicks;
    return CTestWnd::OnCommand(wParam, lParam);
  }
};

class WindowStackTest : public FrameworkTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(main.CreateTop(480, 640));
    ASSERT_TRUE(main.quit.Create(L"Quit", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, CRect(10, 600, 110, 630),
                                 &main, 77));
    app.m_pMainWnd = &main;
    main.quit.SetFocus();
    main.SetActiveWindow();
    ASSERT_TRUE(PumpUntil([&] { return CWnd::GetActiveWindow() == &main; }));
  }
  void TearDown() override {
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
  }
  bool ActiveIs(CWnd& w) {
    return PumpUntil([&] { return CWnd::GetActiveWindow() == &w; }, 2000);
  }
  CWinApp app;
  CMainTestWnd main;
};

}  // namespace

TEST_F(WindowStackTest, DialogsOpenAboveTheWindowInFrontAndHandTheActivationBackWhenTheyClose) {
  CStepDialog outer(&main);
  bool innerChecked = false, modelessChecked = false;
  outer.step = [&](CStepDialog& o) {
    EXPECT_EQ(VisibleStack(), (std::vector<CWnd*>{&o, &main}));
    EXPECT_TRUE(ActiveIs(o));
    EXPECT_EQ(o.GetParent(), &main);
    o.GetDlgItem(kHeight)->SetFocus();

    // A modal dialog given the main window as its parent, opened while a dialog is open over
    // it (a message, a help page): it belongs to the dialog in front and opens above it.
    CStepDialog inner(&main);
    inner.step = [&](CStepDialog& i) {
      EXPECT_EQ(VisibleStack(), (std::vector<CWnd*>{&i, &o, &main}));
      EXPECT_TRUE(ActiveIs(i));
      EXPECT_TRUE(HasFocus(i));
      EXPECT_EQ(i.GetParent(), &o);
      // Bringing the main window forward keeps its dialogs above it and the input in front.
      main.SetActiveWindow();
      main.BringWindowToTop();
      PumpFor(20);
      EXPECT_EQ(VisibleStack(), (std::vector<CWnd*>{&i, &o, &main}));
      EXPECT_EQ(CWnd::GetActiveWindow(), &i);
      innerChecked = true;
      i.EndDialog(IDCANCEL);
    };
    inner.DoModal();
    EXPECT_EQ(VisibleStack(), (std::vector<CWnd*>{&o, &main}));
    EXPECT_TRUE(ActiveIs(o));
    EXPECT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == o.GetDlgItem(kHeight); }));

    // A modeless dialog opened from the modal one belongs to it, opens above it and takes the
    // keys; closing it gives them back.
    CStepDialog modeless;
    ASSERT_TRUE(modeless.Create(kPointDialog));
    modeless.ShowWindow(SW_SHOW);
    EXPECT_EQ(modeless.GetParent(), &o);
    EXPECT_EQ(VisibleStack(), (std::vector<CWnd*>{&modeless, &o, &main}));
    EXPECT_TRUE(ActiveIs(modeless));
    modeless.GetDlgItem(IDOK)->SetFocus();
    EXPECT_TRUE(HasFocus(modeless));
    PressKey(modeless.GetDlgItem(IDOK), Qt::Key_Return);
    EXPECT_EQ(modeless.oks, 1);
    EXPECT_FALSE(modeless.IsWindowVisible());
    EXPECT_EQ(VisibleStack(), (std::vector<CWnd*>{&o, &main}));
    EXPECT_TRUE(ActiveIs(o));
    modeless.ShowWindow(SW_SHOW);
    EXPECT_TRUE(ActiveIs(modeless));
    modeless.DestroyWindow();
    EXPECT_TRUE(ActiveIs(o));
    // Given the main window, which the modal dialog blocks, it still opens usable above it.
    CStepDialog given(&main);
    ASSERT_TRUE(given.Create(kPointDialog, &main));
    given.ShowWindow(SW_SHOW);
    EXPECT_EQ(given.GetParent(), &o);
    EXPECT_EQ(VisibleStack(), (std::vector<CWnd*>{&given, &o, &main}));
    EXPECT_TRUE(ActiveIs(given));
    given.DestroyWindow();
    EXPECT_TRUE(ActiveIs(o));
    modelessChecked = true;
    o.EndDialog(IDOK);
  };
  EXPECT_EQ(outer.DoModal(), IDOK);
  EXPECT_TRUE(innerChecked);
  EXPECT_TRUE(modelessChecked);
  EXPECT_EQ(VisibleStack(), (std::vector<CWnd*>{&main}));
  EXPECT_TRUE(ActiveIs(main));
  EXPECT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == &main.quit; }));
}

// A window owned by the main window that closes (a progress window) gives the activation to the
// highest window the main window still shows above itself (a list open over it), not to the main
// window under that list.
TEST_F(WindowStackTest, AClosingWindowHandsTheActivationToTheHighestWindowOfItsOwner) {
  CWnd list, progress;
  ASSERT_TRUE(list.CreateEx(0, L"TwTestList", L"List", WS_POPUP | WS_BORDER, CRect(0, 0, 200, 200), &main, 0));
  list.ShowWindow(SW_SHOW);
  ASSERT_TRUE(ActiveIs(list));
  ASSERT_TRUE(
      progress.CreateEx(0, L"TwTestProgress", L"Progress", WS_POPUP | WS_BORDER, CRect(0, 0, 100, 50), &main, 0));
  progress.ShowWindow(SW_SHOW);
  ASSERT_TRUE(ActiveIs(progress));
  EXPECT_EQ(VisibleStack(), (std::vector<CWnd*>{&progress, &list, &main}));
  progress.ShowWindow(SW_HIDE);
  EXPECT_TRUE(ActiveIs(list));
  progress.ShowWindow(SW_SHOW);
  ASSERT_TRUE(ActiveIs(progress));
  progress.DestroyWindow();
  EXPECT_TRUE(ActiveIs(list));
  // With nothing else of the owner's shown, the owner itself takes it.
  list.DestroyWindow();
  EXPECT_TRUE(ActiveIs(main));
}

TEST_F(WindowStackTest, HiddenOrCoveredKeysTakeNoKeyPress) {
  // The main window's own key works while nothing covers it.
  PressKey(&main.quit, Qt::Key_Space);
  EXPECT_EQ(main.quitClicks, 1);

  CStepDialog form(&main);
  ASSERT_TRUE(form.Create(kPointDialog, &main));
  form.ShowWindow(SW_SHOW);
  CWnd* ok = form.GetDlgItem(IDOK);
  ok->SetFocus();
  EXPECT_TRUE(ActiveIs(form));

  CStepDialog cover(&form);
  bool checked = false;
  cover.step = [&](CStepDialog& c) {
    EXPECT_EQ(VisibleStack(), (std::vector<CWnd*>{&c, &form, &main}));
    // Keys pressed on windows under the modal dialog, and Enter posted to the covered form.
    PressKey(&main.quit, Qt::Key_Space);
    PressKey(ok, Qt::Key_Return);
    PressKey(ok, Qt::Key_Space);
    ok->PostMessage(WM_KEYDOWN, VK_RETURN, 1);
    PumpFor(20);
    EXPECT_EQ(main.quitClicks, 1);
    EXPECT_EQ(form.oks, 0);
    checked = true;
    c.EndDialog(IDCANCEL);
  };
  cover.DoModal();
  EXPECT_TRUE(checked);
  EXPECT_EQ(VisibleStack(), (std::vector<CWnd*>{&form, &main}));
  EXPECT_TRUE(ActiveIs(form));

  // A hidden dialog takes no key either, though its button still has the focus it had.
  form.ShowWindow(SW_HIDE);
  EXPECT_TRUE(ActiveIs(main));
  PressKey(ok, Qt::Key_Return);
  ok->PostMessage(WM_KEYDOWN, VK_RETURN, 1);
  PumpFor(20);
  EXPECT_EQ(form.oks, 0);

  // Shown again, Enter presses its default button.
  form.ShowWindow(SW_SHOW);
  EXPECT_TRUE(ActiveIs(form));
  PressKey(ok, Qt::Key_Return);
  EXPECT_EQ(form.oks, 1);
  form.DestroyWindow();
  EXPECT_TRUE(ActiveIs(main));
}

TEST_F(WindowStackTest, TopLevelWindowsArePlacedByTheirFrame) {
  // A window with a caption has a frame (the test platform draws a thin one); the rectangle
  // asked for is the whole window, and its client area lies inside it.
  CWnd framed;
  ASSERT_TRUE(framed.CreateEx(0, L"TwFramed", L"framed", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100), nullptr, 0));
  framed.ShowWindow(SW_SHOW);
  PumpFor(20);
  for (const CRect want : {CRect(0, 0, 480, 640), CRect(0, 0, 640, 480), CRect(10, 20, 210, 170)}) {
    framed.MoveWindow(&want);
    PumpFor(20);
    CRect outer, client;
    framed.GetWindowRect(&outer);
    framed.GetClientRect(&client);
    CPoint origin(0, 0);
    framed.ClientToScreen(&origin);
    EXPECT_EQ(outer, want);
    EXPECT_GE(origin.x, want.left);
    EXPECT_GE(origin.y, want.top);
    EXPECT_LE(origin.x + client.Width(), want.right);
    EXPECT_LE(origin.y + client.Height(), want.bottom);
    EXPECT_GT(client.Height(), want.Height() - 40);
  }

  // A dialog laid over the main window's client area starts where that area starts, so its
  // header shows in full.
  CRect place;
  framed.GetClientRect(&place);
  framed.ClientToScreen(&place);
  CWnd page;
  ASSERT_TRUE(page.CreateEx(0, L"TwPage", L"", WS_POPUP, CRect(0, 0, 10, 10), &framed, 0));
  page.MoveWindow(&place);
  page.ShowWindow(SW_SHOW);
  PumpFor(20);
  CPoint pageOrigin(0, 0);
  page.ClientToScreen(&pageOrigin);
  EXPECT_EQ(pageOrigin, place.TopLeft());
  page.DestroyWindow();
  framed.DestroyWindow();

  // A dialog template gives the size of the client area; the frame goes around it.
  CDialog form(kPointDialog);
  ASSERT_TRUE(form.Create(kPointDialog));
  form.ShowWindow(SW_SHOW);
  PumpFor(20);
  CRect client, outer, units(0, 0, 160, 120);
  form.MapDialogRect(&units);
  form.GetClientRect(&client);
  form.GetWindowRect(&outer);
  EXPECT_EQ(client.Size(), units.Size());
  EXPECT_GT(outer.Height(), client.Height());
  form.DestroyWindow();
}
