// The inverse and area tool bar and its report: continuous and radial lists, the two passes, the
// area of closed chains of straight and arc legs against the closed forms, the three-point arc
// on the far side of its chord, the COGO history, and the bar's ways in and out through the
// frame (calculations menu, key action, a waiting point field).

#include <cmath>
#include <regex>
#include <string>

#include "app/mapview/InverseToolbar.h"
#include "app/mapview/tests/MapToolsFixture.h"
#include "app/shell/KeyMapDlg.h"
#include "app/shell/SurveyUtility.h"

namespace {

using maptools_test::MapToolsTest;

constexpr double kPi = 3.14159265358979323846;

std::vector<CString>& Logged() {
  static std::vector<CString> logged;
  return logged;
}

int Count(const CString& text, const wchar_t* what) {
  int n = 0;
  for (int at = text.Find(what); at >= 0; at = text.Find(what, at + 1)) ++n;
  return n;
}

// The number after a label in a report ("Area: 1234.567 m²" gives 1234.567); NaN when none.
double ValueAfter(const CString& text, const wchar_t* label, int occurrence = 0) {
  int at = -1;
  for (int i = 0; i <= occurrence; ++i) {
    at = text.Find(label, at + 1);
    if (at < 0) return std::nan("");
  }
  const std::string rest = text.Mid(at + static_cast<int>(std::wcslen(label))).ToUtf8();
  std::smatch m;
  if (!std::regex_search(rest, m, std::regex(R"(-?[0-9]+(\.[0-9]+)?)"))) return std::nan("");
  return std::stod(m.str());
}

class Inverse : public MapToolsTest {
 protected:
  void SetUp() override {
    MapToolsTest::SetUp();
    CSurveyUtility& u = TestApp().GetSurveyUtility();
    u.SetLengthUnit(1, 0);
    u.SetLengthPrecision(3, 0);
    u.m_nAreaUnit = 13;
    TestApp().GetState()->ScaleFactor = 1.0;
    Logged().clear();
  }
  CInverseToolbar* Open(CgPoint* start = nullptr) {
    CInverseToolbar* bar = frame_->ActivateInverseTool(1, start, nullptr, 0);
    if (bar) bar->Report().SetLogger([](const CString& r) { Logged().push_back(r); });
    return bar;
  }
  // The surveyor types a name into a field and leaves it.
  static void Enter(CInverseToolbar* bar, int field, const wchar_t* name) {
    bar->SetFieldName(field, name);
    bar->FieldDone(field);
  }
};

TEST_F(Inverse, AContinuousChainRoundATriangleReportsItsAreaOncePerRecomputation) {
  Store(L"1", 1000.0, 500.0, 100.0);
  Store(L"2", 1000.0, 600.0, 101.0);
  Store(L"3", 1080.0, 560.0, 99.0);
  frame_->SetUIMode(3);
  CInverseToolbar* bar = Open(Point(L"1"));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(frame_->GetUIMode(), 18);
  EXPECT_EQ(bar->GetMode(), 1);
  EXPECT_EQ(bar->GetResult(), ShellText(22472));
  Enter(bar, 1, L"2");
  Enter(bar, 1, L"3");
  EXPECT_EQ(bar->GetFieldName(0), CString(L"3"));
  Enter(bar, 1, L"1");
  ASSERT_EQ(bar->List().size(), 4u);
  EXPECT_EQ(bar->GetFieldName(0), CString(L"1"));
  const CString report = bar->Report().LastReport();
  // Two area lines and the perimeter, in the first pass only.
  EXPECT_EQ(Count(report, L"Area: "), 2);
  EXPECT_EQ(Count(report, L"Perimeter: "), 1);
  EXPECT_LT(report.Find(L"Perimeter: "), report.Find(L"Scaled by"));
  // Shoelace area of the triangle and its perimeter.
  const double area = 0.5 * std::fabs(100.0 * 80.0 - 60.0 * 0.0);
  const double perimeter = 100.0 + std::hypot(40.0, 80.0) + std::hypot(60.0, 80.0);
  EXPECT_NEAR(bar->Report().LastArea(), area, 1e-9);
  EXPECT_NEAR(bar->Report().LastPerimeter(), perimeter, 1e-9);
  EXPECT_NEAR(ValueAfter(report, L"Area: "), area, 1e-3);
  EXPECT_NEAR(ValueAfter(report, L"Area: ", 1), area / 10000.0, 1e-3);
  EXPECT_NEAR(ValueAfter(report, L"Perimeter: "), perimeter, 1e-3);
  // The history got the closing leg's report last; recomputing keeps the area lines once in it.
  ASSERT_FALSE(Logged().empty());
  EXPECT_EQ(Logged().back(), ShellText(22485) + report);
  bar->ComputeInverse();
  EXPECT_EQ(Count(bar->Report().LastReport(), L"Area: "), 2);
  EXPECT_NEAR(bar->Report().RunningTotal(), perimeter, 1e-9);
  EXPECT_GT(SketchItems("inversetoolbar"), 3);
}

TEST_F(Inverse, RadialModeKeepsTheFirstPointAndTheLatestLeg) {
  Store(L"1", 1000.0, 500.0);
  Store(L"2", 1000.0, 600.0);
  Store(L"3", 1100.0, 500.0);
  CInverseToolbar* bar = Open();
  ASSERT_NE(bar, nullptr);
  bar->SetMode(0);
  Enter(bar, 0, L"1");
  Enter(bar, 1, L"2");
  Enter(bar, 1, L"3");
  ASSERT_EQ(bar->List().size(), 2u);
  EXPECT_EQ(bar->List()[1].point, Point(L"3"));
  EXPECT_EQ(bar->GetFieldName(0), CString(L"1"));
  // The latest leg is reported as the first of its list: its turned angle is its azimuth (0).
  EXPECT_NEAR(bar->Report().RunningTotal(), 100.0, 1e-9);
  EXPECT_EQ(bar->Report().LastAzimuth(), 0.0);
  // Recomputing the one unchanged leg appends nothing to the history.
  const size_t logged = Logged().size();
  bar->ComputeInverse();
  EXPECT_EQ(Logged().size(), logged);
  // An unknown name empties its field and adds nothing.
  Enter(bar, 1, L"99");
  EXPECT_TRUE(bar->GetFieldName(1).IsEmpty());
  EXPECT_EQ(bar->List().size(), 2u);
  bar->SetMode(1);
}

TEST_F(Inverse, TheSecondPassScalesDistancesButNotCoordinateDifferences) {
  Store(L"1", 1000.0, 500.0, 100.0);
  Store(L"2", 1030.0, 540.0, 100.0);
  Store(L"3", 1030.0, 540.0, 101.0);
  TestApp().GetState()->ScaleFactor = 2.0;
  CInverseToolbar* bar = Open(Point(L"1"));
  ASSERT_NE(bar, nullptr);
  Enter(bar, 1, L"2");
  CString r = bar->Report().LastReport();
  EXPECT_NEAR(ValueAfter(r, L"Horizontal distance: "), 50.0, 1e-9);
  EXPECT_NEAR(ValueAfter(r, L"Horizontal distance: ", 1), 100.0, 1e-9);
  EXPECT_NEAR(ValueAfter(r, L"North difference: ", 1), 30.0, 1e-9);
  EXPECT_NEAR(ValueAfter(r, L"Running total: ", 1), 100.0, 1e-9);
  // The first leg turns from north: its turned angle is its azimuth.
  EXPECT_NEAR(bar->Report().LastAzimuth(), std::atan2(40.0, 30.0) * 180.0 / kPi, 1e-9);
  // A leg of no horizontal length: no grade (no division by zero), the other lines stay.
  Enter(bar, 1, L"3");
  r = bar->Report().LastReport();
  EXPECT_EQ(r.Find(L"Grade"), -1);
  EXPECT_NEAR(ValueAfter(r, L"Vertical difference: "), 1.0, 1e-9);
  // The azimuth and the distance of the last straight leg go to a waiting field.
  CString text;
  double value = 0;
  ASSERT_TRUE(bar->LastResult(4, &text, &value));
  EXPECT_EQ(value, 0.0);
}

TEST_F(Inverse, ArcLegsCloseOnTheirCircularSegments) {
  // A circle of radius 50 about C (1000, 500); A due west of C, B due north; M on the long
  // way round from A to B (due south of C), N on the short way (north-west).
  Store(L"C", 1000.0, 500.0);
  Store(L"A", 1000.0, 450.0);
  Store(L"B", 1050.0, 500.0);
  Store(L"M", 950.0, 500.0);
  Store(L"N", 1000.0 + 50.0 / std::sqrt(2.0), 500.0 - 50.0 / std::sqrt(2.0));
  const double r = 50.0, minor = r * r / 2.0 * (kPi / 2.0 - 1.0), major = r * r / 2.0 * (1.5 * kPi + 1.0);
  struct Case {
    const char* what;
    int kind;
    const wchar_t* second;
    double area, length, sweep;
    const wchar_t* turn;
  };
  const Case cases[] = {
      {"clockwise, the short way", 2, L"C", minor, r * kPi / 2.0, 90.0, L"Right"},
      {"counter-clockwise, the long way", 3, L"C", major, r * 1.5 * kPi, 270.0, L"Left"},
      {"through the short side", 4, L"N", minor, r * kPi / 2.0, 90.0, L"Right"},
      {"through the far side of the chord", 4, L"M", major, r * 1.5 * kPi, 270.0, L"Left"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CInverseToolbar* bar = Open(Point(L"A"));
    ASSERT_NE(bar, nullptr);
    bar->SetKind(c.kind);
    Enter(bar, 2, c.second);
    Enter(bar, 1, L"B");
    const CString arc = bar->Report().LastReport();
    EXPECT_NEAR(ValueAfter(arc, L"Arc length: "), c.length, 1e-3);
    EXPECT_NEAR(ValueAfter(arc, L"Radius: "), r, 1e-3);
    EXPECT_NE(arc.Find(CString(L"Turns: ") + c.turn), -1);
    EXPECT_NEAR(ValueAfter(arc, L"Central angle: "), c.sweep, 1e-6);
    bar->SetKind(1);
    Enter(bar, 1, L"A");
    EXPECT_NEAR(bar->Report().LastArea(), c.area, 1e-6);
    EXPECT_NEAR(bar->Report().LastPerimeter(), c.length + r * std::sqrt(2.0), 1e-6);
    frame_->ActivateInverseTool(0, nullptr, nullptr, 0);
  }
}

TEST_F(Inverse, TheCalculationsMenuTheKeyAndAWaitingFieldReachTheBar) {
  Store(L"1", 1000.0, 500.0);
  Store(L"2", 1000.0, 600.0);
  // Key action 15 from the survey screen.
  CKeyMapDlg* keys = TestApp().GetKeyMap();
  ASSERT_NE(keys, nullptr);
  keys->m_bShortcutsDisabled = 0;
  frame_->SetUIMode(3);
  keys->RunAction(15, 0, 3);
  EXPECT_EQ(frame_->GetUIMode(), 18);
  CInverseToolbar* bar = tw::mapview::InverseBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->IsWindowVisible());
  // Closing without a waiting field goes back to the screen it came over; opened there, not
  // from the menus, it brings no menu back.
  bar->SendMessage(WM_COMMAND, MAKEWPARAM(CInverseToolbar::kClose, BN_CLICKED), 0);
  EXPECT_EQ(frame_->GetUIMode(), 3);
  EXPECT_EQ(TestApp().GetMenuApp().m_bReturnToMenu, 0);

  // A distance field waiting for the inverse gets the last straight leg's distance.
  CEditEx field;
  ASSERT_TRUE(field.Create(WS_CHILD, CRect(0, 0, 80, 20), frame_, 4243));
  bar = frame_->ActivateInverseTool(1, Point(L"1"), &field, 4);
  ASSERT_NE(bar, nullptr);
  Enter(bar, 1, L"2");
  bar->SendMessage(WM_COMMAND, MAKEWPARAM(CInverseToolbar::kClose, BN_CLICKED), 0);
  CString text;
  field.GetWindowTextW(text);
  EXPECT_EQ(text, TestApp().GetSurveyUtility().FormatDistance(100.0));
  EXPECT_DOUBLE_EQ(field.GetValue(), 100.0);
  EXPECT_EQ(TestApp().GetMenuApp().m_bReturnToMenu, 0);
  field.DestroyWindow();
}

}  // namespace
