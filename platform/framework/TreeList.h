/*
 * Declares the data structures, flag values and control classes for working with trees, report
 * lists and image lists in the style of the Win32 common controls. Callers fill a TVITEM, LVITEM
 * or LVCOLUMN, mark the fields they mean in its mask, and pass it to CTreeCtrl or CListCtrl;
 * shorter overloads take plain arguments instead. What happens in a control comes back to the
 * parent in the NM structures, whose first member is the common header. Pictures live in a
 * CImageList attached with SetImageList, and items refer to them by index.
 */
#pragma once
// Tree control, list control in report mode, and image lists.
//
// Tree items are HTREEITEM handles; list items are row indexes. Notifications reach the
// parent as WM_NOTIFY: TVN_SELCHANGED (also for SelectItem), TVN_ITEMEXPANDING (an answer of
// non-zero keeps the item as it is) and TVN_ITEMEXPANDED for a person's expand/collapse,
// NM_CLICK, NM_DBLCLK, NM_RCLICK; LVN_ITEMCHANGED for selection changes, NM_CLICK, NM_DBLCLK
// (NMITEMACTIVATE with the row), LVN_COLUMNCLICK.

#include "platform/framework/Wnd.h"

// Only declared here, so code using this header can hold and compare tree handles but not look
// inside them. Its own pointer type also makes the compiler reject an image list handle passed as
// a tree item.
struct _TREEITEM;
using HTREEITEM = _TREEITEM*;
// The TVI_ values are markers cast from small negative numbers, not addresses, and must never be
// dereferenced. They are macros because a reinterpret_cast is not allowed in a constexpr
// initializer.
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE)))
#define TVI_SORT (reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFD)))

constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_BOLD = 0x0010;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
// Equals TVE_COLLAPSE | TVE_EXPAND (1 | 2 = 3), so a test such as code & TVE_EXPAND is also true
// for a toggle. Compare the whole value to tell the three apart.
constexpr UINT TVE_TOGGLE = 0x0003;
// The TVGN_ values are consecutive codes that choose one relation, not bits to combine: TVGN_NEXT
// | TVGN_PREVIOUS would be 3, which is TVGN_PARENT.
constexpr UINT TVGN_ROOT = 0x0000;
constexpr UINT TVGN_NEXT = 0x0001;
constexpr UINT TVGN_PREVIOUS = 0x0002;
constexpr UINT TVGN_PARENT = 0x0003;
constexpr UINT TVGN_CHILD = 0x0004;
constexpr UINT TVGN_FIRSTVISIBLE = 0x0005;
constexpr UINT TVGN_NEXTVISIBLE = 0x0006;
constexpr UINT TVGN_CARET = 0x0009;
constexpr UINT TVC_UNKNOWN = 0;
constexpr UINT TVC_BYMOUSE = 1;
constexpr UINT TVC_BYKEYBOARD = 2;
constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
// Covers several bits: 0x46 is 0x40 + 0x04 + 0x02, so it includes the icon and label hits but not
// the button (0x10) or the space to the right (0x20). Test it with flags & TVHT_ONITEM, not with
// equality.
constexpr UINT TVHT_ONITEM = 0x0046;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVSIL_NORMAL = 0;
constexpr UINT TVSIL_STATE = 2;
constexpr int I_CHILDRENCALLBACK = -1;

// By the Win32 convention mask names the fields that count, and stateMask names the bits of state
// that count. With state 0x10 and stateMask 0x30, bold is set and expanded is cleared. The
// defaults leave mask at 0, so a field filled in without its TVIF_ bit is not marked as valid.
struct TVITEM {
  UINT mask = 0;
  HTREEITEM hItem = nullptr;
  UINT state = 0;
  UINT stateMask = 0;
  // A plain pointer that the structure does not own; the text buffer has to outlive the call that
  // uses it. When text is read, cchTextMax gives the buffer size in characters, not bytes.
  LPTSTR pszText = nullptr;
  int cchTextMax = 0;
  int iImage = 0;
  int iSelectedImage = 0;
  int cChildren = 0;
  LPARAM lParam = 0;
};
struct TVINSERTSTRUCT {
  HTREEITEM hParent = nullptr;
  HTREEITEM hInsertAfter = nullptr;
  TVITEM item;
};
struct NMTREEVIEW {
  // Must stay the first member: WM_NOTIFY carries a pointer to the header, and a handler casts it
  // to the full structure once it has checked the code.
  NMHDR hdr;
  UINT action = 0;
  TVITEM itemOld;
  TVITEM itemNew;
  POINT ptDrag{};
};
using LPNMTREEVIEW = NMTREEVIEW*;

constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;
constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
// Zero, so it cannot be tested with &; it means that no state restricts the search.
constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;
constexpr UINT LVS_EX_GRIDLINES = 0x0001;
constexpr UINT LVS_EX_FULLROWSELECT = 0x0020;
constexpr UINT LVSIL_NORMAL = 0;
constexpr UINT LVSIL_SMALL = 1;
constexpr UINT LVIR_BOUNDS = 0;
constexpr UINT LVHT_NOWHERE = 0x0001;
constexpr UINT LVHT_ONITEMLABEL = 0x0004;
constexpr UINT LVHT_ONITEM = 0x000E;
// Negative, so it cannot be confused with a real width in pixels; the same holds for the next
// value.
constexpr int LVSCW_AUTOSIZE = -1;
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;

struct LVCOLUMN {
  UINT mask = 0;
  int fmt = LVCFMT_LEFT;
  int cx = 0;
  LPTSTR pszText = nullptr;
  int cchTextMax = 0;
  int iSubItem = 0;
};
struct LVITEM {
  UINT mask = 0;
  int iItem = 0;
  int iSubItem = 0;
  UINT state = 0;
  UINT stateMask = 0;
  LPTSTR pszText = nullptr;
  int cchTextMax = 0;
  int iImage = 0;
  LPARAM lParam = 0;
};
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  POINT ptAction{};
  LPARAM lParam = 0;
};
using LPNMLISTVIEW = NMLISTVIEW*;
// Starts with the same fields in the same order as NMLISTVIEW and adds uKeyFlags at the end. Keep
// the two in step, since handlers may read the shared part through either type. An iItem of -1
// means that no row was hit.
struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  POINT ptAction{};
  LPARAM lParam = 0;
  UINT uKeyFlags = 0;
};
using LPNMITEMACTIVATE = NMITEMACTIVATE*;
using PFNLVCOMPARE = int (*)(LPARAM, LPARAM, LPARAM);
using PFNTVCOMPARE = int (*)(LPARAM, LPARAM, LPARAM);
struct LVHITTESTINFO {
  POINT pt{};
  UINT flags = 0;
  int iItem = -1;
  int iSubItem = 0;
};

constexpr UINT ILC_MASK = 0x0001;
// Zero, so it adds no bit of its own when combined with ILC_MASK. The colour depths are values
// rather than single bits: ILC_COLOR24 is 0x18, two bits at once.
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;

namespace tw::detail {
struct ImageListData;
}
struct HIMAGELIST__;
using HIMAGELIST = HIMAGELIST__*;

class CImageList : public CObject {
 public:
  CImageList();
  ~CImageList() override;
  // Copying is disabled because a member-wise copy would leave two objects holding the same handle
  // and data pointer.
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // Images cut from a bitmap of the resource library in squares of cx; maskColor is see-through.
  BOOL Create(UINT bitmapId, int cx, int grow, COLORREF maskColor);
  int Add(CBitmap* bitmap, COLORREF maskColor);
  int Add(CBitmap* bitmap, CBitmap* mask);
  int Add(HICON icon);
  // Later images move down by one, as in Win32: after removing image 1, the former image 2 is
  // image 1. Items store plain indexes, so those pointing past the removed image need adjusting.
  BOOL Remove(int index);
  BOOL Replace(int index, HICON icon);
  int GetImageCount() const;
  BOOL Draw(CDC* dc, int index, POINT p, UINT style);
  HICON ExtractIcon(int index);
  BOOL DeleteImageList();
  BOOL GetIconSize(int* cx, int* cy) const;
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  operator HIMAGELIST() const { return m_hImageList; }
  static CImageList* FromHandle(HIMAGELIST h);

  HIMAGELIST m_hImageList = nullptr;
  tw::detail::ImageListData* Data() const { return m_data; }

 private:
  // Has no default value here, unlike m_hImageList, so the constructor is what gives it one.
  tw::detail::ImageListData* m_data;
};

class CTreeCtrl : public CWnd {
  DECLARE_DYNAMIC(CTreeCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  HTREEITEM InsertItem(const TVINSERTSTRUCT* ins);
  HTREEITEM InsertItem(LPCTSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
  // Overload choice depends on argument types: InsertItem(text, 0, 0) lands here because the zeros
  // are ints, while InsertItem(text, nullptr, nullptr) picks the overload taking a parent and a
  // position.
  HTREEITEM InsertItem(LPCTSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM after = TVI_LAST);
  HTREEITEM InsertItem(UINT mask, LPCTSTR text, int image, int selectedImage, UINT state, UINT stateMask, LPARAM lParam,
                       HTREEITEM parent, HTREEITEM after);
  // Children go with their parent, so stored handles to the item or anything below it are dead
  // afterwards. In a loop, fetch the next sibling before deleting the current item.
  BOOL DeleteItem(HTREEITEM item);
  BOOL DeleteAllItems();
  BOOL Expand(HTREEITEM item, UINT code);
  BOOL SelectItem(HTREEITEM item);
  BOOL Select(HTREEITEM item, UINT code);
  HTREEITEM GetSelectedItem() const;
  HTREEITEM GetRootItem() const;
  HTREEITEM GetChildItem(HTREEITEM item) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
  HTREEITEM GetParentItem(HTREEITEM item) const;
  HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
  HTREEITEM GetFirstVisibleItem() const;
  HTREEITEM GetNextVisibleItem(HTREEITEM item) const;
  BOOL ItemHasChildren(HTREEITEM item) const;
  CString GetItemText(HTREEITEM item) const;
  BOOL SetItemText(HTREEITEM item, LPCTSTR text);
  DWORD_PTR GetItemData(HTREEITEM item) const;
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  UINT GetItemState(HTREEITEM item, UINT mask) const;
  BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
  BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
  BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
  // The caller sets hItem and mask first, and also pszText and cchTextMax when asking for text.
  BOOL GetItem(TVITEM* item) const;
  BOOL SetItem(TVITEM* item);
  CImageList* SetImageList(CImageList* list, int which);
  CImageList* GetImageList(UINT which) const;
  HTREEITEM HitTest(CPoint p, UINT* flags = nullptr) const;
  BOOL GetItemRect(HTREEITEM item, LPRECT rc, BOOL textOnly) const;
  UINT GetCount() const;
  BOOL EnsureVisible(HTREEITEM item);
  BOOL SortChildren(HTREEITEM item);
  UINT GetIndent() const;
  void SetIndent(UINT indent);
};

class CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // The -1 defaults stand for "not given". For width this is the same number as LVSCW_AUTOSIZE,
  // which is meant for SetColumnWidth.
  int InsertColumn(int col, LPCTSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  int InsertColumn(int col, const LVCOLUMN* column);
  BOOL DeleteColumn(int col);
  int GetColumnWidth(int col) const;
  BOOL SetColumnWidth(int col, int cx);
  int GetColumnCount() const;
  int InsertItem(int item, LPCTSTR text);
  int InsertItem(int item, LPCTSTR text, int image);
  int InsertItem(const LVITEM* item);
  BOOL SetItemText(int item, int subItem, LPCTSTR text);
  CString GetItemText(int item, int subItem) const;
  BOOL SetItemData(int item, DWORD_PTR data);
  DWORD_PTR GetItemData(int item) const;
  int GetItemCount() const;
  // Rows below move up by one, so delete several from the highest index down: removing row 2 first
  // would turn row 5 into row 4.
  BOOL DeleteItem(int item);
  BOOL DeleteAllItems();
  // The search begins after start, so -1 includes row 0; a result of -1 means no further match.
  int GetNextItem(int start, int flags) const;
  POSITION GetFirstSelectedItemPosition() const;
  // Advances pos to the following selected row before returning the current one; the loop ends
  // when pos becomes null.
  int GetNextSelectedItem(POSITION& pos) const;
  UINT GetSelectedCount() const;
  int GetSelectionMark() const;
  BOOL SetItemState(int item, UINT state, UINT mask);
  UINT GetItemState(int item, UINT mask) const;
  BOOL EnsureVisible(int item, BOOL partialOK);
  // Sorts by item data with the comparison function, as the original control does.
  BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data);
  DWORD SetExtendedStyle(DWORD style);
  DWORD GetExtendedStyle() const;
  CImageList* SetImageList(CImageList* list, int which);
  int HitTest(CPoint p, UINT* flags = nullptr) const;
  int HitTest(LVHITTESTINFO* info) const;
  BOOL GetItemRect(int item, LPRECT rc, UINT code) const;
  int GetTopIndex() const;
  int GetCountPerPage() const;
  int FindItemByData(DWORD_PTR data) const;
};
