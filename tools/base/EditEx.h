#pragma once
// The edit field of every dialog and tool bar. Beyond typing, a tap (or double tap, as the
// program's setting says) offers the items of the field's mode: calculator, inverse on the
// map, pick a point on the map, points browser, store a new point, default value, laser
// distance and key pad. Everything outside the control is reached through the application
// and main-frame hooks.
//
// A point field shows a tap hint while it is empty; the hint is never part of its value
// (GetWindowTextW).

#include "platform/framework/Afx.h"

class CgPoint;

class CEditEx : public CEdit {
  DECLARE_DYNAMIC(CEditEx)
  DECLARE_MESSAGE_MAP()
 public:
  // Item bits of the mode; each bit is also the command id of its menu entry.
  enum : unsigned int {
    kCalculator = 0x01,
    kInverse2 = 0x02,
    kInverse4 = 0x04,
    kPickPoint = 0x08,
    kBrowsePoints = 0x10,
    kStorePoint = 0x20,
    kDefault = 0x40,
    kLaser = 0x80,
    kKeyPad = 0x100,
    kKeyPadLeft = 0x200,
  };
  static constexpr UINT kPickPromptText = 21841;
  static constexpr UINT kTapHintText = 21850;
  static constexpr UINT kDoubleTapHintText = 21851;
  // The hints' short forms, for fields too narrow for the whole text.
  static constexpr UINT kShortTapHintText = 21855;
  static constexpr UINT kShortDoubleTapHintText = 21856;

  CEditEx();
  ~CEditEx() override;

  // Binds the field once its window exists; a null owner means the parent window.
  void Init(unsigned int mode, CWnd* owner = nullptr);
  void SetMode(unsigned int mode) { m_nMode = mode; }
  unsigned int GetMode() const { return m_nMode; }
  void SetDefault(const CString& text) { m_strDefault = text; }
  void SetSeedPnt(const CString& name) { m_strSeedPnt = name; }
  // 0: the owner does not receive the field's change notifications.
  void SetOnChange(int on) { m_bOnChange = on; }
  void SetFocusNext(int on) { m_bFocusNext = on; }
  void SetPointDatabaseOnly(int on) { m_bPointDatabaseOnly = on; }
  void SetPoint(CgPoint* point) { m_pPoint = point; }
  // The point a map tool handed over; cleared by reading it.
  CgPoint* GetPoint();
  // The hint of string full, or its short form brief where the field is too narrow for it.
  CString FittingHint(UINT full, UINT brief) const;
  void SetPassword(int on);
  // On: out of the tab order and read-only; off: back in both. The control's answer.
  int SetReadOnly(int on);
  // The text without the tap hint.
  void GetWindowTextW(CString& text) const;
  // A map tool's answer for this field.
  void ModeReturn(const CString& text, double value);
  // 1 while the text is still the one the last ModeReturn set.
  int HasValue() const { return m_nChangeCount <= 1 ? 1 : 0; }
  double GetValue() const { return m_dValue; }
  int GetExtendedActive() const { return m_bBusy; }
  int IsWaitingForLaser() const { return m_bLaserWait; }
  unsigned int GetLastItem() const { return m_nLastItem; }

  // Runs the tap for a tap in zone 1 (left half) or 2 (right half).
  void Click(int zone);

  void OnLButtonDown(UINT flags, CPoint p) override;
  void OnLButtonDblClk(UINT flags, CPoint p) override;
  void OnSetFocus(CWnd* oldWnd) override;
  void OnKillFocus(CWnd* newWnd) override;

 protected:
  LRESULT OnDistoPost(WPARAM wParam, LPARAM lParam);
  BOOL OnUpdate();
  BOOL OnChange();

 private:
  void ClearClickMsg();
  unsigned int Menu();
  void RunItem(unsigned int item, int zone, const CString& text);
  void PassFocusOn();
  void HideOwner();
  int Zone(CPoint p) const;

  unsigned int m_nMode = 0;
  unsigned int m_nLastItem = 0;
  CWnd* m_pOwner = nullptr;
  CWnd* m_pWorkerBar = nullptr;
  int m_nSavedUIMode = 0;
  CString m_strDefault;
  int m_bBusy = 0;
  CString m_strSeedPnt;
  int m_bLaserWait = 0;
  int m_bOnChange = 1;
  double m_dValue = 0.0;
  int m_nChangeCount = 2;
  CString m_strHint;
  int m_bFocusNext = 1;
  int m_bPassword = 0;
  int m_bPointDatabaseOnly = 1;
  CgPoint* m_pPoint = nullptr;
};
