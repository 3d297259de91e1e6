#pragma once
// The inverse and area tool bar (UI mode 18): the surveyor names or taps job points and the bar
// reports the inverse between them, straight or along an arc, leg by leg (continuous mode) or
// each from the first point (radial mode); a chain that comes back to its first point also gets
// its area and perimeter. The legs are drawn in the map; each new report goes to the job's COGO
// history; the last leg's summary shows on the bar. A point field that opened the bar gets the
// last straight leg's azimuth or distance back when it closes.

#include <memory>
#include <vector>

#include "app/mapview/InverseReport.h"
#include "app/shell/ComboEx.h"
#include "platform/framework/values/CString.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"
#include "app/mapview/MapToolBar.h"
#include "tools/model/Object.h"

class CgPoint;
class CgPointLQ;

class CInverseToolbar : public CMapToolBar, public Object {
 public:
  static constexpr UINT kTemplate = 2163;
  enum : UINT {
    kKind = 1044,
    kMode = 1246,
    kFromLabel = 2008,
    kToLabel = 1882,
    kCentreLabel = 1880,
    kResult = 2799,
    kFrom = 2902,
    kTo = 2903,
    kCentre = 1594,
    kHistory = 2815,
    kClose = 2691,
  };
  // One entry of the list: the first (kind 0) is the start point; a leg runs from the entry
  // before it to its point, kinds 1 straight, 2 clockwise and 3 counter-clockwise about the
  // second point, 4 through it.
  struct InverseSelect {
    int kind;
    CgPointLQ* point;
    CgPointLQ* second;
  };

  CInverseToolbar();
  ~CInverseToolbar() override;

  void Activate(CgPoint* start);
  void InputCallback(int code, void* data, long value, unsigned flags) override;

  // A field's name as typed, and its focus handling (what the surveyor's moves between the
  // fields do): 0 from, 1 to, 2 centre or through point.
  void SetFieldName(int field, const CString& name);
  void FieldFocused(int field);
  void FieldDone(int field);
  void SetKind(int kind);
  void SetMode(int mode);
  void ApplyEntries();
  void ComputeInverse();

  int GetKind() const { return m_nKind; }
  int GetMode() const { return m_nMode; }
  int GetPickTarget() const { return m_nPickTarget; }
  const CString& GetResult() const { return m_strResult; }
  const CString& GetFieldName(int field) const { return m_strName[field]; }
  const std::vector<InverseSelect>& List() const { return m_list; }
  CInverseReport& Report() { return m_report; }
  // The last straight leg: kind 2 its azimuth, 4 its horizontal distance; false when none.
  bool LastResult(int kind, CString* text, double* value) const;
  void Layout() override;

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  bool Resolves(int field);
  void FocusField(int field);
  void DrawSketch();
  void UpdateControls();
  void ReadControls();
  void Close();
  void ShowHistory();

  CComboEx m_comboKind, m_comboMode;
  CEditEx m_edit[3];
  CBtn m_btnHistory, m_btnClose;
  CString m_strName[3];
  CString m_strResult;
  std::vector<InverseSelect> m_list;
  CgPointLQ* m_pPoint[3] = {nullptr, nullptr, nullptr};
  int m_nMode = 1;
  int m_nKind = 1;
  int m_nPickTarget = 0;
  CInverseReport m_report;
  int m_bControlsReady = 0;
  bool m_bUpdating = false;
};
