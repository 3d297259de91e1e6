/*
 * Gives each standard control a typed interface over CWnd, with a few small forwarding bodies
 * written inline. Overloads that take packed or 16-bit arguments widen them and call the int form,
 * so both spellings share one implementation. The dialog builder picks a class from the template's
 * window class name, and the data exchange functions later cast the CWnd pointer they find back to
 * that class without a check. A control's id, window class and C++ class therefore have to agree.
 */
#pragma once
// The standard controls: edit, button, static, combo box, list box, progress bar, scroll bar,
// slider and spin button. Each is a CWnd of its window class; a dialog template creates them,
// or Create makes one in code. Notifications reach the parent as WM_COMMAND (EN_CHANGE,
// BN_CLICKED, CBN_SELCHANGE, ...) or WM_HSCROLL/WM_VSCROLL, and the control's own table
// sees them first (ON_CONTROL_REFLECT). Changes made by the program through these operations
// notify as the original controls do: setting an edit's text sends EN_UPDATE and EN_CHANGE;
// selecting in a combo box or moving a bar sends nothing.

#include "platform/framework/Wnd.h"

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void GetSel(int& start, int& end) const;
  DWORD GetSel() const;
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  // Unpacks a start in the low word and an end in the high word. Only the end is sign-extended, so
  // 0xFFFF0000 becomes SetSel(0, -1), which selects the whole text. Ends above 32767 cannot be
  // expressed this way; use the two-int form for them.
  void SetSel(DWORD selection, BOOL noScroll = FALSE) {
    SetSel(LOWORD(selection), static_cast<short>(HIWORD(selection)), noScroll);
  }
  void ReplaceSel(LPCTSTR text, BOOL canUndo = FALSE);
  void Clear();
  void Copy();
  void Cut();
  void Paste();
  BOOL Undo();
  BOOL CanUndo() const;
  void LimitText(int max = 0);
  void SetLimitText(UINT max) { LimitText(static_cast<int>(max)); }
  UINT GetLimitText() const;
  void SetPasswordChar(TCHAR ch);
  TCHAR GetPasswordChar() const;
  BOOL SetReadOnly(BOOL readOnly = TRUE);
  int GetLineCount() const;
  int LineIndex(int line = -1) const;
  int LineLength(int charIndex = -1) const;
  int LineFromChar(int charIndex = -1) const;
  int GetLine(int line, LPTSTR buffer, int max) const;
  int GetFirstVisibleLine() const;
  void LineScroll(int lines, int chars = 0);
  BOOL GetModify() const;
  void SetModify(BOOL modified = TRUE);
  // Ignores its argument and changes nothing; the result is TRUE whichever value is passed.
  BOOL FmtLines(BOOL) { return TRUE; }
  void SetMargins(UINT left, UINT right);
};

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  BOOL Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetCheck() const;
  void SetCheck(int check);
  UINT GetState() const;
  void SetState(BOOL highlight);
  UINT GetButtonStyle() const;
  void SetButtonStyle(UINT style, BOOL redraw = TRUE);
  HICON SetIcon(HICON icon);
  HICON GetIcon() const;
  HBITMAP SetBitmap(HBITMAP bitmap);
  // The message is sent, not posted, so the parent's click handler runs before Click returns. If
  // that handler closes the dialog, the button's window may already be gone afterwards.
  void Click() { SendMessage(BM_CLICK); }
};

class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
 public:
  // The default id 0xFFFF is -1 as a 16-bit value, the usual id for a label nobody looks up. Pass
  // a distinct id when GetDlgItem has to find the control.
  BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
  HBITMAP SetBitmap(HBITMAP bitmap);
  HBITMAP GetBitmap() const;
  HICON SetIcon(HICON icon);
  HICON GetIcon() const;
};

class CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);  // -1 clears the selection; CB_ERR for an index out of range
  int AddString(LPCTSTR text);
  int InsertString(int index, LPCTSTR text);
  int DeleteString(UINT index);
  void ResetContent();
  int FindString(int startAfter, LPCTSTR prefix) const;
  // A startAfter of -1 searches from the first entry; DDX_CBString relies on this.
  int FindStringExact(int startAfter, LPCTSTR text) const;
  int SelectString(int startAfter, LPCTSTR prefix);
  // No buffer size is passed, so the caller must provide room for GetLBTextLen(index) characters
  // plus the terminating null. The CString overload has no such precondition.
  int GetLBText(int index, LPTSTR buffer) const;
  void GetLBText(int index, CString& text) const;
  int GetLBTextLen(int index) const;
  DWORD_PTR GetItemData(int index) const;
  int SetItemData(int index, DWORD_PTR data);
  void ShowDropDown(BOOL show = TRUE);
  BOOL GetDroppedState() const;
  void GetDroppedControlRect(LPRECT rc) const;
  int SetTopIndex(int index);
  int GetTopIndex() const;
  BOOL LimitText(int max);
  int SetItemHeight(int index, UINT height);
  int GetItemHeight(int index) const;
  DWORD GetEditSel() const;
  BOOL SetEditSel(int start, int end);
};

class CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  int AddString(LPCTSTR text);
  int InsertString(int index, LPCTSTR text);
  int DeleteString(UINT index);
  void ResetContent();
  void GetText(int index, CString& text) const;
  DWORD_PTR GetItemData(int index) const;
  int SetItemData(int index, DWORD_PTR data);
  int SetTopIndex(int index);
  int GetTopIndex() const;
  int FindStringExact(int startAfter, LPCTSTR text) const;
};

class CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Bounds outside -32768 to 32767 do not fit these parameters and must go through SetRange32.
  void SetRange(short lower, short upper) { SetRange32(lower, upper); }
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  int SetPos(int pos);  // the previous position
  int GetPos() const;
  int OffsetPos(int delta);
  int SetStep(int step);
  // Advances by the step; past the upper end it starts again from the lower end.
  int StepIt();
};

using LPINT = int*;

class CScrollBar : public CWnd {
  DECLARE_DYNAMIC(CScrollBar)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetScrollPos() const;
  int SetScrollPos(int pos, BOOL redraw = TRUE);
  void GetScrollRange(LPINT minPos, LPINT maxPos) const;
  void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE);
  BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE);
  BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL);
  int GetScrollLimit();
  void ShowScrollBar(BOOL show = TRUE);
  BOOL EnableScrollBar(UINT arrows = 0);
};

class CSliderCtrl : public CWnd {
  DECLARE_DYNAMIC(CSliderCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetRange(int minPos, int maxPos, BOOL redraw = FALSE);
  void SetRangeMin(int minPos, BOOL redraw = FALSE);
  void SetRangeMax(int maxPos, BOOL redraw = FALSE);
  void GetRange(int& minPos, int& maxPos) const;
  int GetRangeMin() const;
  int GetRangeMax() const;
  int GetPos() const;
  void SetPos(int pos);
  void SetTicFreq(int freq);
  int SetLineSize(int size);
  int SetPageSize(int size);
};

struct NMUPDOWN {
  // Must stay the first member: a WM_NOTIFY handler receives an NMHDR pointer and casts it to
  // LPNMUPDOWN.
  NMHDR hdr;
  int iPos = 0;
  // The proposed change, relative to iPos: an iPos of 5 with an iDelta of -1 asks for position 4.
  int iDelta = 0;
};
using LPNMUPDOWN = NMUPDOWN*;

class CSpinButtonCtrl : public CWnd {
  DECLARE_DYNAMIC(CSpinButtonCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Widens to the 32-bit form, so both calls set the same range; larger bounds need SetRange32.
  void SetRange(short lower, short upper) { SetRange32(lower, upper); }
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  void GetRange32(int& lower, int& upper) const { GetRange(lower, upper); }
  int SetPos(int pos);
  int GetPos() const;
  // Same operation as SetPos, which already takes a full int; GetPos32 mirrors this for reading.
  int SetPos32(int pos) { return SetPos(pos); }
  int GetPos32() const { return GetPos(); }
  CWnd* SetBuddy(CWnd* buddy);
  CWnd* GetBuddy() const;
  // The requested base is not stored. The return value stands for the previous base and is 10 on
  // each call.
  int SetBase(int) { return 10; }
};
