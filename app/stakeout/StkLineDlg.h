#pragma once
// The stake line screen: stake-out against a figure picked on the map. A station along the
// figure (from its first node) and an offset from it, stepped by their intervals, give a point
// to stake; or the line itself is staked with live station and offset. Both hand the stake bar
// a work alignment rebuilt from the figure (start station 0.0), and the bar comes back here
// when navigation ends. One instance, made by the stake-out manager on first use and kept
// hidden between uses. User-interface thread only.

#include <memory>

#include "app/shell/XGDialog.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"

class AlignmentLQ;
class StkManager;
struct figure_rec;

// The alignment rebuilt from the figure's nodes: its geometry emptied, one new geometry group
// with the figure's lines and arcs, start station 0.0.
void stake_buildLineAlignment(AlignmentLQ& alignment, const figure_rec* line);

class CStkLineDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 2977, kTemplateLandscape = 2978;
  static constexpr UINT kStation = 772, kOffset = 1235, kStationInterval = 752, kOffsetInterval = 746;
  static constexpr UINT kStationDown = 1727, kStationUp = 1739, kOffsetDown = 1153, kOffsetUp = 2935, kPickLine = 1155;

  explicit CStkLineDlg(StkManager& manager, CWnd* parent = nullptr, int landscape = 0);
  ~CStkLineDlg() override;

  // A start on a line (or none); mode 1 without a line asks for a pick at once.
  void Start(figure_rec* line, int mode);
  void Refresh();

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The pick-line tool's end: the picked figure (or none) starts line stake-out again.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The first key: stake the point at the station and offset.
  void OnOK() override;
  // The middle key: stake the line itself.
  void OnStakeLine();
  // The right key: line stake-out ends.
  void OnCancel() override;
  void OnStationDown() { Step(m_station, -m_stationInterval); }
  void OnStationUp() { Step(m_station, m_stationInterval); }
  void OnOffsetDown() { Step(m_offset, -m_offsetInterval); }
  void OnOffsetUp() { Step(m_offset, m_offsetInterval); }
  void OnPickLine();
  void OnFieldKillFocus(UINT id);

  figure_rec* Line() const { return m_line; }
  AlignmentLQ* WorkAlignment() const { return m_work.get(); }

  double m_station = 0.0;
  double m_offset = 0.0;
  double m_stationInterval = 10.0;
  double m_offsetInterval = 1.0;

 private:
  void Step(double& value, double by);
  void Hide();

  StkManager& m_mgr;
  figure_rec* m_line = nullptr;
  std::unique_ptr<AlignmentLQ> m_work;
  CEditEx m_edits[4];
  CBtn m_buttons[5];
};
