#pragma once
// Point search: finds job points by a list of names and name ranges, a box of coordinates and
// a text in the code. It selects the matching rows of the coordinate grid, or appends the
// matching points to the stake list. Names alone are found on the grid through the points
// table's name tag, whatever the grid's sort; other criteria read every row. The program keeps
// one instance, so the criteria of the last search are there the next time.

#include "app/shell/XGDialog.h"
#include "platform/framework/values/CString.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"

class CGridCtrl;
class CgPoint;
class CgPointsLQ;

class CFindDlg : public CXGDialog {
 public:
  // Templates: landscape and portrait.
  static constexpr UINT kTemplateWide = 2781;
  static constexpr UINT kTemplateTall = 2785;
  // No bound on a coordinate.
  static constexpr double kNoBound = -99999999.0;
  enum Target { kTargetNone = 0, kTargetGrid = 1, kTargetStakeList = 2 };

  CFindDlg(UINT templateId, CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // kTargetGrid searches the rows of the grid; kTargetStakeList appends the matches to the
  // stake list from that order on.
  void SetTarget(int kind, CGridCtrl* grid, long nextStakeOrder);
  long NextStakeOrder() const { return m_nNextOrder; }
  // 1 when the point meets every criterion given.
  int Matches(CgPoint* point);
  // Takes the criteria texts (names, then the six coordinates: first-axis minimum and
  // maximum, second-axis minimum and maximum, elevation minimum and maximum; then the code)
  // and runs the search on the collection; the number of matches.
  int Search(CgPointsLQ* points);
  void SelectMode(int mode);
  int Mode() const { return m_nMode; }

  // The criteria as the controls hold them (kept between runs).
  int m_bMatchCase = 0;
  int m_bWholeCode = 0;
  CString m_strNames;
  CString m_strFirstMin, m_strFirstMax, m_strSecondMin, m_strSecondMax, m_strElevMin, m_strElevMax;
  CString m_strCode;

 private:
  void ReadControls();
  void WriteControls();
  void ShowGroup();

  int m_nMode = 0;
  double m_dNorthMin = kNoBound, m_dNorthMax = kNoBound, m_dEastMin = kNoBound, m_dEastMax = kNoBound,
         m_dElevMin = kNoBound, m_dElevMax = kNoBound;
  int m_bUsed = 0;
  int m_nTarget = kTargetNone;
  CGridCtrl* m_pGrid = nullptr;
  long m_nNextOrder = 0;
  CEditEx m_edits[8];
  CBtn m_tabs[3];
};

namespace tw::jobdata {
// The program's one point search, made on first use with the template that suits the screen.
CFindDlg* GetFindDlg();
}  // namespace tw::jobdata
