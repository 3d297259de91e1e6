// The frame window: docked bars, the view, the single-document template and command routing.

#include <QWidget>

#include "platform/framework/internal/Bridge.h"
#include "platform/framework/tests/FrameworkFixture.h"
#include "testing/HangGuard.h"

namespace {

class CTestDoc : public CDocument {
  DECLARE_DYNCREATE(CTestDoc)
  DECLARE_MESSAGE_MAP()
 public:
  int newCount = 0;
  int commands = 0;
  BOOL OnNewDocument() override {
    ++newCount;
    return CDocument::OnNewDocument();
  }
  void OnDocCommand() { ++commands; }
};

class CTestView : public CView {
  DECLARE_DYNCREATE(CTestView)
 public:
  void OnDraw(CDC* dc) override {
    CRect rc;
    GetClientRect(&rc);
    dc->FillSolidRect(&rc, RGB(0, 128, 0));
  }
};

class CTestFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CTestFrame)
};

}  // namespace

IMPLEMENT_DYNCREATE(CTestDoc, CDocument)
IMPLEMENT_DYNCREATE(CTestView, CView)
IMPLEMENT_DYNCREATE(CTestFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CTestDoc, CDocument)
  ON_COMMAND(3001, OnDocCommand)
END_MESSAGE_MAP()

TEST_F(FrameworkTest, DockedBarsShowHideAndLeaveTheRestToTheView) {
  auto* frame = new CFrameWnd;
  ASSERT_TRUE(frame->Create(nullptr, L"Map", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300)));
  CWnd pane;
  ASSERT_TRUE(pane.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), frame, AFX_IDW_PANE_FIRST));
  CDialogBar bottom, left;
  ASSERT_TRUE(bottom.Create(frame, 61001, CBRS_BOTTOM | WS_VISIBLE, 61001));
  ASSERT_TRUE(left.Create(frame, 61001, CBRS_LEFT, 61002));
  EXPECT_NE(bottom.GetDlgItem(61010), nullptr);  // the bar's controls come from its template
  frame->RecalcLayout();
  CRect barRc, paneRc;
  bottom.GetWindowRect(&barRc);
  frame->ScreenToClient(&barRc);
  pane.GetWindowRect(&paneRc);
  frame->ScreenToClient(&paneRc);
  const int barHeight = barRc.Height();
  EXPECT_GT(barHeight, 10);
  EXPECT_EQ(barRc.bottom, 300);
  EXPECT_EQ(barRc.Width(), 400);
  EXPECT_EQ(paneRc.bottom, 300 - barHeight);
  EXPECT_EQ(paneRc.left, 0);
  EXPECT_FALSE(left.IsWindowVisible());

  frame->ShowControlBar(&left, TRUE, FALSE);
  EXPECT_TRUE(left.IsWindowVisible());
  pane.GetWindowRect(&paneRc);
  frame->ScreenToClient(&paneRc);
  EXPECT_EQ(paneRc.left, left.CalcFixedLayout(TRUE, FALSE).cx);

  frame->ShowControlBar(&bottom, FALSE, TRUE);
  frame->ShowControlBar(&left, FALSE, TRUE);
  EXPECT_FALSE(bottom.IsWindowVisible());
  pane.GetWindowRect(&paneRc);
  frame->ScreenToClient(&paneRc);
  EXPECT_EQ(paneRc, CRect(0, 0, 400, 300));
  frame->DestroyWindow();  // deletes the frame
}

TEST_F(FrameworkTest, SingleDocumentTemplateMakesFrameViewAndDocumentAndRoutesCommands) {
  CWinApp* app = AfxGetApp();
  std::unique_ptr<CWinApp> own;
  if (!app) {
    own = std::make_unique<CWinApp>(L"Test");
    app = own.get();
  }
  auto* tmpl =
      new CSingleDocTemplate(61000, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CTestFrame), RUNTIME_CLASS(CTestView));
  app->AddDocTemplate(tmpl);
  CDocument* doc = tmpl->OpenDocumentFile(nullptr);
  ASSERT_NE(doc, nullptr);
  auto* testDoc = dynamic_cast<CTestDoc*>(doc);
  ASSERT_NE(testDoc, nullptr);
  EXPECT_EQ(testDoc->newCount, 1);
  auto* frame = dynamic_cast<CFrameWnd*>(app->m_pMainWnd);
  ASSERT_NE(frame, nullptr);
  CView* view = frame->GetActiveView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetDocument(), doc);
  EXPECT_EQ(frame->GetActiveDocument(), doc);
  CString title;
  frame->GetWindowText(title);
  EXPECT_EQ(title, L"Framework check");  // the template's text
  // The template's icon is the frame's from the start; the window manager's copy is drawn once
  // the frame has shown.
  EXPECT_NE(frame->Impl()->icon, nullptr);
  QWidget* window = tw::detail::WidgetOf(frame);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(PumpUntil([window] { return window->testAttribute(Qt::WA_SetWindowIcon); }));
  // A second "new" reuses the one document.
  EXPECT_EQ(tmpl->OpenDocumentFile(nullptr), doc);
  EXPECT_EQ(testDoc->newCount, 2);
  // Commands reach the document through the frame and the view.
  frame->SendMessage(WM_COMMAND, 3001);
  EXPECT_EQ(testDoc->commands, 1);
  CCmdUI ui;
  ui.m_nID = 3002;
  ui.DoUpdate(frame, TRUE);
  EXPECT_FALSE(ui.m_bEnabled);  // nobody handles 3002
  frame->DestroyWindow();
  EXPECT_EQ(app->m_pMainWnd, nullptr);
  // The main window's end quits the message loop: the loop run now takes that quit and ends at
  // once (left pending, it would end the next test's first modal loop instead).
  tw::testing::HangGuard guard(20, "the end of the main window posted no quit");
  EXPECT_EQ(app->Run(), 0);
}
