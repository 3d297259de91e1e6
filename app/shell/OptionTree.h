#pragma once
// A settings window of two columns: expandable groups whose rows show a label on the left and
// a value on the right; a row's value is edited in place by a small control (check box,
// drop-down list, edit field) shown over it while the row is active.
//
// The owner builds the rows after Create, reads the values back from the row objects when it
// applies them, and learns about user actions through WM_NOTIFY (NMOPTIONTREE records).
// Rows are created with new by the owner and belong to the tree once inserted.
// User-interface thread only.

#include <vector>

#include "platform/framework/Afx.h"
#include "tools/base/EditEx.h"

class COptionTree;
class COptionTreeItem;

// Notification codes (sent only while the notify switch is on).
constexpr int OT_NOTIFY_INSERTITEM = -1101;
constexpr int OT_NOTIFY_DELETEITEM = -1102;
constexpr int OT_NOTIFY_ITEMCHANGED = -1105;
constexpr int OT_NOTIFY_SELCHANGE = -1107;
constexpr int OT_NOTIFY_ITEMEXPANDING = -1108;
constexpr int OT_NOTIFY_COLUMNCLICK = -1109;
constexpr int OT_NOTIFY_ITEMBUTTONCLICK = -1110;
constexpr int OT_NOTIFY_CLICK = -1111;

// Options of the tree.
constexpr DWORD OT_OPTIONS_SHOWINFOWINDOW = 1;
constexpr DWORD OT_OPTIONS_NOTIFY = 2;
constexpr DWORD OT_OPTIONS_DEFINFOTEXTNOSEL = 4;
constexpr DWORD OT_OPTIONS_SHADEEXPANDCOLUMN = 8;
constexpr DWORD OT_OPTIONS_SHADEROOTITEMS = 16;

// Hit-test answers.
constexpr int OT_HIT_LABEL = 2024;
constexpr int OT_HIT_COLUMN = 2025;
constexpr int OT_HIT_EXPAND = 2026;
constexpr int OT_HIT_ATTRIBUTE = 2027;
constexpr int OT_HIT_NOWHERE = 2028;

// Options of the row kinds.
constexpr DWORD OT_CHECKBOX_SHOWCHECK = 0x400;
constexpr DWORD OT_CHECKBOX_SHOWTEXT = 0x40000;
constexpr DWORD OT_EDIT_NUMERICAL = 0x200;
constexpr DWORD OT_EDIT_PASSWORD = 0x400;
constexpr DWORD OT_EDIT_MULTILINE = 0x40000;

constexpr int OT_DEFHEIGHT = 21;
constexpr int OT_MULTILINE_HEIGHT = 75;
constexpr int OT_EXPANDCOLUMN = 16;
constexpr int OT_SPACE = 5;
constexpr int OT_INFOWINDOWHEIGHT = 50;
constexpr int OT_LIST_ID = 30000;

struct NMOPTIONTREE {
  NMHDR hdr;
  COptionTreeItem* otiItem;
};

class COptionTreeItem {
 public:
  COptionTreeItem();
  virtual ~COptionTreeItem();
  COptionTreeItem(const COptionTreeItem&) = delete;
  COptionTreeItem& operator=(const COptionTreeItem&) = delete;

  virtual void DrawValue(CDC* dc, const RECT& rc);
  virtual void ShowEditor() {}
  virtual void RefreshEditor() {}
  virtual void MoveEditor() {}
  virtual void HideEditor() {}
  virtual void DestroyEditor() {}
  virtual void OnDeselected() {}
  virtual void OnSelected() {}
  virtual void OnExpandChanged(BOOL) {}
  // A tap on the row's value after it has opened its control (a list drops down).
  virtual void OnTap() {}

  void Select(BOOL on = TRUE);
  void Expand(BOOL on = TRUE);
  void Activate();
  void Deactivate();
  void SetReadOnly(BOOL on) { m_bReadOnly = on; }
  BOOL IsReadOnly() const { return m_bReadOnly; }
  BOOL IsSelected() const { return m_bSelected; }
  BOOL IsExpanded() const { return m_bExpanded; }
  BOOL IsActivated() const { return m_bActivated; }
  CString GetLabelText() const { return m_strLabel; }
  void SetLabelText(const CString& s) { m_strLabel = s; }
  CString GetInfoText() const { return m_strInfo; }
  void SetInfoText(const CString& s) { m_strInfo = s; }
  UINT GetCtrlID() const { return m_nCtrlId; }
  COptionTreeItem* GetParent() const { return m_pParent; }
  COptionTreeItem* GetChild() const { return m_pChild; }
  COptionTreeItem* GetSibling() const { return m_pSibling; }
  COptionTree* GetTree() const { return m_pTree; }
  int GetHeight() const { return m_nHeight; }
  // True while the label is too long for the label column and wraps onto a second line.
  bool IsLabelWrapped() const { return m_bWrapped; }
  CPoint GetLocation() const { return m_ptLocation; }
  CRect GetAttributeRect() const { return m_rcAttribute; }
  CRect GetExpandRect() const { return m_rcExpand; }
  bool IsRootLevel() const;
  // True for the group rows (a child of the invisible root).
  bool IsGroup() const { return IsRootLevel(); }

  // Written by the owner: a hidden row and its branch are not drawn.
  BOOL m_bHidden = FALSE;

 protected:
  friend class COptionTree;
  friend class COptionTreeList;
  // The value colour the row kinds draw with (grey when read-only or the tree is disabled).
  COLORREF ValueColour() const;
  CFont* NormalFont() const;
  // Owners of a control window: the window itself, for the list to tell focus from covers.
  bool m_bHasFocus = false;

  CString m_strLabel;
  CString m_strInfo;
  UINT m_nCtrlId = 0;
  COptionTreeItem* m_pParent = nullptr;
  COptionTreeItem* m_pSibling = nullptr;
  COptionTreeItem* m_pChild = nullptr;
  COptionTreeItem* m_pNextVisible = nullptr;
  CRect m_rcExpand;
  COptionTree* m_pTree = nullptr;
  CPoint m_ptLocation;
  CRect m_rcAttribute;
  BOOL m_bCommitted = FALSE;  // closed switch
  int m_nHeight = OT_DEFHEIGHT;
  bool m_bWrapped = false;
  BOOL m_bSelected = FALSE;
  BOOL m_bExpanded = FALSE;
  BOOL m_bActivated = FALSE;
  BOOL m_bReadOnly = FALSE;
  COLORREF m_crBackground, m_crText, m_crRootBackground, m_crLabelText, m_crLabelBackground;
};

// The list window inside the tree: draws the rows, scrolls them, takes the mouse and keys.
class COptionTreeList : public CWnd {
 public:
  explicit COptionTreeList(COptionTree* tree) : m_pTree(tree) {}
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, CPoint p) override;
  void OnLButtonUp(UINT flags, CPoint p) override;
  void OnMouseMove(UINT flags, CPoint p) override;
  void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
  BOOL OnMouseWheel(UINT flags, short delta, CPoint screen) override;
  UINT OnGetDlgCode() override { return DLGC_WANTALLKEYS; }
  void OnSetFocus(CWnd* old) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void UpdateScrollBar();
  int GetContentHeight() const;
  bool IsDragging() const { return m_bDrag; }

 private:
  friend class COptionTree;
  int DrawRow(CDC* dc, COptionTreeItem* row, int x, int y);
  COptionTree* m_pTree;
  bool m_bDrag = false;
  int m_nDragX = 0;
  COptionTreeItem* m_pTapped = nullptr;  // the row whose control a tap has just opened
};

class COptionTreeInfo : public CStatic {
 public:
  explicit COptionTreeInfo(COptionTree* tree) : m_pTree(tree) {}
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

 private:
  COptionTree* m_pTree;
};

class COptionTree : public CWnd {
 public:
  COptionTree();
  ~COptionTree() override;

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, DWORD options, UINT id);
  void SetNotifyTarget(BOOL on, CWnd* target);
  COptionTreeItem* InsertItem(COptionTreeItem* row, COptionTreeItem* parent, const CString& label);
  void DeleteItem(COptionTreeItem* row);
  void DeleteAllItems();
  void ExpandAllItems();
  void ScrollToItem(COptionTreeItem* row);
  void EnsureItemVisible(COptionTreeItem* row);
  void SetFocusedItem(COptionTreeItem* row);
  COptionTreeItem* GetFocusedItem() const { return m_pFocused; }
  void SelectBranch(COptionTreeItem* start, BOOL on);
  void RefreshEditors();
  void UpdateView();
  // Fixes the label column's width; until then the column fits the longest label (up to three
  // fifths of the width; a longer label wraps onto two lines).
  void SetDivider(int x);
  void FitLabelColumn();
  int GetDivider() const { return m_nDivider; }
  int HitTest(CPoint p);
  COptionTreeItem* ItemAtPoint(CPoint p);
  COptionTreeItem* GetRootItem() { return &m_root; }
  COptionTreeList* GetList() { return &m_list; }
  COptionTreeInfo* GetInfo() { return &m_info; }
  int GetScrollPosition() const { return m_nScroll; }
  DWORD GetOptions() const { return m_dwOptions; }
  // The rows of the last paint, top to bottom.
  std::vector<COptionTreeItem*> VisibleRows() const;
  bool IsVisibleRow(const COptionTreeItem* row) const;

  LRESULT SendNotify(int code, COptionTreeItem* row);
  static CFont* NormalFont();
  static CFont* BoldFont();

  // Moving the focus along the visible rows; none when it cannot move.
  COptionTreeItem* FocusFirst();
  COptionTreeItem* FocusLast();
  COptionTreeItem* FocusNext();
  COptionTreeItem* FocusPrevious();

  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnSize(UINT type, int cx, int cy) override;
  void OnEnable(BOOL enable) override;
  void OnSysColorChange() override;
  void OnSetFocus(CWnd* old) override;
  BOOL DestroyWindow() override;

 private:
  friend class COptionTreeList;
  friend class COptionTreeItem;
  void Layout(int cx, int cy);
  void ClearVisibleList();
  void AddToVisibleList(COptionTreeItem* row);
  // Every row, and everything that points at one.
  void DeleteRows();
  void DeleteBranch(COptionTreeItem* row);
  void DropInvisibleFocus();
  void ScrollTo(int pos);
  void ChangeFocus(COptionTreeItem* row);
  void ClampDivider(int x);

  DWORD m_dwOptions = 0;
  COptionTreeList m_list;
  COptionTreeInfo m_info;
  COptionTreeItem m_root;
  COptionTreeItem* m_pFocused = nullptr;
  COptionTreeItem* m_pVisibleFirst = nullptr;
  COptionTreeItem* m_pVisibleLast = nullptr;
  int m_nDivider = 150;
  bool m_bDividerSet = false;  // set by the owner or dragged by the user
  int m_nScroll = 0;
  UINT m_nNextId = 0;
  CWnd* m_pNotify = nullptr;
  UINT m_nId = 0;
};

class COptionTreeCheckButton : public CWnd {
 public:
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnLButtonUp(UINT flags, CPoint p) override;
  void OnSetFocus(CWnd* old) override;
  void OnKillFocus(CWnd* newWnd) override;
  void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;

 protected:
  virtual class COptionTreeItemCheckBox* Row() = 0;
};

class COptionTreeItemCheckBox : public COptionTreeCheckButton, public COptionTreeItem {
 public:
  ~COptionTreeItemCheckBox() override;
  BOOL CreateCheckBoxItem(BOOL check, DWORD options);
  void SetCheck(BOOL state) { m_bCheck = state ? TRUE : FALSE; }
  BOOL GetCheck() const { return m_bCheck; }
  void SetCheckText(const CString& on, const CString& off) {
    m_strOn = on;
    m_strOff = off;
  }
  DWORD GetOptions() const { return m_dwOptions; }

  void DrawValue(CDC* dc, const RECT& rc) override;
  void ShowEditor() override;
  void RefreshEditor() override;
  void MoveEditor() override;
  void HideEditor() override;
  void DestroyEditor() override;
  void OnDeselected() override { Deactivate(); }
  void OnSelected() override { Deactivate(); }
  // A tap on the row's value toggles the box.
  void OnTap() override;
  CRect GetHitRect() const;

 protected:
  COptionTreeItemCheckBox* Row() override { return this; }

 private:
  friend class COptionTreeCheckButton;
  BOOL m_bCheck = FALSE;
  DWORD m_dwOptions = 0;
  CString m_strOn = L"Checked";
  CString m_strOff = L"UnChecked";
};

class COptionTreeItemComboBox : public CComboBox, public COptionTreeItem {
 public:
  ~COptionTreeItemComboBox() override;
  BOOL CreateComboItem(DWORD style);

  void DrawValue(CDC* dc, const RECT& rc) override;
  void ShowEditor() override;
  void RefreshEditor() override;
  void MoveEditor() override;
  void HideEditor() override;
  void DestroyEditor() override;
  void OnDeselected() override;
  void OnTap() override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnSetFocus(CWnd* old) override;
  void OnKillFocus(CWnd* newWnd) override;
};

class COptionTreeItemEdit : public CEditEx, public COptionTreeItem {
 public:
  ~COptionTreeItemEdit() override;
  BOOL CreateEditItem(DWORD options, DWORD style);
  // The row's read-only switch (grey, never opened), not the edit control's.
  using COptionTreeItem::IsReadOnly;
  using COptionTreeItem::SetReadOnly;
  // The value, without the tap hint a point field shows while it is empty.
  CString GetWindowText() const;
  int GetInt() const;
  double GetDouble() const;
  void SetInt(long value);
  DWORD GetOptions() const { return m_dwOptions; }

  void DrawValue(CDC* dc, const RECT& rc) override;
  void ShowEditor() override;
  void RefreshEditor() override;
  void MoveEditor() override;
  void HideEditor() override;
  void DestroyEditor() override;
  void OnDeselected() override;
  void OnSetFocus(CWnd* old) override;
  void OnKillFocus(CWnd* newWnd) override;
  void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
  void OnChar(UINT ch, UINT repeat, UINT flags) override;
  UINT OnGetDlgCode() override;

 private:
  DWORD m_dwOptions = 0;
};

class COptionTreeItemStatic : public COptionTreeItem {
 public:
  BOOL CreateStaticItem(DWORD options);
  void SetStaticText(const CString& text) { m_strStatic = text; }
  CString GetStaticText() const { return m_strStatic; }
  void DrawValue(CDC* dc, const RECT& rc) override;

 private:
  CString m_strStatic;
  DWORD m_dwOptions = 0;
};

// Cuts text to fit width (with "..." and at least one character kept).
CString OptionTreeFitText(CDC* dc, const CString& text, int width, int margin);
