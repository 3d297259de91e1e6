// The rover, reference and L-band pages, driven headless: what they show for a receiver, what
// they store, and the checks that keep them open.
#include <gtest/gtest.h>

#include "app/gnssui/GPSTolerancePages.h"
#include "app/gnssui/GnssSeam.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "testing/ScriptedDialog.h"

using namespace gnssui;

namespace {

// Runs the tolerance and L-band pages as scripted modal dialogs and compares the profile in the
// shared configuration before and after. The wrapper template collects notices in a list, so a
// script can tell a refused close from an accepted one. A test prepares the profile, types into
// fields or sends selection messages from the script, calls OnCancel to close, and checks what was
// stored. The receiver model has to be loaded before the page opens, since the page's fields and
// lists depend on it.
template <class D>
class Noted : public D {
 public:
  using D::D;
  std::vector<CString> notices;

 protected:
  void ShowNotice(const CString& text) override { notices.push_back(text); }
};

class GPSTolerancePagesTest : public ShellTest {
 protected:
  // Starts each test from the default profile and in metres. The application's unit is saved first
  // because it outlives the fixture.
  void SetUp() override {
    ShellTest::SetUp();
    cfg.SetDefaults();
    oldUnit = TestApp().GetSurveyUtility().m_nLengthUnit;
    TestApp().GetSurveyUtility().SetLengthUnit(1, 0);
  }
  void TearDown() override {
    TestApp().GetSurveyUtility().SetLengthUnit(oldUnit, 0);
    ShellTest::TearDown();
  }
  // Edit changes the code in the profile; LoadReceiverModel then makes the configuration's model
  // follow it. Both steps are needed, in this order.
  void UseModel(int code) {
    cfg.Edit([code](structProfileG2& p) {
      p.GNSSModel = code;
      p.GNSSMode = kModeRover;
    });
    cfg.LoadReceiverModel();
  }
  // Setting the text from code moves no focus, so the kill-focus notification is sent by hand.
  // SendMessage returns after the page has handled it, so the profile can be checked on the next
  // line.
  static void Type(CWnd& d, int id, const wchar_t* text) {
    d.SetDlgItemText(id, text);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), 0);
  }
  CGPSConfig cfg;
  int oldUnit = 1;
};

using Rover = Scripted<Noted<CPageGPSCfgRov>>;

TEST_F(GPSTolerancePagesTest, RoverPageStoresAndChecks) {
  UseModel(0x100010);  // SR520: no settable mask, no reference IDs
  // A mask of 95 is put in beforehand, on a receiver whose mask field is read-only, so the user
  // could not correct it on the page.
  cfg.Edit([](structProfileG2& p) { p.Tol[1].SVMask = 95; });
  Rover page(&cfg);
  // Stays at -1 unless the script runs to its end, so the check after RunModal also catches a
  // script that stopped early.
  int closedAt = -1;
  page.script = [&](Rover& d) {
    EXPECT_EQ(d.GetTitle(), CString(L"Tolerance Mode 2"));
    CEdit* mask = static_cast<CEdit*>(d.GetDlgItem(CPageGPSCfgRov::kMask));
    EXPECT_TRUE(mask->GetStyle() & ES_READONLY);
    CString shown;
    d.GetDlgItemText(CPageGPSCfgRov::kMask, shown);
    EXPECT_TRUE(shown.IsEmpty());
    EXPECT_EQ(d.m_reference.GetCount(), 1);
    EXPECT_FALSE(d.m_reference.IsWindowEnabled());
    EXPECT_EQ(d.m_solution.GetCount(), 2);  // autonomous and DGPS on this receiver
    // The digits in front are kept and the letters dropped: "12abc" is stored as 12.
    Type(d, CPageGPSCfgRov::kSVs, L"12abc");
    EXPECT_EQ(cfg.Current().Tol[1].SVs, 12);
    Type(d, CPageGPSCfgRov::kStdHorz, L"0.25");
    EXPECT_DOUBLE_EQ(cfg.Current().Tol[1].StdDevHorz, 0.25);
    // A PDOP below 1 keeps the page open with a notice.
    Type(d, CPageGPSCfgRov::kPdop, L"0.5");
    d.OnCancel();
    ASSERT_EQ(d.notices.size(), 1u);
    EXPECT_EQ(d.notices[0], CString(L"The value must be at least 1."));
    Type(d, CPageGPSCfgRov::kPdop, L"3");
    // The mask the page cannot edit goes back to 10 instead of trapping the page.
    d.OnCancel();
    // The count is still 1 if the second OnCancel raised no notice, which shows that the mask was
    // replaced silently.
    closedAt = static_cast<int>(d.notices.size());
  };
  // The argument counts from zero: 1 edits Tol[1], which the title calls Tolerance Mode 2.
  page.RunModal(1);
  EXPECT_EQ(closedAt, 1);
  EXPECT_EQ(cfg.Current().Tol[1].SVMask, 10);
  EXPECT_EQ(cfg.Current().Tol[1].PDOP, 3.0);
  EXPECT_EQ(cfg.Current().Tol[0].SVs, 5);  // other modes untouched
}

TEST_F(GPSTolerancePagesTest, LBandSolutionSwapsTheReferenceList) {
  UseModel(0x800008);  // ProPak-LB: solution 1024 with L-band corrections
  Rover page(&cfg);
  page.script = [&](Rover& d) {
    EXPECT_TRUE(d.m_reference.IsWindowVisible());
    d.m_solution.SelectByData(1024, 1);
    // Selecting an entry from code sends no CBN_SELCHANGE, so the page is told explicitly; without
    // this call the lists would not swap.
    d.OnCommand(MAKEWPARAM(CPageGPSCfgRov::kSolution, CBN_SELCHANGE), 0);
    EXPECT_FALSE(d.m_reference.IsWindowVisible());
    EXPECT_TRUE(d.GetDlgItem(CPageGPSCfgRov::kLBand)->IsWindowVisible());
    d.m_solution.SelectByData(0x8000, 1);
    d.OnCommand(MAKEWPARAM(CPageGPSCfgRov::kSolution, CBN_SELCHANGE), 0);
    EXPECT_TRUE(d.m_reference.IsWindowVisible());
    // Hiding and showing the reference list again must not fill it a second time.
    EXPECT_EQ(d.m_referenceFills, 1);
    d.OnCancel();
  };
  page.RunModal(2);
  EXPECT_EQ(cfg.Current().Tol[2].Solution, 0x8000);
}

TEST_F(GPSTolerancePagesTest, LBandPageStoresWholeIds) {
  cfg.Edit([](structProfileG2& p) { p.Omnistar[1] = 7; });
  using Page = Scripted<CPageGPSCfgOmn>;
  Page page(&cfg);
  page.script = [&](Page& d) {
    CString shown;
    d.GetDlgItemText(CPageGPSCfgOmn::kFirstId, shown);
    EXPECT_TRUE(shown.IsEmpty());
    // No kill-focus notification is sent here, so the IDs must be taken from the fields by the
    // time the page closes. 12.9 loses its fraction and becomes 12, not 13, and an emptied field
    // turns the earlier 7 into 0.
    d.SetDlgItemText(CPageGPSCfgOmn::kFirstId, L"12.9");
    d.SetDlgItemText(CPageGPSCfgOmn::kFirstId + 1, L"");
    d.OnCancel();
  };
  page.DoModal();
  EXPECT_EQ(cfg.Current().Omnistar[0], 12);
  EXPECT_EQ(cfg.Current().Omnistar[1], 0);
}

TEST_F(GPSTolerancePagesTest, ReferencePageEditsModeOne) {
  // The profile selects index 2, yet the page must write to Tol[0]; the last check shows that
  // Tol[2] keeps its 5 satellites.
  cfg.Edit([](structProfileG2& p) { p.Tolerance = 2; });
  using Page = Scripted<Noted<CPageGPSCfgRef>>;
  Page page(&cfg);
  page.script = [&](Page& d) {
    // Two satellites are refused with one notice and the page stays open, so the script can go on
    // with 6 and close it.
    Type(d, CPageGPSCfgRef::kSVs, L"2");
    d.OnCancel();
    EXPECT_EQ(d.notices.size(), 1u);
    Type(d, CPageGPSCfgRef::kSVs, L"6");
    Type(d, CPageGPSCfgRef::kMask, L"15");
    d.OnCancel();
  };
  page.DoModal();
  EXPECT_EQ(cfg.Current().Tol[0].SVs, 6);
  EXPECT_EQ(cfg.Current().Tol[0].SVMask, 15);
  EXPECT_EQ(cfg.Current().Tol[2].SVs, 5);
}

}  // namespace
