#pragma once
// The figure-line command bar (UI mode 6): a segment of a figure tapped on the map is named in
// the map message, its figure highlighted, and the bar offers what acts on that figure or node:
// divide the segment, delete the figure or the node, offset, stake out. Commands whose buttons
// the layout keeps hidden (keys and tests reach them) pick another figure, continue, reverse,
// finish or close the figure, switch it between spline and straight, draw on it, store an
// imported figure's vertices as job points and show the figure report.
//
// The figures and every edit belong to the job's figure model, reached through FigureTools;
// the bar only chooses and calls.

#include "app/mapview/MapToolBar.h"
#include "platform/framework/values/CString.h"
#include "tools/base/Btn.h"
#include "tools/base/SegmentPnt.h"
#include "tools/model/Object.h"

class CLineCmdBar : public CMapToolBar, public Object {
 public:
  static constexpr UINT kTemplate = 2027;
  enum : UINT {
    kClose = 2691,
    kDivide = 1151,
    kDeleteFigure = 1636,
    kDeleteNode = 1627,
    kOffset = 1152,
    kStake = 1995,
    kPick = 2986,
    kContinue = 62,
    kReverse = 56,
    kToPoints = 2837,
    kFinish = 2397,
    kCloseFigure = 2338,
    kSpline = 2894,
    kDraw = 50,
    kReport = 2815,
  };
  static constexpr int kButtons = 15;
  static constexpr int kShown = 6;

  CLineCmdBar();
  ~CLineCmdBar() override;

  // Opens on the segment that starts at the node; a null node or the last node of a figure is
  // ignored (the bar keeps what it had).
  void Activate(segment_pnt* node);
  // The map message for the segment that starts at the node (empty for none).
  static CString SegmentMessage(const segment_pnt* node);
  // Whether a command may run now (the bar enables its buttons by these rules).
  bool IsEnabled(UINT id) const;
  segment_pnt* GetSelectedNode() const { return m_pNode; }
  const CString& GetReport() const { return m_strReport; }
  const CString& GetMessage() const { return m_strMessage; }
  CBtn* Button(UINT id);
  void Layout() override;

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnSize(UINT type, int cx, int cy) override;

 private:
  void SetUpButtons();
  void Highlight();
  void RemoveHighlight();
  void Close();
  void UpdateControls();
  figure_rec* Figure() const { return m_pNode ? m_pNode->owner : nullptr; }

  CBtn m_buttons[kButtons];
  int m_bLayout = 1;
  int m_bButtonsReady = 0;
  segment_pnt* m_pNode = nullptr;
  CString m_strReport;
  CString m_strMessage;
};
