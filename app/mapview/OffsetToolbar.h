#pragma once
// The offset bar (UI mode 12): one figure of the job's line work taken as a line stationed from
// its first node (a working alignment the bar builds from the figure), and three computations:
//
// - kind 0: the point at a station and offset, to the left or right; stored through the
//   store/edit point dialog;
// - kind 1: the station and signed offset (positive right) of a job point, typed or tapped; the
//   point on the line at that station is stored through the dialog;
// - kind 2: the whole figure offset to the left, right or both sides (OffsetFigures.h); each
//   offset figure is stored as new job points (role entered, each with its store-point record in
//   the raw file) and a new figure with the source figure's feature.
//
// An offset figure is stored only when every corner of it was placed; a segment of no length or
// an offset that reaches an arc's centre on its inside makes no offset figure, and the map
// message says why.

#include <memory>

#include "app/mapview/MapToolBar.h"
#include "app/shell/ComboEx.h"
#include "platform/framework/values/CString.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"
#include "tools/base/SegmentPnt.h"
#include "tools/model/Object.h"

class AlignmentLQ;
class CgPointLQ;

class COffsetToolbar : public CMapToolBar, public Object {
 public:
  static constexpr UINT kTemplate = 2889;
  enum : UINT {
    kKindLabel = 1084,
    kKind = 1246,
    kStartLabel = 2946,
    kStart = 2907,
    kPointLabel = 2950,
    kPoint = 1235,
    kStationLabel = 2709,
    kStation = 1238,
    kOffsetLabel = 2711,
    kOffset = 746,
    kLeft = 1200,
    kRight = 1207,
    kBoth = 1424,
    kPickLine = 1151,
    kReverse = 1983,
    kStore = 1263,
    kClose = 2691,
  };

  COffsetToolbar();
  ~COffsetToolbar() override;

  // Opens on the figure (null: none) and, with a point, in kind 1 on that point.
  void Activate(figure_rec* figure, CgPointLQ* point);
  void SetKind(int kind);
  void SetSide(int side);
  // The fields as typed; leave 1 as the field is left (the fields are then formatted).
  void SetStationText(const CString& text, int leave);
  void SetOffsetText(const CString& text, int leave);
  // The point name as typed and left (kind 1); focus 1 gives the field the focus.
  void SetPointName(const CString& name, int warn);
  void ApplyPointName(int focus);
  void FormatAll();
  void UpdatePreview(int clearOnly);
  void Reverse();
  // 1 when something was stored.
  int Store();
  // Kind 2: the offset figures stored; the number of points stored.
  int StoreOffsetFigures();
  // Kind 2: builds the left and right offset figures; 1 when every one is whole.
  int BuildOffsetFigures(long sketch);
  void EndPick();

  void InputCallback(int code, void* data, long value, unsigned flags) override;

  int GetKind() const { return m_nKind; }
  int GetSide() const { return m_nSide; }
  double GetStation() const { return m_dStation; }
  double GetOffset() const { return m_dOffset; }
  const CString& GetStationText() const { return m_strStation; }
  const CString& GetOffsetText() const { return m_strOffset; }
  const CString& GetPointName() const { return m_strPoint; }
  int GetResult() const { return m_bResult; }
  const PNT& GetResultA() const { return m_resA; }
  const PNT& GetResultB() const { return m_resB; }
  figure_rec* GetSourceFigure() const { return m_pSource; }
  figure_rec* GetLeftFigure() const { return m_pLeft; }
  figure_rec* GetRightFigure() const { return m_pRight; }
  // Why the last offset figure was not whole (OffsetFault), 0 when it was.
  int GetFault() const { return m_nFault; }
  void Layout() override;

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void BuildAlignment();
  void DeleteOffsetFigures();
  void UpdateSideButtons();
  void ShowByKind();
  void UpdateControls();
  void ReadControls();

  CComboEx m_comboKind;
  CEditEx m_editStart, m_editPoint, m_editStation, m_editOffset;
  CBtn m_btnPick, m_btnReverse, m_btnStore, m_btnClose;
  CString m_strOffset, m_strPoint, m_strStation, m_strStart;
  int m_nKind = 0;
  int m_nSide = 0;
  double m_dOffset = 0.0;
  double m_dStation = 0.0;
  double m_dStart = 0.0;
  std::unique_ptr<AlignmentLQ> m_pAlignment;
  figure_rec* m_pSource = nullptr;
  figure_rec* m_pLeft = nullptr;
  figure_rec* m_pRight = nullptr;
  int m_bResult = 0;
  int m_nFault = 0;
  PNT m_resA{};
  PNT m_resB{};
  CgPointLQ* m_pChosen = nullptr;
  int m_bControlsReady = 0;
  bool m_bUpdating = false;
};
