// The job information page run by the application, with its main window, and the notes its
// confirmation writes to the raw file. A program of its own, as the application's other
// windowed tests: the page is driven by a timer of the main window inside its modal loop.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "app/rawdata/RawProgram.h"
#include "app/shell/JobSettingsPages.h"
#include "app/shell/LindquayDoc.h"
#include "app/shell/LindquayView.h"
#include "app/shell/MainFrm.h"
#include "app/shell/tests/DemoJobApp.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "testing/ScriptedDialog.h"

namespace {

// What the timer does to the job information page once it is up.
std::function<void(CPageProjJob&)> g_onPage;

void DrivePage(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  for (CWnd* w = CWnd::GetActiveWindow(); w; w = w->GetParent()) {
    if (auto* page = dynamic_cast<CPageProjJob*>(w)) {
      if (!page->IsWindowVisible()) return;
      ::KillTimer(hwnd, id);
      if (g_onPage) g_onPage(*page);
      return;
    }
  }
}

class RawJobInfo : public DemoJobTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    CLindquayApp& app = SetUpDemoJobApp();
    app.SetJobServices(std::make_unique<CRawJobServices>());
    app.SetRawFileServices(std::make_unique<CRawFileProgramServices>());
    if (!app.GetDocument()) app.OnFileNew();
    ASSERT_NE(app.GetDocument(), nullptr);
    ASSERT_NE(app.m_pMainWnd, nullptr);
    ASSERT_TRUE(app.GetDocument()->CreateJob(L"\\Projects\\Info"));
    app.OnJobOpened();
  }
  void TearDown() override {
    g_onPage = nullptr;
    ShellTest::TearDown();
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    std::istringstream in(Read("Projects/Info/Info.raw"));
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
  }
  // Runs the application's job information entry; the page gets the texts and ends with OK
  // (1) or Cancel.
  void Edit(const std::vector<CString>& texts, int ok) {
    g_onPage = [texts, ok](CPageProjJob& page) {
      for (int i = 0; i < CPageProjJob::kTexts; ++i) page.GetDlgItem(CPageProjJob::kIds[i])->SetWindowText(texts[i]);
      page.SendMessage(WM_COMMAND, ok ? IDOK : IDCANCEL);
    };
    TestApp().m_pMainWnd->SetTimer(0x7E58, 20, DrivePage);
    TestApp().EditJobInfo();
  }
};

// Confirmed changes write the eight notes once, in the page's order with each text's new value;
// an unchanged page and a cancelled one write nothing. A text with commas, line breaks and
// record-like parts stays inside its note: re-processing the file meets only notes.
TEST_F(RawJobInfo, ChangedJobInformationWritesItsEightNotesOnce) {
  CLindquayApp& app = TestApp();
  const size_t opened = Lines().size();
  ASSERT_EQ(opened, 3u);  // program note, JB, MO

  const std::vector<CString> texts = {L"Ann, Bo\r\nSP,PN9,N 0,E 0,EL0,--",
                                      L"TS-15",
                                      L"SN 4711",
                                      L"21",
                                      L"1013",
                                      L"0",
                                      L"--HA,N 0,E 0,TH1,TE1,RT45,SC1",
                                      L"stake~out\nDP,PN1"};
  Edit(texts, 1);
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), opened + 8);
  const std::string expected[8] = {
      // The edit keeps the line breaks; each control character is written as a blank.
      "--Crew: Ann, Bo  SP,PN9,N 0,E 0,EL0,--",
      "--Instrument: TS-15",
      "--Serial number: SN 4711",
      "--Temperature: 21",
      "--Pressure: 1013",
      "--PPM: 0",
      "--Note 1: --HA,N 0,E 0,TH1,TE1,RT45,SC1",
      "--Note 2: stake~out DP,PN1",
  };
  for (int i = 0; i < 8; ++i) {
    const std::string& line = lines[opened + i];
    SCOPED_TRACE(line);
    EXPECT_EQ(line, expected[i]);
  }
  // The job keeps what the page held.
  EXPECT_EQ(app.GetJobInfo()[1], L"TS-15");

  // Nothing forged: the file holds two records (JB, MO) and nine notes.
  CTDSRaw* raw = app.GetRawFile();
  ASSERT_NE(raw, nullptr);
  ASSERT_EQ(raw->ProcessFile(1, L"", 0), 1);
  const CTDSRaw::ProcessReport& report = raw->LastReport();
  EXPECT_EQ(report.records, 2) << "JB and MO only";
  EXPECT_EQ(report.notes, 9);
  EXPECT_EQ(report.skipped, 0);
  EXPECT_EQ(report.replayed.count(L"SP"), 0u);
  EXPECT_EQ(report.replayed.count(L"HA"), 0u);
  EXPECT_EQ(report.replayed.count(L"DP"), 0u);

  // The same texts again, and a cancelled change: no notes.
  std::vector<CString> same(app.GetJobInfo(), app.GetJobInfo() + 8);
  Edit(same, 1);
  EXPECT_EQ(Lines().size(), opened + 8);
  std::vector<CString> changed = same;
  changed[0] = L"Cy";
  Edit(changed, 0);
  EXPECT_EQ(Lines().size(), opened + 8);
  EXPECT_EQ(app.GetJobInfo()[0], same[0]);

  // One changed text: all eight notes again, each with its current value.
  Edit(changed, 1);
  lines = Lines();
  ASSERT_EQ(lines.size(), opened + 16);
  EXPECT_EQ(lines[opened + 8], "--Crew: Cy");
  EXPECT_EQ(lines[opened + 9], "--Instrument: TS-15");
}

}  // namespace
