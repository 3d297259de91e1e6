#pragma once
// The application as a test of a whole job needs it: the program's document template, default
// settings over the device's "Projects" folder and an empty job "Demo" to open.

#include "app/shell/LindquayDoc.h"
#include "app/shell/LindquayView.h"
#include "app/shell/MainFrm.h"
#include "app/shell/tests/ShellTestSupport.h"

class DemoJobTest : public ShellTest {
 protected:
  CLindquayApp& SetUpDemoJobApp() {
    CLindquayApp& app = TestApp();
    if (!app.GetFirstDocTemplate())
      app.AddDocTemplate(new CSingleDocTemplate(20, RUNTIME_CLASS(CLindquayDoc), RUNTIME_CLASS(CMainFrame),
                                                RUNTIME_CLASS(CLindquayView)));
    app.Settings() = ProgramSettings();
    app.Settings().dataPath = L"\\Projects\\";
    app.Settings().recentProject = L"Demo";
    Write("Projects/Demo/Demo.ini", "[FILES]\n");
    return app;
  }
};

// The application with its main window and a job document: the first test's new one, which the
// program's later tests go on with.
class DemoAppTest : public DemoJobTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    CLindquayApp& app = SetUpDemoJobApp();
    if (!app.GetDocument()) app.OnFileNew();
    ASSERT_NE(app.GetDocument(), nullptr);
    ASSERT_NE(app.m_pMainWnd, nullptr);
  }
};
