// A close request from outside while a dialog is open, on the application with its document
// template and main window. A program of its own, because closing the main window ends the
// toolkit's message loop for the rest of the process.

#include <string>

#include "app/shell/Prompt.h"
#include "testing/ScriptedDialog.h"
#include "app/shell/tests/DemoJobApp.h"
#include "app/shell/tests/ShellTestSupport.h"

namespace {

class AppTest : public DemoJobTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    CLindquayApp& app = SetUpDemoJobApp();
    app.OnFileNew();
    ASSERT_NE(app.GetDocument(), nullptr);
    ASSERT_NE(app.m_pMainWnd, nullptr);
  }
};

// A close request (a signal turned into a message by the framework) while a dialog is open:
// the settings and the open job are written, the dialog ends, the main window closes and the
// program's message loop is told to end with 0; no question is asked.
TEST_F(AppTest, ACloseRequestSavesEverythingAndEndsTheOpenDialogs) {
  CLindquayApp& app = TestApp();
  ASSERT_TRUE(app.GetDocument()->CreateJob(L"\\Projects\\Site"));
  app.GetJobInfo()[0] = L"Crew B";  // in memory only so far
  app.GetStakeoutServices().Settings().tolerance = 0.02;
  Scripted<CPrompt> open(L"Varnel Layout", app.m_pMainWnd);
  open.script = [&](Scripted<CPrompt>&) { app.OnCloseRequest(); };
  // The close ends the question first (as No); the shutdown follows once it has returned.
  EXPECT_EQ(open.AskYesNo(L"Stake the next point?"), 0);
  EXPECT_EQ(app.IsClosing(), 1);
  EXPECT_NE(app.m_pMainWnd, nullptr);
  tw::PumpUntil([](void*) { return TestApp().m_pMainWnd == nullptr; }, nullptr, 5000);
  EXPECT_NE(Read("Programs/Tarnwell.ini").find("Tolerance=0.02"), std::string::npos);
  EXPECT_NE(Read("Projects/Site/Site.ini").find("CrewMembers=Crew B"), std::string::npos);
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  EXPECT_EQ(app.GetDocument() ? app.GetDocument()->GetJobFolder() : CString(), CString());
  EXPECT_TRUE(ShellMessages().empty());
}

}  // namespace
