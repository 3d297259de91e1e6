#pragma once
// The area of a boundary the surveyor builds on the map: a list of job-point copies (corners,
// arc centres and points on arcs) walked as a closed traverse, its area shown in two units and
// its perimeter, and the boundary drawn in the map's work area. One modeless dialog for the
// program's life; the area tool bar builds the list and brings the dialog back with the result.
// Nothing is written to the raw file or the COGO history.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "app/shell/XGDialog.h"
#include "tools/calc/Crds.h"

class CBtn;

// One entry of the boundary: a copy of the point as it was when added, and its kind.
struct structAreaRec {
  enum : std::int32_t {
    kVertex = 0,       // a corner
    kCentreShort = 1,  // centre of an arc from the corner before to the one after, the short way
    kCentreLong = 2,   // the same, the long way round
    kThrough = 3,      // a point on an arc through the corner before, this point and the one after
  };
  PNT pnt;
  std::int32_t kind = kVertex;
};

class CAreaCalcDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 2695, kLandscapeTemplate = 2697;
  static constexpr int kArea1 = 2766, kArea2 = 2767, kPerimeter = 2768;
  static constexpr int kArea1Caption = 2772, kArea2Caption = 2774, kPerimeterCaption = 2775;
  static constexpr UINT kShowMap = 2624;

  explicit CAreaCalcDlg(CWnd* parent = nullptr);
  ~CAreaCalcDlg() override;

  // Appends a point (to null), a line (from, to) or an arc (from, to and the arc point of the
  // kind given). A line or arc that starts at the boundary's last corner continues from it; one
  // that ends there is added the other way round. Redraws the boundary.
  void AddElement(const PNT* from, const PNT* to, const PNT* arcPoint, int kind);
  // The last corner goes, and an arc entry that then ends the list with it.
  void RemoveLast();
  // Turns the last line or arc round.
  void ReverseLast();
  void ClearList();
  void ComputeArea();
  int GetCount() const { return static_cast<int>(m_list.size()); }
  int HasEntries() const { return m_list.empty() ? 0 : 1; }
  int HasSegment() const { return m_list.size() > 1 ? 1 : 0; }
  const structAreaRec& Entry(int i) const { return *m_list[static_cast<size_t>(i)]; }
  // Redraws the boundary in the map's work area; with clearOnly 1 only removes it.
  void DrawBoundary(int clearOnly);
  static int SamePoint(const PNT* a, const PNT* b);
  void UpdateDisplay();

  double GetArea() const { return m_dArea; }
  double GetPerimeter() const { return m_dPerimeter; }
  int IsComputed() const { return m_bComputed; }
  CString Text(int id) const;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnPaint() override;
  void OnShowMap();
  // The OK key's question whether to start a new boundary: 1 for yes.
  virtual int AskNewBoundary();
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  std::vector<std::unique_ptr<structAreaRec>> m_list;
  double m_dArea = 0.0;
  double m_dPerimeter = 0.0;
  int m_bComputed = 0;
  CString m_strArea1, m_strArea2, m_strPerimeter;
  CString m_strCaption1, m_strCaption2;  // the two area rows name their units
  int m_bLayout = 0;
  std::unique_ptr<CBtn> m_mapButton;
};
