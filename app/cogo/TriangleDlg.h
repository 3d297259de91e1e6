#pragma once
// The triangle solver: which three of the six elements are given (the case list), their three
// fields, the report of the solution (both of the ambiguous case) and a schematic triangle that
// marks the given elements in red. One dialog for the program's life, shown modeless from the
// calculations menu; nothing is stored in the job.

#include <memory>
#include <vector>

#include "app/cogo/TriangleCalc.h"
#include "app/shell/XGDialog.h"

class CEditEx;

// One stroke of the diagram: a polyline (two points for a side, an arc's points every 5
// degrees) with its label, red when its element is given.
struct TriangleStroke {
  int element;  // 0 a, 1 b, 2 c (sides), 3 A, 4 B, 5 C (angles)
  std::vector<POINT> points;
  POINT label;
  UINT textId;
  UINT align;  // TA_ flags of the label
  bool given;
};
// The diagram of a case, in client pixels of the portrait or landscape layout.
std::vector<TriangleStroke> triangle_diagram(int triangleCase, int landscape);
// Whether an element is given in a case (elements as in TriangleStroke).
bool triangle_isGiven(int triangleCase, int element);

class CTriangleDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 2699;
  static constexpr int kCases = 2785, kField1 = 2751, kField2 = 2752, kField3 = 746;

  explicit CTriangleDlg(CWnd* parent = nullptr);
  ~CTriangleDlg() override;

  void SetCase(int triangleCase);
  int GetCase() const { return m_nCase; }
  void UpdateFields();
  // Reads field 1, 2 or 3 into the element it holds in the current case; with update the
  // fields then show the elements in the job's format.
  void ReadField(int field, int update = 1);
  // 1 solved (2 with the second solution of the ambiguous case), 0 not.
  int Solve();
  CString BuildReport() const;
  TriangleSet& Elements() { return m_t; }
  const TriangleSet& Second() const { return m_second; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnPaint() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  virtual void ShowNotice(const CString& text);
  virtual void ShowReport(const CString& text);

 private:
  // The element a field holds in the current case.
  int FieldElement(int field) const;
  double& Element(int element);
  CString FormatSet(const TriangleSet& t) const;

  int m_nCase = kThreeSides;
  int m_nSolutions = 0;
  TriangleSet m_t;
  TriangleSet m_second;
  std::unique_ptr<CEditEx> m_edit[3];
  int m_nDiagramTop = 0;
};
