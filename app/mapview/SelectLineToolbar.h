#pragma once
// The select-line bar (UI mode 10): a tool asks for a line and the surveyor taps a whole figure
// (kind 1), taps one segment of a figure (kind 2), or names job points for a line or an arc
// (kind 3: straight, clockwise or counter-clockwise about a centre, or through a middle point).
// The bar previews the line, describes it, reverses it and hands it back as a figure: the tapped
// figure itself, or a temporary figure the bar builds on accept and owns until the next accept.
// Figures holding a spline are refused, and in kind 2 lines taken from a DXF drawing too.

#include "app/shell/ComboEx.h"
#include "app/shell/StaticEx.h"
#include "platform/framework/values/CString.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"
#include "tools/base/SegmentPnt.h"
#include "app/mapview/MapToolBar.h"
#include "tools/model/Object.h"

class CgPointLQ;

class CSelectLineToolbar : public CMapToolBar, public Object {
 public:
  static constexpr UINT kTemplate = 2905;
  enum : UINT {
    kReverse = 1983,
    kCancel = 1501,
    kAccept = 1481,
    kThirdLabel = 2948,
    kStartLabel = 2938,
    kEndLabel = 2946,
    kKindLabel = 1084,
    kInfo = 2799,
    kTypeLabel = 2942,
    kStart = 2939,
    kEnd = 2947,
    kThird = 2949,
    kLineType = 2804,
    kKind = 1246,
  };

  CSelectLineToolbar();
  ~CSelectLineToolbar() override;

  void Activate();
  void InputCallback(int code, void* data, long value, unsigned flags) override;
  void SetKind(int kind);
  void SetLineType(int type);
  // A point field's name as typed and left (0 start, 1 end, 2 third).
  void SetPointName(int field, const CString& name);
  void Accept();
  void Cancel();
  void Reverse();

  int GetKind() const { return m_nKind; }
  int HasLine() const { return m_bHasLine; }
  figure_rec* GetResult() const { return m_pResult; }
  const CString& GetRefusal() const { return m_strRefusal; }
  const CString& GetInfo() const { return m_strInfo; }
  const CString& GetPointName(int field) const { return m_strName[field]; }
  void Layout() override;

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void ResolvePoints();
  void DrawPreview(int hide);
  void UpdateInfo();
  void UpdateControls();
  void FieldFocused(int field);
  void ClearRequest();

  CBtn m_btnReverse, m_btnCancel, m_btnAccept;
  CStaticEx m_info;
  CEditEx m_edit[3];
  CComboEx m_comboType, m_comboKind;
  CString m_strName[3];
  CString m_strInfo, m_strThirdLabel;
  int m_bHasLine = 0;
  int m_nKind = 1;
  int m_nType = 0;
  int m_nPicking = 0;
  figure_rec* m_pResult = nullptr;
  figure_rec* m_pTemp = nullptr;
  segment_pnt* m_pSegment = nullptr;
  CgPointLQ* m_pPoint[3] = {nullptr, nullptr, nullptr};
  CString m_strRefusal;
  int m_bControlsReady = 0;
  bool m_bUpdating = false;
};
