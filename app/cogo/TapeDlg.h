#pragma once
// Tape distances: the horizontal distances to lay out with a tape between two job points and
// from each of them to a third, shown in the job's unit (grid distances divided by the job's
// scale factor) and sketched on the map. One modeless dialog for the program's life; the
// calculations menu opens it. Points are kept by name and found again at every computation,
// so a point deleted or a job closed meanwhile is never followed.

#include <memory>

#include "app/shell/XGDialog.h"
#include "tools/calc/Crds.h"

class CEditEx;

// The three distances (-99999999.0 when not computed) of points that may be missing.
struct TapeDistances {
  double baseline, first, second;
};
// p3 is used only with p1 and p2; scale is the job's scale factor (1 when not above 0).
TapeDistances tape_compute(const PNT* p1, const PNT* p2, const PNT* p3, double scale);

class CTapeDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 2981, kLandscapeTemplate = 2982;
  static constexpr int kPoint1 = 2993, kPoint2 = 752, kPoint3 = 772, kBaseline = 975, kFirst = 2994, kSecond = 2995;
  static constexpr const char* kSketch = "tapestaking";

  explicit CTapeDlg(CWnd* parent = nullptr);
  ~CTapeDlg() override;

  // Shows the dialog and computes; 1.
  int Open();
  // Resolves the three names and fills the three texts; then the sketch.
  void Compute();
  void DrawSketch(int clearOnly);
  CString Text(int id) const;
  CString& Name(int i) { return m_name[i]; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnPaint() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void ReadNames();
  bool Resolve(int i, PNT& out) const;

  CString m_name[3];
  CString m_text[3];  // baseline, first, second
  std::unique_ptr<CEditEx> m_edit[3];
  int m_bFilling = 0;
};
