// The triangle solver dialog: fields by case, the report of both solutions, the refusals and
// the diagram's given elements.

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/cogo/TriangleDlg.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "tools/base/LoadStr.h"

namespace {
class Reporting : public CTriangleDlg {
 public:
  using CTriangleDlg::CTriangleDlg;
  CString report;
  void ShowReport(const CString& text) override { report = text; }
};
using TriangleDlgTest = ShellTest;
}  // namespace

TEST_F(TriangleDlgTest, SolvesByCaseAndReportsBothSolutions) {
  Reporting dlg(nullptr);
  dlg.ShowModeless(1);
  dlg.SetDlgItemText(CTriangleDlg::kField1, L"3");
  dlg.SetDlgItemText(CTriangleDlg::kField2, L"4");
  dlg.SetDlgItemText(CTriangleDlg::kField3, L"5");
  dlg.OnOK();
  EXPECT_NEAR(dlg.Elements().C, M_PI / 2, 1e-12);
  EXPECT_NEAR(dlg.Elements().area, 6, 1e-9);
  EXPECT_EQ(dlg.report.Find(CLoadStr(26212)), -1);
  EXPECT_GE(dlg.report.Find(CLoadStr(26225)), 0);
  // Case 1 shows the computed angles A and B and the side c.
  dlg.SetCase(kAngleSideAngle);
  CString text;
  dlg.GetDlgItemText(CTriangleDlg::kField2, text);
  EXPECT_EQ(text, TestApp().GetSurveyUtility().FormatDistance(5));
  dlg.GetDlgItemText(CTriangleDlg::kField1, text);
  EXPECT_FALSE(text.IsEmpty());
  // The ambiguous case: both solutions under their headings.
  dlg.SetCase(kSideSideAngle);
  dlg.SetDlgItemText(CTriangleDlg::kField1, L"6");
  dlg.SetDlgItemText(CTriangleDlg::kField2, L"8");
  dlg.SetDlgItemText(CTriangleDlg::kField3, TestApp().GetSurveyUtility().FormatAngle(30.0));
  dlg.OnOK();
  EXPECT_EQ(dlg.report.Find(CLoadStr(26212)), 0);
  EXPECT_GT(dlg.report.Find(CLoadStr(26226)), 0);
  EXPECT_NEAR(dlg.Second().B * 180 / M_PI, 138.19, 5e-3);
  // No triangle: the message, no report.
  dlg.report.Empty();
  ShellMessages().clear();
  dlg.SetDlgItemText(CTriangleDlg::kField1, L"3");
  dlg.OnOK();
  EXPECT_TRUE(dlg.report.IsEmpty());
  ASSERT_FALSE(ShellMessages().empty());
  EXPECT_EQ(ShellMessages().back(), CLoadStr(26240));
  // An angle of 180 or more empties its field.
  dlg.SetDlgItemText(CTriangleDlg::kField3, TestApp().GetSurveyUtility().FormatAngle(200.0));
  dlg.ReadField(3);
  dlg.GetDlgItemText(CTriangleDlg::kField3, text);
  EXPECT_TRUE(text.IsEmpty());
  dlg.DestroyWindow();
}

TEST_F(TriangleDlgTest, DiagramMarksTheGivenElements) {
  auto red = [](int c) {
    std::vector<int> given;
    for (const TriangleStroke& s : triangle_diagram(c, 0))
      if (s.given) given.push_back(s.element);
    std::sort(given.begin(), given.end());
    return given;
  };
  EXPECT_EQ(red(kThreeSides), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(red(kSideAngleSide), (std::vector<int>{0, 1, 5}));  // a, b and the angle at C
  EXPECT_EQ(red(kSideSideAngle), (std::vector<int>{0, 1, 3}));  // a, b and the angle at A
  // The landscape shape is the portrait one enlarged by 1.2 and moved.
  const auto p = triangle_diagram(0, 0), l = triangle_diagram(0, 1);
  const POINT& pb = p[3].points[0];  // side a starts at B
  const POINT& pc = p[3].points[1];
  const POINT& lb = l[3].points[0];
  const POINT& lc = l[3].points[1];
  EXPECT_NEAR((lc.x - lb.x) / double(pc.x - pb.x), 1.2, 1e-9);
  EXPECT_NEAR((lc.y - lb.y) / double(pc.y - pb.y), 1.2, 1e-9);
  // An arc's points lie every 5 degrees, 15 pixels from its vertex.
  for (const POINT& q : p[0].points) EXPECT_NEAR(std::hypot(q.x - 60, 215 - q.y), 15, 1.5);
}
