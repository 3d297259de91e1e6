#pragma once
// The point tool bar (UI mode 5): a tapped point on the map gets a two-row bar that names it,
// marks it and offers what works on one point: inverse from it, stake it out, edit, delete or
// store it, draw from it, offset from it, step to the next or previous job point, pick one from
// the coordinate list, enter a new point, zoom to it. It takes job points (kind 1), DXF
// background markers (kind 2) and points of other point collections (kind 3).
//
// A typed name that names no job point shows no point: the point actions stay disabled until a
// name resolves, so they never act on a point other than the one shown.

#include "platform/framework/values/CString.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"
#include "app/mapview/MapToolBar.h"
#include "tools/calc/Crds.h"
#include "tools/model/Object.h"

class CgPoint;
class CgPointLQ;

class CPointTool : public CMapToolBar, public Object {
 public:
  static constexpr UINT kTemplate = 2031;
  enum : UINT {
    kClose = 2691,
    kInverse = 2683,
    kDraw = 50,
    kOffset = 1152,
    kStake = 1995,
    kZoom = 1632,
    kNext = 1719,
    kPrevious = 1641,
    kList = 2986,
    kNewPoint = 2807,
    kEdit = 1184,
    kDelete = 1188,
    kStore = 2837,
    kHidden = 53,
    kName = 2813,
  };
  static constexpr int kButtons = 14;

  CPointTool();
  ~CPointTool() override;

  void Activate(CgPoint* point);
  // Map picks: 2382 takes the tapped point, 2472 closes the bar.
  void InputCallback(int code, void* data, long value, unsigned flags) override;
  int IsValid() override { return m_bShown; }
  // Works out what is shown from the kind and the name; answers the point-shown flag.
  int Refresh();
  void ZoomToPoint();
  void SetName(const CString& name);

  int GetKind() const { return static_cast<int>(m_pnt.flag); }
  const PNT& GetRecord() const { return m_pnt; }
  CgPointLQ* GetSelection() const { return m_pSelection; }
  const CString& GetNameText() const { return m_strName; }
  const CString& GetMessage() const { return m_strMessage; }
  CBtn* Button(UINT id);
  // Whether a command is enabled now (the bar enables its buttons by these rules).
  bool IsEnabled(UINT id) const;
  void Layout() override;

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnSize(UINT type, int cx, int cy) override;

 private:
  void TakePoint(CgPointLQ* point);
  void DrawSelectionMarker(int hide);
  void ClearSketch();
  void Close();
  void Step(int forward);
  void ChooseFromList();
  void NewPoint();
  void Edit();
  void Delete();
  void StoreAsJobPoint();
  void UpdateControls();

  CBtn m_buttons[kButtons];
  CString m_strName;
  CEditEx m_editName;
  int m_bShown = 0;
  CgPointLQ* m_pSelection = nullptr;
  PNT m_pnt{};
  int m_bLayoutPending = 1;
  int m_bControlsReady = 0;
  bool m_bUpdating = false;
  CString m_strMessage;
};
