#pragma once
// Earthwork volumes with the surface engine: a top surface against a second surface or a
// level, over the whole surfaces or inside a boundary taken from a figure picked on the map
// (the volume-area tool bar). The report is shown and appended to the job's COGO log. One
// modeless instance, owned by the program, reached from the surface manager. User-interface
// thread only.

#include <vector>

#include "app/shell/XGDialog.h"
#include "tools/base/Btn.h"
#include "tools/base/XGToolbar.h"
#include "tools/calc/Crds.h"
#include "tools/model/Object.h"

class SurfaceLQ;
struct segment_pnt;

// The five results of a volume computation, in the engine's order.
struct VolumeResult {
  double positive = 0.0, negative = 0.0, net = 0.0, averageDepth = 0.0, planArea = 0.0;
};

class CSurfaceVolumeDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 2849;
  enum : UINT {
    kSecond = 2780,
    kTop = 2779,
    kElevation = 2844,
    kDefineArea = 1151,
    kArea = 1402,
    kTwoSurfaces = 1195,
    kToElevation = 1202,
  };

  explicit CSurfaceVolumeDlg(CWnd* parent = nullptr);
  ~CSurfaceVolumeDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  void Refresh();
  void UpdateControls();
  void OnDefineArea();
  void OnAreaCheck();
  void OnElevationKillFocus();
  // Computes; true with the report and the results when the engine answered.
  bool Compute(CString* report, VolumeResult* result);

  // The boundary, in the order of the picked figure's nodes.
  void ResetBoundary();
  void AddBoundaryPoint(const PNT* point);
  PNT* NextBoundaryPoint(int first);
  void DrawBoundary(int hide);
  const std::vector<PNT>& Boundary() const { return m_boundary; }

  SurfaceLQ* TopSurface();
  SurfaceLQ* SecondSurface();
  CComboBox& TopList() { return m_top; }
  CComboBox& SecondList() { return m_second; }
  double m_elevation = 0.0;
  int m_bArea = 0;

 private:
  CComboBox m_second;
  CComboBox m_top;
  CBtn m_btnArea;
  std::vector<PNT> m_boundary;
  size_t m_next = 0;
};

// The volume-area tool bar (UI mode 25): the prompt and a Done key; a figure picked on the map
// becomes the volume dialog's boundary.
class CSurfaceToolbar : public CXGToolbar, public Object {
 public:
  static constexpr UINT kTemplate = 2850;
  enum : UINT { kPrompt = 2845, kDone = 2691 };

  CSurfaceToolbar();
  ~CSurfaceToolbar() override;

  void Activate();
  void InputCallback(int code, void* item, long value, unsigned kind) override;
  void OnDone();
  // The boundary taken from the figure of a node (every straight and spline node, first to
  // last); the number of arc nodes left out.
  static int BoundaryFromFigure(const segment_pnt* node, CSurfaceVolumeDlg& dlg);

  void OnPaint() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  CBtn m_btnDone;
  int m_bFirstTime = 0;
  int m_bLayoutNeeded = 1;
};
