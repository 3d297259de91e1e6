#pragma once
// The area tool bar over the map (UI mode 23): the surveyor taps job points (point mode) or
// figure segments (line mode), or types point names, to build the boundary the area dialog
// measures. A point can be held back as an arc's centre or as a point on an arc until the arc's
// end corner is picked. Undo and reverse work on the last element; calculate (or Esc) hands
// back to the area dialog with the area computed.
//
// User-interface thread only; map picks come through the main frame's hand-over.

#include "app/mapview/MapToolBar.h"
#include "platform/framework/values/CString.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"
#include "tools/calc/Crds.h"
#include "tools/model/Object.h"

class CAreaCalcDlg;

class CAreaToolbar : public CMapToolBar, public Object {
 public:
  static constexpr UINT kTemplate = 2696;
  enum : UINT {
    kName = 2654,
    kCalculate = 2691,
    kPickMode = 1151,
    kUndo = 1157,
    kVertex = 2781,
    kCentre = 2782,
    kThrough = 2783,
    kReverse = 1983,
  };
  static constexpr int kUIMode = 23;
  static constexpr int kEmptyIcon = 595, kReadyIcon = 594;

  CAreaToolbar();
  ~CAreaToolbar() override;

  // Each start of the tool: the controls the first time, then the name emptied, the map
  // message, the pick mode and the buttons. Line and arc modes stay as the last use left them.
  void Activate();
  void InputCallback(int code, void* data, long value, unsigned flags) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Layout() override;

  void OnCalculate();
  void OnTogglePickMode();
  void OnUndo();
  void OnReverse();
  // 0 corner, 1 arc centre, 3 point on an arc (the arc modes of the next picked point).
  void SetArcMode(int mode);
  // The name field's text as a typed point: taken like a tap when it names a job point; the
  // field is emptied either way.
  void TakeTypedName();
  void SetPickMode();
  void RefreshButtons();
  // Marks the pending arc point (marker set 1), or with cancel 1 ends the pending state.
  void ShowPending(int cancel);

  int GetLineMode() const { return m_nLineMode; }
  int GetArcMode() const { return m_nArcMode; }
  int IsPending() const { return m_bPending; }
  const PNT& PendingPoint() const { return m_pending; }
  int PendingKind() const { return m_nPendingKind; }
  int GetCalculateIcon() const { return m_btn[0].GetIcon(); }
  // The application's area dialog (null when the COGO tools have none).
  static CAreaCalcDlg* Dialog();

 private:
  void PickPoint(Object* item);
  void PickSegment(void* node);
  void UpdateCommands();

  CEditEx m_edit;
  CBtn m_btn[7];
  CString m_strName;
  int m_bButtonsReady = 0;
  int m_nLineMode = 0;
  int m_nArcMode = 0;
  PNT m_pending{};
  int m_nPendingKind = 0;
  int m_bPending = 0;
};
