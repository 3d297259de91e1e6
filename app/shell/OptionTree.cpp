#include "app/shell/OptionTree.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

// --- shared fonts -------------------------------------------------------------------------------

namespace {
int g_liveTrees = 0;
CFont* g_normal = nullptr;
CFont* g_bold = nullptr;

void BuildFonts() {
  delete g_normal;
  delete g_bold;
  g_normal = new CFont;
  g_bold = new CFont;
  LOGFONT lf{};
  lf.lfHeight = -10;
  lf.lfWeight = FW_NORMAL;
  wcscpy(lf.lfFaceName, L"Tahoma");
  g_normal->CreateFontIndirect(&lf);
  lf.lfWeight = FW_BOLD;
  g_bold->CreateFontIndirect(&lf);
}

void FreeFonts() {
  delete g_normal;
  delete g_bold;
  g_normal = g_bold = nullptr;
}

void FillRect(CDC* dc, int l, int t, int r, int b, COLORREF c) {
  if (r > l && b > t) dc->FillSolidRect(l, t, r - l, b - t, c);
}

void Line(CDC* dc, int x1, int y1, int x2, int y2, COLORREF c) {
  CPen pen(PS_SOLID, 1, c);
  CPen* old = dc->SelectObject(&pen);
  dc->MoveTo(x1, y1);
  dc->LineTo(x2, y2);
  dc->SelectObject(old);
}

// The frame of a check box, 14 x 14, with a tick when checked.
void DrawCheckFrame(CDC* dc, int left, int top, BOOL checked, bool grey) {
  FillRect(dc, left, top, left + 14, top + 14, GetSysColor(grey ? COLOR_BTNFACE : COLOR_WINDOW));
  dc->Draw3dRect(left, top, 14, 14, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
  if (!checked) return;
  const COLORREF tick = grey ? GetSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 0);
  for (int i = 0; i < 2; ++i) {
    Line(dc, left + 3, top + 6 + i, left + 5, top + 8 + i, tick);
    Line(dc, left + 5, top + 8 + i, left + 11, top + 2 + i, tick);
  }
}

bool OnlySpaces(const CString& s) {
  for (int i = 0; i < s.GetLength(); ++i)
    if (s[i] != L' ') return false;
  return true;
}
}  // namespace

CString OptionTreeFitText(CDC* dc, const CString& text, int width, int margin) {
  if (dc->GetTextExtent(text).cx + margin <= width) return text;
  const int dots = dc->GetTextExtent(CString(L"...")).cx;
  // Long labels are cut with the same rule; there is no fixed work buffer to overflow here.
  CString kept = text;
  while (kept.GetLength() > 1 && dc->GetTextExtent(kept).cx + dots + margin > width)
    kept = kept.Left(kept.GetLength() - 1);
  return kept + L"...";
}

// --- rows ---------------------------------------------------------------------------------------

COptionTreeItem::COptionTreeItem()
    : m_crBackground(GetSysColor(COLOR_WINDOW)),
      m_crText(GetSysColor(COLOR_BTNTEXT)),
      m_crRootBackground(GetSysColor(COLOR_BTNFACE)),
      m_crLabelText(GetSysColor(COLOR_BTNTEXT)),
      m_crLabelBackground(GetSysColor(COLOR_WINDOW)) {}

COptionTreeItem::~COptionTreeItem() = default;

void COptionTreeItem::DrawValue(CDC*, const RECT&) {}

bool COptionTreeItem::IsRootLevel() const { return m_pTree && m_pParent == m_pTree->GetRootItem(); }

COLORREF COptionTreeItem::ValueColour() const {
  const bool disabled = m_pTree && m_pTree->GetSafeHwnd() && !m_pTree->IsWindowEnabled();
  return (m_bReadOnly || disabled) ? GetSysColor(COLOR_GRAYTEXT) : m_crText;
}

CFont* COptionTreeItem::NormalFont() const { return COptionTree::NormalFont(); }

void COptionTreeItem::Select(BOOL on) {
  m_bSelected = on;
  if (on) OnSelected();
  else OnDeselected();
}

void COptionTreeItem::Expand(BOOL on) {
  if (!m_pTree) return;
  m_bExpanded = on;
  struct Walk {
    static void Run(COptionTreeItem* r, BOOL on) {
      r->OnExpandChanged(on);
      for (COptionTreeItem* c = r->m_pChild; c; c = c->m_pSibling) Run(c, on);
    }
  };
  Walk::Run(this, on);
}

void COptionTreeItem::Activate() {
  m_bActivated = TRUE;
  m_bCommitted = FALSE;
  ShowEditor();
}

void COptionTreeItem::Deactivate() {
  m_bActivated = FALSE;
  if (m_bCommitted) return;
  m_bCommitted = TRUE;
  if (!m_pTree) return;
  HideEditor();
  m_pTree->SendNotify(OT_NOTIFY_ITEMCHANGED, this);
  struct Walk {
    static void Run(COptionTreeItem* r) {
      r->MoveEditor();
      for (COptionTreeItem* c = r->m_pChild; c; c = c->m_pSibling) Run(c);
    }
  };
  Walk::Run(this);
  m_pTree->UpdateView();
}

// --- tree ---------------------------------------------------------------------------------------

COptionTree::COptionTree() : m_list(this), m_info(this) {
  if (g_liveTrees++ == 0) BuildFonts();
}

COptionTree::~COptionTree() {
  DestroyWindow();
  DeleteRows();
  if (--g_liveTrees == 0) FreeFonts();
}

CFont* COptionTree::NormalFont() {
  if (!g_normal) BuildFonts();
  return g_normal;
}
CFont* COptionTree::BoldFont() {
  if (!g_bold) BuildFonts();
  return g_bold;
}

BOOL COptionTree::Create(DWORD style, const RECT& rect, CWnd* parent, DWORD options, UINT id) {
  m_dwOptions = options;
  m_nId = id;
  if (!CWnd::Create(L"TwOptionTree", L"", style | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, rect, parent, id)) return FALSE;
  CRect client;
  GetClientRect(&client);
  if (!m_info.Create(L"", WS_CHILD | WS_VISIBLE, client, this, 0xFFFF) ||
      !m_list.Create(L"TwOptionTreeList", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP, client, this,
                     OT_LIST_ID)) {
    CWnd::DestroyWindow();
    return FALSE;
  }
  m_info.ShowWindow((m_dwOptions & OT_OPTIONS_SHOWINFOWINDOW) ? SW_SHOW : SW_HIDE);
  Layout(client.Width(), client.Height());
  ShowWindow(SW_SHOW);
  return TRUE;
}

BOOL COptionTree::DestroyWindow() {
  if (!GetSafeHwnd()) return FALSE;
  // Rows own child windows of the list: they go before the list does.
  DeleteRows();
  if (m_list.GetSafeHwnd()) m_list.DestroyWindow();
  if (m_info.GetSafeHwnd()) m_info.DestroyWindow();
  return CWnd::DestroyWindow();
}

void COptionTree::DeleteRows() {
  // Nothing that points at a row outlives it: the list of the last paint, the focus, the
  // tapped row and the scroll position go with the rows, so that a tree built again (the same
  // tree made anew after its window went) starts from nothing.
  ClearVisibleList();
  m_pFocused = nullptr;
  m_list.m_pTapped = nullptr;
  m_nScroll = 0;
  DeleteBranch(&m_root);
}

void COptionTree::DeleteBranch(COptionTreeItem* row) {
  while (COptionTreeItem* c = row->m_pChild) {
    row->m_pChild = c->m_pSibling;
    if (m_list.m_pTapped == c) m_list.m_pTapped = nullptr;
    DeleteBranch(c);
    c->DestroyEditor();
    delete c;
  }
}

void COptionTree::Layout(int cx, int cy) {
  if (cx < 1 || cy < 1) return;
  if (m_dwOptions & OT_OPTIONS_SHOWINFOWINDOW) {
    if (m_info.GetSafeHwnd()) m_info.MoveWindow(0, cy - OT_INFOWINDOWHEIGHT, cx, OT_INFOWINDOWHEIGHT);
    if (m_list.GetSafeHwnd()) m_list.MoveWindow(0, 0, cx, cy - OT_INFOWINDOWHEIGHT);
  } else if (m_list.GetSafeHwnd()) {
    m_list.MoveWindow(0, 0, cx, cy);
  }
  Invalidate();
}

void COptionTree::OnSize(UINT, int cx, int cy) { Layout(cx, cy); }

void COptionTree::OnPaint() {
  CPaintDC dc(this);
  if (m_list.GetSafeHwnd()) m_list.Invalidate();
  if (m_info.GetSafeHwnd()) m_info.Invalidate();
}

void COptionTree::OnEnable(BOOL) {
  Invalidate();
  UpdateView();
}

void COptionTree::OnSysColorChange() {
  BuildFonts();
  Invalidate();
}

void COptionTree::OnSetFocus(CWnd*) {
  if (m_list.GetSafeHwnd()) m_list.Invalidate();
}

void COptionTree::SetNotifyTarget(BOOL on, CWnd* target) {
  if (on == 1) m_dwOptions |= OT_OPTIONS_NOTIFY;
  else m_dwOptions &= ~OT_OPTIONS_NOTIFY;
  m_pNotify = target;
  if (GetSafeHwnd()) {
    CRect rc;
    GetClientRect(&rc);
    Layout(rc.Width(), rc.Height());
  }
}

LRESULT COptionTree::SendNotify(int code, COptionTreeItem* row) {
  if (!(m_dwOptions & OT_OPTIONS_NOTIFY) || !m_pNotify || !m_pNotify->GetSafeHwnd()) return 0;
  NMOPTIONTREE nm{};
  nm.hdr.hwndFrom = GetSafeHwnd();
  nm.hdr.idFrom = m_nId;
  nm.hdr.code = static_cast<UINT>(code);
  nm.otiItem = row;
  return m_pNotify->SendMessage(WM_NOTIFY, m_nId, reinterpret_cast<LPARAM>(&nm));
}

COptionTreeItem* COptionTree::InsertItem(COptionTreeItem* row, COptionTreeItem* parent, const CString& label) {
  if (!row) return nullptr;
  if (!parent) parent = &m_root;
  row->m_pParent = parent;
  row->m_pSibling = nullptr;
  if (!parent->m_pChild) {
    parent->m_pChild = row;
  } else {
    COptionTreeItem* last = parent->m_pChild;
    while (last->m_pSibling) last = last->m_pSibling;
    last->m_pSibling = row;
  }
  row->m_nCtrlId = ++m_nNextId;
  row->m_pTree = this;
  row->m_strLabel = label;
  SendNotify(OT_NOTIFY_INSERTITEM, row);
  UpdateView();
  return row;
}

void COptionTree::DeleteItem(COptionTreeItem* row) {
  COptionTreeItem* target = row ? row : &m_root;
  ClearVisibleList();
  SendNotify(OT_NOTIFY_DELETEITEM, row);
  while (COptionTreeItem* c = target->m_pChild) {
    DeleteItem(c);
    UpdateView();
  }
  if (COptionTreeItem* p = target->m_pParent) {
    if (p->m_pChild == target) {
      p->m_pChild = target->m_pSibling;
    } else {
      for (COptionTreeItem* s = p->m_pChild; s; s = s->m_pSibling)
        if (s->m_pSibling == target) {
          s->m_pSibling = target->m_pSibling;
          break;
        }
    }
  }
  if (target == &m_root) return;
  if (m_pFocused == target) m_pFocused = nullptr;
  target->DestroyEditor();
  delete target;
}

void COptionTree::DeleteAllItems() {
  DeleteItem(nullptr);
  UpdateView();
  m_nNextId = 1;
}

void COptionTree::ExpandAllItems() {
  struct Walk {
    static void Run(COptionTreeItem* r) {
      for (COptionTreeItem* c = r->m_pChild; c; c = c->m_pSibling) {
        c->m_bExpanded = TRUE;
        Run(c);
      }
    }
  };
  Walk::Run(&m_root);
  UpdateView();
}

void COptionTree::UpdateView() {
  if (!GetSafeHwnd()) return;
  m_list.UpdateScrollBar();
  Invalidate();
  m_list.Invalidate();
  m_info.Invalidate();
}

void COptionTree::SetDivider(int x) {
  m_bDividerSet = true;
  ClampDivider(x);
}

void COptionTree::FitLabelColumn() {
  if (m_bDividerSet || !m_list.GetSafeHwnd()) return;
  CRect rc;
  m_list.GetClientRect(&rc);
  if (rc.Width() < 6 * OT_EXPANDCOLUMN) return;
  CClientDC dc(&m_list);
  CFont* old = dc.SelectObject(NormalFont());
  // What each label needs: its indent, the margins and its text.
  std::vector<std::pair<COptionTreeItem*, int>> needs;
  struct Walk {
    static void Run(CDC& dc, COptionTreeItem* r, int x, std::vector<std::pair<COptionTreeItem*, int>>& out) {
      for (COptionTreeItem* c = r->GetChild(); c; c = c->GetSibling()) {
        if (!c->IsGroup())
          out.emplace_back(c, x + OT_EXPANDCOLUMN + 2 * OT_SPACE + dc.GetTextExtent(c->GetLabelText()).cx);
        Run(dc, c, c->IsGroup() ? x : x + OT_EXPANDCOLUMN, out);
      }
    }
  };
  Walk::Run(dc, &m_root, 0, needs);
  const int line = dc.GetTextExtent(L"Ag").cy;
  dc.SelectObject(old);
  int widest = 0;
  for (const auto& n : needs) widest = std::max(widest, n.second);
  const int cap = static_cast<int>(rc.Width()) * 3 / 5;
  m_nDivider = std::clamp(widest, OT_EXPANDCOLUMN + 40, std::max(cap, OT_EXPANDCOLUMN + 40));
  for (const auto& [row, need] : needs) {
    const bool wrap = need > m_nDivider;
    if (wrap && !row->m_bWrapped && row->m_nHeight == OT_DEFHEIGHT) {
      row->m_bWrapped = true;
      row->m_nHeight = std::max(OT_DEFHEIGHT, 2 * line + 6);
    } else if (!wrap && row->m_bWrapped) {
      row->m_bWrapped = false;
      row->m_nHeight = OT_DEFHEIGHT;
    }
  }
}

void COptionTree::ClampDivider(int x) {
  m_nDivider = std::max(x, OT_EXPANDCOLUMN);
  if (m_list.GetSafeHwnd()) {
    CRect rc;
    m_list.GetClientRect(&rc);
    if (!rc.IsRectEmpty()) m_nDivider = std::min(m_nDivider, static_cast<int>(rc.Width()) - OT_EXPANDCOLUMN);
    m_list.Invalidate();
  }
}

void COptionTree::ClearVisibleList() {
  for (COptionTreeItem* r = m_pVisibleFirst; r;) {
    COptionTreeItem* n = r->m_pNextVisible;
    r->m_pNextVisible = nullptr;
    r = n;
  }
  m_pVisibleFirst = m_pVisibleLast = nullptr;
}

void COptionTree::AddToVisibleList(COptionTreeItem* row) {
  row->m_pNextVisible = nullptr;
  if (m_pVisibleLast) m_pVisibleLast->m_pNextVisible = row;
  else m_pVisibleFirst = row;
  m_pVisibleLast = row;
}

std::vector<COptionTreeItem*> COptionTree::VisibleRows() const {
  std::vector<COptionTreeItem*> rows;
  for (COptionTreeItem* r = m_pVisibleFirst; r; r = r->m_pNextVisible) rows.push_back(r);
  return rows;
}

bool COptionTree::IsVisibleRow(const COptionTreeItem* row) const {
  for (COptionTreeItem* r = m_pVisibleFirst; r; r = r->m_pNextVisible)
    if (r == row) return true;
  return false;
}

void COptionTree::SelectBranch(COptionTreeItem* start, BOOL on) {
  COptionTreeItem* s = start ? start : &m_root;
  if (s != &m_root) s->Select(on);
  for (COptionTreeItem* c = s->m_pChild; c; c = c->m_pSibling) SelectBranch(c, on);
}

void COptionTree::RefreshEditors() {
  struct Walk {
    static void Run(COptionTreeItem* r) {
      for (COptionTreeItem* c = r->m_pChild; c; c = c->m_pSibling) {
        c->RefreshEditor();
        Run(c);
      }
    }
  };
  Walk::Run(&m_root);
}

COptionTreeItem* COptionTree::ItemAtPoint(CPoint p) {
  const int y = p.y + m_nScroll;
  for (COptionTreeItem* r = m_pVisibleFirst; r; r = r->m_pNextVisible)
    if (y >= r->m_ptLocation.y && y < r->m_ptLocation.y + r->m_nHeight) return r;
  return nullptr;
}

int COptionTree::HitTest(CPoint p) {
  COptionTreeItem* row = ItemAtPoint(p);
  if (!row) return OT_HIT_NOWHERE;
  if (!row->IsGroup()) {
    if (p.x >= m_nDivider - OT_SPACE && p.x <= m_nDivider + OT_SPACE) return OT_HIT_COLUMN;
    if (p.x > m_nDivider + OT_SPACE) return OT_HIT_ATTRIBUTE;
  }
  if (row->m_rcExpand.PtInRect(CPoint(p.x, p.y + m_nScroll))) return OT_HIT_EXPAND;
  return OT_HIT_LABEL;
}

void COptionTree::ScrollTo(int pos) {
  if (!m_list.GetSafeHwnd()) return;
  CRect rc;
  m_list.GetClientRect(&rc);
  const int page = rc.Height() + 1;
  pos = std::min(pos, m_list.GetContentHeight() - page);
  pos = std::max(pos, 0);
  m_nScroll = pos;
  m_list.SetScrollPos(SB_VERT, pos, TRUE);
  m_list.Invalidate();
}

void COptionTree::ScrollToItem(COptionTreeItem* row) {
  if (!row) return;
  row->m_bExpanded = TRUE;
  struct Walk {
    static void Run(COptionTreeItem* r) {
      for (COptionTreeItem* c = r->m_pChild; c; c = c->m_pSibling) {
        c->m_bExpanded = TRUE;
        Run(c);
      }
    }
  };
  Walk::Run(row);
  UpdateView();
  if (m_list.GetSafeHwnd()) m_list.UpdateWindow();
  if (!IsVisibleRow(row)) {
    // Nothing was painted yet (hidden window): lay the rows out by painting off screen.
    CClientDC dc(&m_list);
    ClearVisibleList();
    int total = 0;
    for (COptionTreeItem* c = m_root.m_pChild; c; c = c->m_pSibling) total += m_list.DrawRow(&dc, c, 0, total);
  }
  ScrollTo(row->m_ptLocation.y);
}

void COptionTree::EnsureItemVisible(COptionTreeItem* row) {
  if (!row || !m_list.GetSafeHwnd()) return;
  if (!IsVisibleRow(row)) {
    for (COptionTreeItem* p = row->m_pParent; p && p != &m_root; p = p->m_pParent) p->m_bExpanded = TRUE;
    UpdateView();
    CClientDC dc(&m_list);
    ClearVisibleList();
    int total = 0;
    for (COptionTreeItem* c = m_root.m_pChild; c; c = c->m_pSibling) total += m_list.DrawRow(&dc, c, 0, total);
    m_list.Invalidate();
  }
  if (!IsVisibleRow(row)) return;
  CRect rc;
  m_list.GetClientRect(&rc);
  rc.OffsetRect(0, m_nScroll);
  rc.bottom -= row->m_nHeight;
  const int y = row->m_ptLocation.y;
  if (y >= rc.top && y <= rc.bottom) return;
  ScrollTo(y < rc.top ? y : y + row->m_nHeight - (rc.bottom - rc.top));
}

void COptionTree::SetFocusedItem(COptionTreeItem* row) {
  m_pFocused = row;
  if (row) EnsureItemVisible(row);
  if (m_list.GetSafeHwnd()) m_list.Invalidate();
  if (m_info.GetSafeHwnd()) m_info.Invalidate();
}

void COptionTree::ChangeFocus(COptionTreeItem* row) {
  COptionTreeItem* before = m_pFocused;
  if (row) SetFocusedItem(row);
  if (m_pFocused) {
    SelectBranch(nullptr, FALSE);
    m_pFocused->Select(TRUE);
  }
  if (m_pFocused != before) SendNotify(OT_NOTIFY_SELCHANGE, m_pFocused);
}

COptionTreeItem* COptionTree::FocusFirst() {
  COptionTreeItem* r = m_pVisibleFirst;
  ChangeFocus(r);
  return r;
}

COptionTreeItem* COptionTree::FocusLast() {
  COptionTreeItem* r = m_pVisibleLast;
  ChangeFocus(r);
  return r;
}

COptionTreeItem* COptionTree::FocusNext() {
  COptionTreeItem* r = nullptr;
  if (!m_pFocused) r = m_pVisibleFirst;
  else if (IsVisibleRow(m_pFocused)) r = m_pFocused->m_pNextVisible;
  ChangeFocus(r);
  return r;
}

COptionTreeItem* COptionTree::FocusPrevious() {
  COptionTreeItem* r = nullptr;
  if (!m_pFocused) {
    r = m_pVisibleLast;
  } else {
    for (COptionTreeItem* v = m_pVisibleFirst; v; v = v->m_pNextVisible)
      if (v->m_pNextVisible == m_pFocused) r = v;
  }
  ChangeFocus(r);
  return r;
}

void COptionTree::DropInvisibleFocus() {
  if (!m_pFocused || IsVisibleRow(m_pFocused)) return;
  m_pFocused->Select(FALSE);
  m_pFocused = nullptr;
  SendNotify(OT_NOTIFY_SELCHANGE, nullptr);
  m_list.Invalidate();
}

// --- list window ----------------------------------------------------------------------------------

int COptionTreeList::GetContentHeight() const {
  // Only what the paint draws counts: hidden rows (and their branches) take no room, so the
  // list never scrolls past its last drawn row.
  struct Walk {
    static int Branch(const COptionTreeItem* r) {
      if (r->m_bHidden) return 0;
      int h = r->GetHeight();
      if (r->IsExpanded())
        for (const COptionTreeItem* c = r->GetChild(); c; c = c->GetSibling()) h += Branch(c);
      return h;
    }
  };
  int total = 0;
  for (const COptionTreeItem* c = m_pTree->m_root.GetChild(); c; c = c->GetSibling()) total += Walk::Branch(c);
  return total;
}

void COptionTreeList::UpdateScrollBar() {
  if (!GetSafeHwnd()) return;
  m_pTree->FitLabelColumn();
  CRect rc;
  GetClientRect(&rc);
  const int content = GetContentHeight();
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE;
  si.nMin = 0;
  si.nMax = content;
  si.nPage = static_cast<UINT>(rc.Height() + 1);
  SetScrollInfo(SB_VERT, &si, TRUE);
  if (content < static_cast<int>(si.nPage)) m_pTree->m_nScroll = 0;
  else m_pTree->m_nScroll = std::min(m_pTree->m_nScroll, content - static_cast<int>(si.nPage));
  SetScrollPos(SB_VERT, m_pTree->m_nScroll, TRUE);
  m_pTree->ClampDivider(m_pTree->m_nDivider);
}

void COptionTreeList::OnSize(UINT, int, int) {
  UpdateScrollBar();
  m_pTree->RefreshEditors();
  Invalidate();
}

void COptionTreeList::OnSetFocus(CWnd*) { Invalidate(); }

void COptionTreeList::OnPaint() {
  CPaintDC dc(this);
  COptionTree* t = m_pTree;
  t->ClearVisibleList();
  CRect rc;
  GetClientRect(&rc);
  const bool disabled = !t->IsWindowEnabled();
  dc.FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
  CRect inner = rc;
  inner.DeflateRect(2, 2);
  dc.FillSolidRect(&inner, GetSysColor(disabled ? COLOR_BTNFACE : COLOR_WINDOW));
  const bool shadeMargin = (t->m_dwOptions & OT_OPTIONS_SHADEEXPANDCOLUMN) || disabled;
  FillRect(&dc, 0, 0, OT_EXPANDCOLUMN, rc.bottom, GetSysColor(shadeMargin ? COLOR_BTNFACE : COLOR_WINDOW));
  const int saved = dc.SaveDC();
  dc.IntersectClipRect(&rc);
  int total = 0;
  for (COptionTreeItem* c = t->m_root.m_pChild; c; c = c->m_pSibling)
    if (!c->m_bHidden) total += DrawRow(&dc, c, 0, total);
  dc.RestoreDC(saved);
  Line(&dc, OT_EXPANDCOLUMN, 0, OT_EXPANDCOLUMN, rc.bottom, GetSysColor(COLOR_BTNSHADOW));
  CRect edge = rc;
  dc.DrawEdge(&edge, BDR_SUNKENOUTER, BF_RECT);
  if (m_bDrag) dc.PatBlt(m_nDragX - 2, 0, 4, rc.Height(), DSTINVERT);
}

int COptionTreeList::DrawRow(CDC* dc, COptionTreeItem* row, int x, int y) {
  COptionTree* t = m_pTree;
  if (!row->m_pTree) return 0;
  t->AddToVisibleList(row);
  row->m_ptLocation = CPoint(x, y);
  CRect client;
  GetClientRect(&client);
  const int top = y - t->m_nScroll;
  const int bottom = top + row->m_nHeight;
  const int divider = t->m_nDivider;
  const bool group = row->IsGroup();
  const bool disabled = !t->IsWindowEnabled();
  row->m_rcAttribute = CRect(divider + OT_SPACE, top, client.right, top + row->m_nHeight - 1);
  CRect rowRect =
      group ? CRect(x + OT_EXPANDCOLUMN, top, client.right, bottom) : CRect(x + OT_EXPANDCOLUMN, top, divider, bottom);
  if (group) {
    const bool shade = (t->m_dwOptions & OT_OPTIONS_SHADEROOTITEMS) || disabled;
    FillRect(dc, client.left + OT_EXPANDCOLUMN, top, client.right, bottom,
             shade ? row->m_crRootBackground : GetSysColor(COLOR_WINDOW));
  } else {
    FillRect(dc, divider, top, client.right - 2, top + row->m_nHeight - 1, row->m_crBackground);
  }
  if (row->m_pChild) {
    row->m_rcExpand = CRect(4, y + 5, 12, y + 13);
    CRect box(4, top + 5, 4 + 9, top + 5 + 9);
    if (!group) dc->FillSolidRect(&box, GetSysColor(COLOR_WINDOW));
    dc->Draw3dRect(&box, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
    Line(dc, 4 + 2, top + 5 + 4, 4 + 7, top + 5 + 4, RGB(0, 0, 0));
    if (!row->m_bExpanded) Line(dc, 4 + 4, top + 5 + 2, 4 + 4, top + 5 + 7, RGB(0, 0, 0));
  } else {
    row->m_rcExpand.SetRectEmpty();
  }
  const int saved = dc->SaveDC();
  if (!group) {
    dc->IntersectClipRect(&rowRect);
    dc->FillSolidRect(&rowRect, row->m_crLabelBackground);
  }
  if (!row->m_strLabel.IsEmpty() && !OnlySpaces(row->m_strLabel)) {
    dc->SelectObject(group ? COptionTree::BoldFont() : COptionTree::NormalFont());
    COLORREF text = row->m_crLabelText;
    if (row->m_bSelected) {
      FillRect(dc, OT_EXPANDCOLUMN, top, rowRect.right + OT_SPACE, bottom, GetSysColor(COLOR_HIGHLIGHT));
      text = GetSysColor(COLOR_BTNHIGHLIGHT);
    }
    if (disabled) text = GetSysColor(COLOR_GRAYTEXT);
    dc->SetTextColor(text);
    dc->SetBkMode(TRANSPARENT);
    CRect textRect = rowRect;
    textRect.left += OT_SPACE;
    if (row->m_bWrapped) {
      textRect.top += 2;
      dc->DrawText(row->m_strLabel, &textRect, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    } else {
      dc->DrawText(OptionTreeFitText(dc, row->m_strLabel, textRect.Width(), 1), &textRect,
                   DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
  }
  dc->RestoreDC(saved);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  Line(dc, OT_EXPANDCOLUMN, bottom - 1, client.right, bottom - 1, shadow);
  if (group) Line(dc, OT_EXPANDCOLUMN, top - 1, client.right, top - 1, shadow);
  else Line(dc, divider, top, divider, bottom, shadow);
  Line(dc, OT_EXPANDCOLUMN, 0, OT_EXPANDCOLUMN, client.bottom, shadow);
  if (!group) {
    // An open control follows its row when the list scrolls.
    if (row->m_bActivated || row->m_bHasFocus) row->MoveEditor();
    const int s = dc->SaveDC();
    dc->IntersectClipRect(&row->m_rcAttribute);
    row->DrawValue(dc, row->m_rcAttribute);
    dc->RestoreDC(s);
  }
  int used = row->m_nHeight;
  if (row->m_pChild && row->m_bExpanded)
    for (COptionTreeItem* c = row->m_pChild; c; c = c->m_pSibling)
      if (!c->m_bHidden) used += DrawRow(dc, c, x + (group ? 0 : OT_EXPANDCOLUMN), y + used);
  return used;
}

void COptionTreeList::OnLButtonDown(UINT flags, CPoint p) {
  COptionTree* t = m_pTree;
  if (!t->IsWindowEnabled()) return;
  SetFocus();
  const int hit = t->HitTest(p);
  if (hit == OT_HIT_LABEL || hit == OT_HIT_EXPAND) {
    COptionTreeItem* row = t->ItemAtPoint(p);
    if (row && row->m_pChild && t->SendNotify(OT_NOTIFY_ITEMEXPANDING, row) == 0) {
      row->Expand(!row->m_bExpanded);
      UpdateScrollBar();
      UpdateWindow();
      Invalidate();
      t->DropInvisibleFocus();
    }
  } else if (hit == OT_HIT_COLUMN) {
    if (t->SendNotify(OT_NOTIFY_COLUMNCLICK, nullptr) == 0) {
      SetCapture();
      m_bDrag = true;
      m_nDragX = t->m_nDivider;
      Invalidate();
    }
  } else {
    COptionTreeItem* row = t->ItemAtPoint(p);
    if (row) {
      t->SelectBranch(nullptr, FALSE);
      row->Select(TRUE);
      t->SendNotify(OT_NOTIFY_CLICK, row);
      if (row != t->m_pFocused) t->SendNotify(OT_NOTIFY_SELCHANGE, row);
      t->m_pFocused = row;
      if (hit == OT_HIT_ATTRIBUTE && !row->IsGroup() && t->SendNotify(OT_NOTIFY_ITEMBUTTONCLICK, row) == 0 &&
          !row->IsReadOnly()) {
        row->Activate();
        // The list drops down when the tap ends, so the release does not land in it.
        m_pTapped = row;
      }
    } else {
      t->SelectBranch(nullptr, FALSE);
      t->m_pFocused = nullptr;
      t->SendNotify(OT_NOTIFY_SELCHANGE, nullptr);
    }
    Invalidate();
    t->m_info.Invalidate();
  }
  CWnd::OnLButtonDown(flags, p);
}

void COptionTreeList::OnMouseMove(UINT flags, CPoint p) {
  if (m_bDrag) {
    m_nDragX = p.x;
    Invalidate();
  }
  CWnd::OnMouseMove(flags, p);
}

void COptionTreeList::OnLButtonUp(UINT flags, CPoint p) {
  if (COptionTreeItem* tapped = m_pTapped) {
    m_pTapped = nullptr;
    if (tapped->IsActivated() && m_pTree->ItemAtPoint(p) == tapped) tapped->OnTap();
  }
  if (m_bDrag) {
    ReleaseCapture();
    m_bDrag = false;
    CRect rc;
    GetClientRect(&rc);
    m_pTree->SetDivider(p.x < 41 ? 41 : std::min(static_cast<int>(p.x), static_cast<int>(rc.right) - 25));
    m_pTree->UpdateView();
    m_pTree->RefreshEditors();
    Invalidate();
  }
  CWnd::OnLButtonUp(flags, p);
}

BOOL COptionTreeList::OnMouseWheel(UINT, short delta, CPoint) {
  OnVScroll(delta > 0 ? SB_LINEUP : SB_LINEDOWN, 0, nullptr);
  return TRUE;
}

void COptionTreeList::OnVScroll(UINT code, UINT pos, CScrollBar*) {
  SetFocus();
  CRect rc;
  GetClientRect(&rc);
  const int page = rc.Height() + 1;
  int p = m_pTree->m_nScroll;
  switch (code) {
    case SB_LINEUP: p -= OT_DEFHEIGHT; break;
    case SB_LINEDOWN: p += OT_DEFHEIGHT; break;
    case SB_PAGEUP: p -= page; break;
    case SB_PAGEDOWN: p += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: p = static_cast<int>(pos); break;
    default: break;
  }
  m_pTree->ScrollTo(p);
}

void COptionTreeList::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  COptionTree* t = m_pTree;
  if (!t->GetSafeHwnd() || !t->IsWindowEnabled()) return CWnd::OnKeyDown(ch, repeat, flags);
  COptionTreeItem* focused = t->m_pFocused;
  const BOOL wasActive = focused ? focused->m_bActivated : FALSE;
  auto activateFocused = [&] {
    COptionTreeItem* f = t->m_pFocused;
    if (f && !f->IsGroup() && !f->IsReadOnly()) f->Activate();
  };
  auto step = [&](bool down) {
    COptionTreeItem* r = down ? t->FocusNext() : t->FocusPrevious();
    if (!r) return CWnd::OnKeyDown(ch, repeat, flags);
    if (wasActive) r->Activate();
    Invalidate();
  };
  switch (ch) {
    case VK_TAB:
      if (focused && !focused->IsGroup()) {
        if (GetKeyState(VK_SHIFT) < 0) t->FocusPrevious();
        else t->FocusNext();
      }
      activateFocused();
      Invalidate();
      return;
    case VK_RETURN: activateFocused(); return CWnd::OnKeyDown(ch, repeat, flags);
    case VK_END:
      if (t->FocusLast()) Invalidate();
      else CWnd::OnKeyDown(ch, repeat, flags);
      return;
    case VK_HOME:
      if (t->FocusFirst()) Invalidate();
      else CWnd::OnKeyDown(ch, repeat, flags);
      return;
    case VK_LEFT:
    case VK_RIGHT: {
      if (!focused) return CWnd::OnKeyDown(ch, repeat, flags);
      const bool expand = ch == VK_RIGHT;
      if (t->SendNotify(OT_NOTIFY_ITEMEXPANDING, focused) == 0 && focused->m_pChild &&
          (expand ? !focused->m_bExpanded : focused->m_bExpanded)) {
        focused->Expand(expand);
        UpdateScrollBar();
        UpdateWindow();
        Invalidate();
        t->DropInvisibleFocus();
        return;
      }
      return step(expand);
    }
    case VK_UP: return step(false);
    case VK_DOWN: return step(true);
    default: return CWnd::OnKeyDown(ch, repeat, flags);
  }
}

BOOL COptionTreeList::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Commands of the row controls (combo selection) go back to the rows as reflected
  // notifications; nothing is passed on to the owner.
  return CWnd::OnCommand(wParam, lParam);
}

// --- description pane -----------------------------------------------------------------------------

void COptionTreeInfo::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  dc.FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
  CRect edge = rc;
  dc.DrawEdge(&edge, BDR_SUNKENOUTER, BF_RECT);
  if (!m_pTree) return;
  rc.DeflateRect(4, 4);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(GetSysColor(m_pTree->IsWindowEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  CString title, text;
  if (COptionTreeItem* f = m_pTree->GetFocusedItem()) {
    title = f->GetLabelText();
    text = f->GetInfoText();
  } else if (m_pTree->GetOptions() & OT_OPTIONS_DEFINFOTEXTNOSEL) {
    title = L"No Item Selected";
    text = L"Select an item to see its description.";
  }
  dc.SelectObject(COptionTree::BoldFont());
  const int h = dc.GetTextExtent(CString(L"Ay")).cy;
  CRect t1(rc.left, rc.top, rc.right, rc.top + h);
  dc.DrawText(title, &t1, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
  dc.SelectObject(COptionTree::NormalFont());
  CRect t2(rc.left, rc.top + h + 2, rc.right, rc.bottom);
  dc.DrawText(text, &t2, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

// --- check box row --------------------------------------------------------------------------------

void COptionTreeCheckButton::OnPaint() {
  CPaintDC dc(this);
  COptionTreeItemCheckBox* row = Row();
  CRect rc;
  GetClientRect(&rc);
  const bool disabled = row->GetTree() && !row->GetTree()->IsWindowEnabled();
  dc.FillSolidRect(&rc, GetSysColor(disabled ? COLOR_BTNFACE : COLOR_WINDOW));
  DrawCheckFrame(&dc, 1, 4, row->m_bCheck, disabled);
  if (row->m_dwOptions & OT_CHECKBOX_SHOWTEXT) {
    dc.SelectObject(COptionTree::NormalFont());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    CRect t(20, 0, rc.right, rc.bottom);
    dc.DrawText(row->m_bCheck ? row->m_strOn : row->m_strOff, &t, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
  }
}

// A further tap lands on the open box: it toggles again, and the box stays shown (it holds the
// focus, so the list does not draw the value in its place).
void COptionTreeCheckButton::OnLButtonUp(UINT flags, CPoint p) {
  COptionTreeItemCheckBox* row = Row();
  if (row->GetHitRect().PtInRect(p)) {
    row->m_bCheck = !row->m_bCheck;
    if (row->GetTree()) row->GetTree()->GetList()->Invalidate();
    Invalidate();
  }
  CWnd::OnLButtonUp(flags, p);
}

// Space toggles the box from the keyboard as well, so the control can be used without a stylus.
void COptionTreeCheckButton::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  COptionTreeItemCheckBox* row = Row();
  if (ch == VK_SPACE) {
    row->m_bCheck = !row->m_bCheck;
    Invalidate();
    return;
  }
  if ((ch == VK_TAB || ch == VK_RETURN || ch == VK_UP || ch == VK_DOWN) && row->GetTree()) {
    row->GetTree()->GetList()->SendMessage(WM_KEYDOWN, ch, 0);
    return;
  }
  CWnd::OnKeyDown(ch, repeat, flags);
}

void COptionTreeCheckButton::OnSetFocus(CWnd* old) {
  Row()->m_bHasFocus = true;
  CWnd::OnSetFocus(old);
}

void COptionTreeCheckButton::OnKillFocus(CWnd* newWnd) {
  COptionTreeItemCheckBox* row = Row();
  if (row->GetTree() && newWnd && row->GetTree()->IsChild(newWnd)) {
    row->m_bHasFocus = false;
    row->Deactivate();
  }
  CWnd::OnKillFocus(newWnd);
}

COptionTreeItemCheckBox::~COptionTreeItemCheckBox() { DestroyEditor(); }

void COptionTreeItemCheckBox::OnTap() {
  m_bCheck = !m_bCheck;
  if (GetSafeHwnd()) Invalidate();
  if (m_pTree) m_pTree->GetList()->Invalidate();
}

CRect COptionTreeItemCheckBox::GetHitRect() const {
  CRect hit(1, 4, 15, 18);
  if ((m_dwOptions & OT_CHECKBOX_SHOWTEXT) && GetSafeHwnd()) {
    CRect rc;
    GetClientRect(&rc);
    hit.right = rc.right;
  }
  return hit;
}

BOOL COptionTreeItemCheckBox::CreateCheckBoxItem(BOOL check, DWORD options) {
  if (!m_pTree || GetSafeHwnd()) return FALSE;
  if (!CWnd::Create(L"TwOptionTreeCheck", L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, m_rcAttribute,
                    m_pTree->GetList(), m_nCtrlId))
    return FALSE;
  SetFont(COptionTree::NormalFont());
  m_dwOptions = options;
  SetCheck(check);
  MoveEditor();
  ShowWindow(SW_HIDE);
  return TRUE;
}

void COptionTreeItemCheckBox::DrawValue(CDC* dc, const RECT& rc) {
  if (!m_pTree || m_bHasFocus || !GetSafeHwnd()) return;
  MoveEditor();
  if (m_dwOptions & OT_CHECKBOX_SHOWCHECK) DrawCheckFrame(dc, rc.left, rc.top + 3, m_bCheck, m_bReadOnly);
  if (m_dwOptions & OT_CHECKBOX_SHOWTEXT) {
    dc->SelectObject(COptionTree::NormalFont());
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(ValueColour());
    CRect t = rc;
    if (m_dwOptions & OT_CHECKBOX_SHOWCHECK) t.left += 14 + OT_SPACE;
    dc->DrawText(m_bCheck ? m_strOn : m_strOff, &t, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
  }
}

void COptionTreeItemCheckBox::ShowEditor() {
  if (!GetSafeHwnd()) return;
  MoveEditor();
  ShowWindow(SW_SHOW);
  SetFocus();
}

void COptionTreeItemCheckBox::RefreshEditor() {
  if (!GetSafeHwnd()) return;
  MoveEditor();
  if (!m_bHasFocus) ShowWindow(SW_HIDE);
}

void COptionTreeItemCheckBox::MoveEditor() {
  if (GetSafeHwnd()) MoveWindow(&m_rcAttribute);
}

void COptionTreeItemCheckBox::HideEditor() {
  if (GetSafeHwnd()) ShowWindow(SW_HIDE);
}

void COptionTreeItemCheckBox::DestroyEditor() {
  if (GetSafeHwnd()) CWnd::DestroyWindow();
}

// --- combo box row --------------------------------------------------------------------------------

COptionTreeItemComboBox::~COptionTreeItemComboBox() { DestroyEditor(); }

BOOL COptionTreeItemComboBox::CreateComboItem(DWORD style) {
  if (!m_pTree || GetSafeHwnd()) return FALSE;
  if (!CComboBox::Create(style | WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, m_rcAttribute,
                         m_pTree->GetList(), m_nCtrlId))
    return FALSE;
  SetFont(COptionTree::NormalFont());
  MoveEditor();
  ShowWindow(SW_HIDE);
  return TRUE;
}

void COptionTreeItemComboBox::DrawValue(CDC* dc, const RECT& rc) {
  if (!m_pTree || m_bHasFocus || !GetSafeHwnd()) return;
  MoveEditor();
  CString text;
  if (GetCurSel() >= 0) GetLBText(GetCurSel(), text);
  dc->SelectObject(COptionTree::NormalFont());
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(ValueColour());
  CRect t = rc;
  dc->DrawText(text, &t, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void COptionTreeItemComboBox::ShowEditor() {
  if (!GetSafeHwnd()) return;
  CRect r = m_rcAttribute;
  r.bottom += 100;
  MoveWindow(&r);
  ShowWindow(SW_SHOW);
  SetFocus();
}

void COptionTreeItemComboBox::RefreshEditor() {
  if (!GetSafeHwnd()) return;
  MoveEditor();
  if (!m_bHasFocus) ShowWindow(SW_HIDE);
}

void COptionTreeItemComboBox::MoveEditor() {
  if (GetSafeHwnd()) MoveWindow(&m_rcAttribute);
}

void COptionTreeItemComboBox::HideEditor() {
  if (GetSafeHwnd()) ShowWindow(SW_HIDE);
}

void COptionTreeItemComboBox::DestroyEditor() {
  if (GetSafeHwnd()) CWnd::DestroyWindow();
}

void COptionTreeItemComboBox::OnDeselected() { HideEditor(); }

void COptionTreeItemComboBox::OnTap() {
  if (GetSafeHwnd() && IsWindowVisible()) ShowDropDown(TRUE);
}

BOOL COptionTreeItemComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND && HIWORD(static_cast<DWORD>(wParam)) == CBN_SELCHANGE) {
    Deactivate();
    return TRUE;
  }
  return CComboBox::OnChildNotify(message, wParam, lParam, result);
}

void COptionTreeItemComboBox::OnSetFocus(CWnd* old) {
  m_bHasFocus = true;
  CComboBox::OnSetFocus(old);
}

void COptionTreeItemComboBox::OnKillFocus(CWnd* newWnd) {
  // The dropped list is the row's own: the row stays open while it is down.
  if (GetDroppedState()) {
    CComboBox::OnKillFocus(newWnd);
    return;
  }
  m_bHasFocus = false;
  if (m_pTree) Deactivate();
  CComboBox::OnKillFocus(newWnd);
}

// --- edit row -------------------------------------------------------------------------------------

COptionTreeItemEdit::~COptionTreeItemEdit() { DestroyEditor(); }

BOOL COptionTreeItemEdit::CreateEditItem(DWORD options, DWORD style) {
  if (!m_pTree) return FALSE;
  BOOL created = FALSE;
  if (!GetSafeHwnd()) {
    DWORD s = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | style;
    if (options & OT_EDIT_NUMERICAL) s |= ES_NUMBER;
    if (options & OT_EDIT_PASSWORD) s |= ES_PASSWORD;
    if (options & OT_EDIT_MULTILINE) s |= ES_MULTILINE;
    if (CEdit::Create(s, m_rcAttribute, m_pTree->GetList(), m_nCtrlId)) {
      created = TRUE;
      SetFont(COptionTree::NormalFont());
      SetSel(0, 0);
      m_dwOptions = options;
      if (options & OT_EDIT_MULTILINE) m_nHeight = OT_MULTILINE_HEIGHT;
      MoveEditor();
      ShowWindow(SW_HIDE);
    }
  }
  if (GetSafeHwnd()) {
    Init(256, m_pTree->GetParent());
    SetFocusNext(0);
  }
  return created;
}

CString COptionTreeItemEdit::GetWindowText() const {
  CString s;
  if (GetSafeHwnd()) GetWindowTextW(s);
  return s;
}

int COptionTreeItemEdit::GetInt() const {
  if (!GetSafeHwnd()) return 0;
  int v = 0;
  return std::swscanf(GetWindowText().GetString(), L"%d", &v) == 1 ? v : 0;
}

double COptionTreeItemEdit::GetDouble() const {
  if (!GetSafeHwnd()) return 0.0;
  double v = 0.0;
  return std::swscanf(GetWindowText().GetString(), L"%lf", &v) == 1 ? v : 0.0;
}

void COptionTreeItemEdit::SetInt(long value) {
  if (!GetSafeHwnd()) return;
  CString s;
  // Zero shows as an empty field, as the "%.0ld" form has always written it.
  if (value != 0) s.Format(L"%ld", value);
  SetWindowText(s);
}

void COptionTreeItemEdit::DrawValue(CDC* dc, const RECT& rc) {
  // The open field shows the value itself; a closed one leaves it to the row.
  if (!m_pTree || !GetSafeHwnd() || (m_bHasFocus && IsWindowVisible())) return;
  MoveEditor();
  // As the field shows it, its hint included.
  CString text;
  if (GetSafeHwnd()) CWnd::GetWindowText(text);
  if (m_dwOptions & OT_EDIT_PASSWORD) text = CString(L'*', text.GetLength());
  dc->SelectObject(COptionTree::NormalFont());
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(ValueColour());
  CRect t = rc;
  dc->DrawText(text, &t,
               (m_dwOptions & OT_EDIT_MULTILINE) ? DT_LEFT | DT_WORDBREAK : DT_LEFT | DT_SINGLELINE | DT_VCENTER);
}

void COptionTreeItemEdit::ShowEditor() {
  if (!GetSafeHwnd()) return;
  ShowWindow(SW_SHOW);
  SetSel(0, -1);
  SendMessage(EM_SCROLLCARET);
  MoveEditor();
  SetFocus();
}

void COptionTreeItemEdit::RefreshEditor() {
  if (!GetSafeHwnd()) return;
  MoveEditor();
  if (!m_bHasFocus) ShowWindow(SW_HIDE);
}

void COptionTreeItemEdit::MoveEditor() {
  if (GetSafeHwnd()) MoveWindow(&m_rcAttribute);
}

void COptionTreeItemEdit::HideEditor() {
  if (GetSafeHwnd()) ShowWindow(SW_HIDE);
}

void COptionTreeItemEdit::DestroyEditor() {
  if (GetSafeHwnd()) CWnd::DestroyWindow();
}

void COptionTreeItemEdit::OnDeselected() { HideEditor(); }

void COptionTreeItemEdit::OnSetFocus(CWnd* old) {
  m_bHasFocus = true;
  CEditEx::OnSetFocus(old);
}

void COptionTreeItemEdit::OnKillFocus(CWnd* newWnd) {
  m_bHasFocus = false;
  if (m_pTree && newWnd && m_pTree->IsChild(newWnd)) Deactivate();
  CEditEx::OnKillFocus(newWnd);
}

UINT COptionTreeItemEdit::OnGetDlgCode() { return CEditEx::OnGetDlgCode() | DLGC_WANTALLKEYS; }

void COptionTreeItemEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
  if (ch == VK_TAB) return;
  if (ch == VK_RETURN && !(GetStyle() & ES_MULTILINE)) return;
  CEditEx::OnChar(ch, repeat, flags);
}

void COptionTreeItemEdit::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  int start = 0, end = 0;
  GetSel(start, end);
  const bool wantReturn = (GetStyle() & ES_WANTRETURN) != 0;
  CWnd* list = m_pTree ? m_pTree->GetList() : nullptr;
  auto forward = [&](UINT key) {
    if (list) list->SendMessage(WM_KEYDOWN, key, 0);
  };
  switch (ch) {
    case VK_RETURN:
      if (wantReturn) break;
      return forward(VK_TAB);
    case VK_TAB: return forward(VK_TAB);
    case VK_LEFT:
      if (start == 0 && end == 0) return forward(VK_UP);
      break;
    case VK_UP:
      if (wantReturn && LineFromChar(start) > 0) break;
      return forward(VK_UP);
    case VK_RIGHT:
      if (start == end && start == GetWindowTextLength()) return forward(VK_DOWN);
      break;
    case VK_DOWN:
      if (wantReturn && LineFromChar(start) < GetLineCount() - 1) break;
      return forward(VK_DOWN);
    default: break;
  }
  CEditEx::OnKeyDown(ch, repeat, flags);
}

// --- static row -----------------------------------------------------------------------------------

BOOL COptionTreeItemStatic::CreateStaticItem(DWORD options) {
  if (!m_pTree) return FALSE;
  m_dwOptions = options;
  return TRUE;
}

void COptionTreeItemStatic::DrawValue(CDC* dc, const RECT& rc) {
  if (!m_pTree) return;
  dc->SelectObject(COptionTree::NormalFont());
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(ValueColour());
  CRect t = rc;
  dc->DrawText(m_strStatic, &t, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}
