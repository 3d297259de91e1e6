// The FOIF parameters page against the RTS simulator (units shown and typed, only real changes
// sent, typos refused) and the point scan page against the MZQ simulator (count, serpentine
// stores, the failure question once, cancel confirmation).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/Prompt.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "app/totalstation/T2Bar.h"
#include "app/totalstation/T2Pages.h"
#include "app/totalstation/tests/LineLink.h"
#include "testing/ScriptedDialog.h"

namespace {

using Family = tw::testing::LineInstrumentSimulator::Family;
constexpr uint32_t kMzq = 0x40001, kRts = 0x4000001;

class InstrumentDialogs : public ShellTest {};

std::vector<std::wstring> g_messages;
void TakeMessage(const CString&, const CString& text) { g_messages.push_back(text.str()); }

CString Field(CWnd& d, int id) {
  CString t;
  d.GetDlgItemText(id, t);
  return t;
}

void Type(CWnd& d, int id, const wchar_t* text) {
  d.SetDlgItemText(id, text);
  d.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), 0);
}

void Choose(CWnd& d, int id, int index) {
  static_cast<CComboBox*>(d.GetDlgItem(id))->SetCurSel(index);
  d.SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), 0);
}

// The writes of the settings (the reads are "De", "/Dm" and "/Dp").
size_t Writes(const LineLink& link);
size_t Sent(const LineLink& link, const std::string& prefix) {
  const auto r = link.sim.Requests();
  return static_cast<size_t>(
      std::count_if(r.begin(), r.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
}

size_t Writes(const LineLink& link) { return Sent(link, "/De ") + Sent(link, "/Dn ") + Sent(link, "/Do "); }

TEST_F(InstrumentDialogs, FoifPageShowsUnitsAndSendsOnlyRealChanges) {
  LineLink link(Family::Rts, kRts);
  ASSERT_EQ(link.t2.Connect(), 1);
  ShellSetMessageHook(&TakeMessage);
  g_messages.clear();
  using Foif = Scripted<CT2FOIFDlg>;
  Foif dlg(link.t2);
  dlg.script = [&](Foif& d) {
    // What the instrument holds: 20 C, 1013 hPa, correction 0, level 3, setting 87.
    EXPECT_EQ(Field(d, CT2FOIFDlg::kTemperature), L"20");
    EXPECT_EQ(Field(d, CT2FOIFDlg::kPressure), L"1013");
    EXPECT_EQ(Field(d, CT2FOIFDlg::kCorrection), L"0");
    EXPECT_EQ(Field(d, CT2FOIFDlg::kSetting), L"87");
    EXPECT_EQ(d.Settings().level1, 3);
    EXPECT_FALSE(d.GetDlgItem(CT2FOIFDlg::kCorrection)->IsWindowEnabled());
    link.sim.ClearRequests();
    // Units only show the values again: nothing is sent.
    Choose(d, CT2FOIFDlg::kTempUnit, 1);
    EXPECT_EQ(Field(d, CT2FOIFDlg::kTemperature), L"68");
    Choose(d, CT2FOIFDlg::kPressUnit, 1);
    EXPECT_EQ(Field(d, CT2FOIFDlg::kPressure), L"760");
    Choose(d, CT2FOIFDlg::kPressUnit, 2);
    EXPECT_EQ(Field(d, CT2FOIFDlg::kPressure), L"30");
    // Leaving a field unchanged sends nothing.
    Type(d, CT2FOIFDlg::kTemperature, L"68");
    EXPECT_EQ(Writes(link), 0u);
    EXPECT_GT(Sent(link, "De"), 0u);
    // 86 F is 30 C; 29.92 inHg is 1010 hPa; the rest goes back as read.
    Type(d, CT2FOIFDlg::kTemperature, L"86 F");
    EXPECT_EQ(Sent(link, "/De 0.000,0.000,30,1013"), 1u);
    EXPECT_EQ(Sent(link, "/Dn 0,3"), 1u);
    EXPECT_EQ(Sent(link, "/Do 3,87"), 1u);
    Type(d, CT2FOIFDlg::kPressure, L"29.92");
    EXPECT_EQ(Sent(link, "/De 0.000,0.000,20,1010"), 1u);
    // The instrument still answers 20 C: the page shows what it holds.
    EXPECT_EQ(Field(d, CT2FOIFDlg::kTemperature), L"68");
    // A typo is refused and sends nothing.
    link.sim.ClearRequests();
    Type(d, CT2FOIFDlg::kTemperature, L"warm");
    EXPECT_EQ(Field(d, CT2FOIFDlg::kTemperature), L"68");
    EXPECT_EQ(Writes(link), 0u);
    EXPECT_EQ(g_messages.size(), 1u);
    // A level chosen is sent at once.
    Choose(d, CT2FOIFDlg::kLevel1, 5);
    EXPECT_EQ(Sent(link, "/Dn 0,5"), 1u);
    Type(d, CT2FOIFDlg::kSetting, L"12");
    EXPECT_EQ(Sent(link, "/Do 3,12"), 1u);
    d.OnCancel();
  };
  dlg.DoModal();
  ShellSetMessageHook(nullptr);
}

// Another model only keeps the record: nothing goes to the instrument.
TEST(FoifSettings, OnlyTheFoifModelIsAsked) {
  LineLink link(Family::Mzq, kMzq);
  ASSERT_EQ(link.t2.Connect(), 1);
  link.sim.ClearRequests();
  FoifSettings s;
  s.temperature = 25;
  EXPECT_EQ(link.t2.SetRtsSettings(s), 1);
  EXPECT_EQ(link.t2.GetRtsSettings().temperature, 25);
  EXPECT_TRUE(link.sim.Requests().empty());
}

class Survey : public T2BarHost {
 public:
  bool StoreSideShot(const TSObservation& obs) override {
    stored.push_back(obs);
    return storeOk;
  }
  std::vector<TSObservation> stored;
  bool storeOk = true;
};

class TestScan : public CT2ScanDlg {
 public:
  using CT2ScanDlg::CT2ScanDlg;
  std::vector<UINT> asked;
  std::vector<std::wstring> notices;
  int cancelAtPoint = 0, confirmCancel = 1, edmMenus = 0;
  Survey* survey = nullptr;
  std::function<void(int)> onNotice;  // the notice's number; a person aims the telescope

 protected:
  int AskYes(UINT id) override {
    asked.push_back(id);
    return id == 15256 ? confirmCancel : 1;
  }
  void Notice(const CString& text) override {
    notices.push_back(text.str());
    if (onNotice) onNotice(static_cast<int>(notices.size()));
  }
  void ChooseEdmMode() override { ++edmMenus; }
  int CancelPressed(CProgressWnd&) override {
    return cancelAtPoint > 0 && static_cast<int>(survey->stored.size()) == cancelAtPoint;
  }
};
using Scan = Scripted<TestScan>;

TEST_F(InstrumentDialogs, ScanPageCountsScansAndAsksOnce) {
  LineLink link(Family::Mzq, kMzq);
  ASSERT_EQ(link.t2.Connect(), 1);
  Survey survey;
  Scan dlg(link.t2, survey, 0);
  dlg.survey = &survey;
  dlg.script = [&](Scan& d) {
    EXPECT_EQ(d.PointCount(), 1891);  // the default window
    // A step of 0 cannot be scanned; tiny steps would overflow the count.
    Type(d, CT2ScanDlg::kStep, L"0");
    EXPECT_FALSE(d.m_pKeys[0]->IsWindowEnabled());
    Type(d, CT2ScanDlg::kStep, L"0.00001");
    EXPECT_FALSE(d.m_pKeys[0]->IsWindowEnabled());
    // 350 round to 10 by 10, zenith 80 to 82 by 1 ... by 10 gives two rows of one.
    Type(d, CT2ScanDlg::kStep, L"1");
    Type(d, CT2ScanDlg::kHzStart, L"359");
    Type(d, CT2ScanDlg::kHzEnd, L"1");
    Type(d, CT2ScanDlg::kZenithStart, L"80");
    Type(d, CT2ScanDlg::kZenithEnd, L"81");
    EXPECT_EQ(d.PointCount(), 6);
    EXPECT_TRUE(d.m_pKeys[0]->IsWindowEnabled());
    // Every store fails: the question comes once, the scan goes on to the end.
    survey.storeOk = false;
    d.Scan();
    EXPECT_EQ(d.edmMenus, 1);
    EXPECT_EQ(std::count(d.asked.begin(), d.asked.end(), 15257u), 1);
    ASSERT_EQ(survey.stored.size(), 6u);
    const double hz[6] = {359, 359, 0, 0, 1, 1}, zenith[6] = {80, 81, 81, 80, 80, 81};
    for (int i = 0; i < 6; ++i) {
      EXPECT_NEAR(survey.stored[i].HorizAngle, hz[i], 1e-6) << i;
      EXPECT_NEAR(survey.stored[i].Zenith, zenith[i], 1e-6) << i;
    }
    ASSERT_EQ(d.notices.size(), 1u);
    EXPECT_EQ(d.notices[0], L"6 points measured, 6 failed.");
    EXPECT_EQ(link.t2.ProgressDisplay(), 1);
    // Cancel asks; no keeps going, yes stops after the current point without a summary.
    survey.stored.clear();
    survey.storeOk = true;
    d.asked.clear();
    d.cancelAtPoint = 2;
    d.confirmCancel = 0;
    d.Scan();
    EXPECT_EQ(survey.stored.size(), 6u);
    EXPECT_EQ(d.notices.size(), 2u);
    survey.stored.clear();
    d.confirmCancel = 1;
    d.Scan();
    EXPECT_EQ(survey.stored.size(), 2u);
    EXPECT_EQ(d.notices.size(), 2u);
    EXPECT_EQ(std::count(d.asked.begin(), d.asked.end(), 15256u), 2);
    d.OnCancel();
  };
  dlg.DoModal();
}

TEST_F(InstrumentDialogs, ScanWindowFromTwoCorners) {
  LineLink link(Family::Mzq, kMzq);
  ASSERT_EQ(link.t2.Connect(), 1);
  Survey survey;
  Scan dlg(link.t2, survey, 1);
  dlg.survey = &survey;
  dlg.onNotice = [&](int n) {
    if (n == 1) link.t2.TurnTo(10, 70, 1);
    if (n == 2) link.t2.TurnTo(40, 95, 1);
  };
  dlg.script = [&](Scan& d) {
    d.DefineByCorners();
    // The first corner gives the horizontal start and the zenith end, the second the others.
    EXPECT_NEAR(d.Window().hzStart, 10, 1e-6);
    EXPECT_NEAR(d.Window().zenithEnd, 70, 1e-6);
    EXPECT_NEAR(d.Window().hzEnd, 40, 1e-6);
    EXPECT_NEAR(d.Window().zenithStart, 95, 1e-6);
    EXPECT_EQ(d.notices.size(), 2u);
    EXPECT_EQ(link.t2.LaserOn(), 0);
    // A failed corner keeps the window and says so.
    link.t2.Disconnect();
    d.DefineByCorners();
    EXPECT_NEAR(d.Window().hzStart, 10, 1e-6);
    EXPECT_EQ(d.notices.back(), L"The corners could not be measured; the window is unchanged.");
    d.OnCancel();
  };
  dlg.DoModal();
}

}  // namespace
