// Tree and list controls over QTreeWidget, and image lists.

#include "platform/framework/TreeList.h"

#include <QHeaderView>
#include <QPainter>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

#include "platform/framework/WinApp.h"
#include "platform/framework/internal/Bridge.h"

namespace tw::detail {

// Gives tree, list and image list classes with the Win32 style of interface a body made of Qt
// objects. Both controls are QTreeWidgets: a tree handle is the item pointer itself, and a list
// row is the index of a top-level item. The two Create...Widget functions attach a TreeState to
// the control and translate Qt signals into parent notifications, while the CTreeCtrl and
// CListCtrl methods work on the widget directly. Tree methods wrap changes in Programmatic so that
// the signal handlers can tell them from user actions. Icons are copied from the image list into
// the items, so they have to be reapplied when an index or the list changes.
struct ImageListData {
  int cx = 16;
  int cy = 16;
  std::vector<QImage> images;
};

namespace {

// These roles are used on column 0 of an item: the caller's lParam value, the image index and the
// selected image index.
constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSelImageRole = Qt::UserRole + 2;

// No lookup takes place, so a handle is good until its item is deleted. A null handle and a null
// item map to each other.
QTreeWidgetItem* Item(HTREEITEM h) { return reinterpret_cast<QTreeWidgetItem*>(h); }
HTREEITEM Handle(QTreeWidgetItem* i) { return reinterpret_cast<HTREEITEM>(i); }
// The four values from -0x10000 to -0x0FFFD are markers such as TVI_ROOT, not pointers. Passing
// one through Item and using the result would read memory that holds no item, so methods test for
// them first.
bool IsSpecial(HTREEITEM h) {
  const auto v = reinterpret_cast<std::intptr_t>(h);
  return v >= -0x10000 && v <= -0x0FFFD;
}

// Per control: the image list and whether the program itself is changing the tree.
struct TreeState {
  // The image lists belong to the caller; the control keeps just the pointers, so a list has to
  // outlive its use here.
  CImageList* images = nullptr;
  CImageList* stateImages = nullptr;
  // Read by the tree's signal handlers while a change is under way. Set it through Programmatic so
  // that the earlier value comes back.
  bool programmatic = false;
  DWORD exStyle = 0;
};

// The cast relies on controlData having been set by one of the two widget creators below.
TreeState* State(WndImpl* impl) { return impl ? static_cast<TreeState*>(impl->controlData) : nullptr; }

// Copies one picture into the item. An index outside the list, such as the -1 that list rows get
// by default, clears the icon. Since the item holds a copy, editing the image list later does not
// alter rows already drawn from it.
void ApplyIcon(WndImpl* impl, QTreeWidgetItem* it) {
  TreeState* st = State(impl);
  if (!st || !st->images || !it) return;
  const int idx = it->data(0, kImageRole).toInt();
  ImageListData* d = st->images->Data();
  if (idx >= 0 && idx < static_cast<int>(d->images.size()))
    it->setIcon(0, QIcon(QPixmap::fromImage(d->images[static_cast<std::size_t>(idx)])));
  else it->setIcon(0, QIcon());
}

// Also serves notifications where one side is missing: with a null item, for instance the old
// selection when nothing was selected before, the handle is null and the remaining fields keep
// their defaults.
void FillItem(TVITEM& out, QTreeWidgetItem* it) {
  out.hItem = Handle(it);
  out.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_IMAGE;
  if (!it) return;
  out.lParam = static_cast<LPARAM>(it->data(0, kDataRole).toLongLong());
  out.iImage = it->data(0, kImageRole).toInt();
  out.iSelectedImage = it->data(0, kSelImageRole).toInt();
  out.state = (it->isExpanded() ? TVIS_EXPANDED : 0) | (it->isSelected() ? TVIS_SELECTED : 0) |
              (it->font(0).bold() ? TVIS_BOLD : 0);
}

// Restores the previous value instead of false because calls can nest. If a deletion makes the
// parent's selection handler call SelectItem, the inner call must leave the flag set for the rest
// of the deletion. Qt runs these handlers directly inside f, so they see the flag.
template <class F>
void Programmatic(WndImpl* impl, F f) {
  TreeState* st = State(impl);
  const bool was = st ? st->programmatic : false;
  if (st) st->programmatic = true;
  f();
  if (st) st->programmatic = was;
}

}  // namespace

QWidget* CreateTreeWidget(WndImpl* impl, QWidget* parent) {
  auto* t = new AreaBridge<QTreeWidget>(parent);
  // Must exist before the signals are connected, since the handlers read the state without a null
  // check.
  impl->controlData = new TreeState;
  t->setHeaderHidden(true);
  t->setColumnCount(1);
  t->setRootIsDecorated((impl->style & TVS_LINESATROOT) || (impl->style & TVS_HASBUTTONS));
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setFocusPolicy(Qt::StrongFocus);
  // With this policy a context menu request arrives as the customContextMenuRequested signal
  // connected below.
  t->setContextMenuPolicy(Qt::CustomContextMenu);
  t->setFrameShape((impl->style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
  // Captures the state pointer itself, so freeing it does not depend on impl still being there
  // when the widget goes.
  QObject::connect(t, &QObject::destroyed, [data = impl->controlData]() { delete static_cast<TreeState*>(data); });
  // Selection changes made by the program are reported too, marked TVC_UNKNOWN. Anything else
  // counts as TVC_BYMOUSE, moves with the arrow keys included.
  QObject::connect(t, &QTreeWidget::currentItemChanged, t, [impl](QTreeWidgetItem* cur, QTreeWidgetItem* prev) {
    NMTREEVIEW nm;
    nm.action = State(impl)->programmatic ? TVC_UNKNOWN : TVC_BYMOUSE;
    FillItem(nm.itemOld, prev);
    FillItem(nm.itemNew, cur);
    impl->NotifyParent(nm.hdr, TVN_SELCHANGED);
  });
  // Qt signals after the item has already opened or closed, so the question to the parent comes
  // late and a refusal is carried out by turning the item back. That reversal runs under
  // Programmatic, otherwise its own signal would ask the parent again.
  auto expandChange = [impl, t](QTreeWidgetItem* it, bool expanded) {
    // Expansion started by the program sends neither of the two notifications, unlike a selection
    // change.
    if (State(impl)->programmatic) return;
    NMTREEVIEW nm;
    nm.action = expanded ? TVE_EXPAND : TVE_COLLAPSE;
    FillItem(nm.itemNew, it);
    if (impl->NotifyParent(nm.hdr, TVN_ITEMEXPANDING) != 0) {
      // The parent said no: the item stays as it was.
      Programmatic(impl, [&] { it->setExpanded(!expanded); });
      return;
    }
    (void)t;
    // The item is read again because the parent's answer to the first notification may have
    // changed it, for example by setting new data or another image.
    NMTREEVIEW done = nm;
    FillItem(done.itemNew, it);
    impl->NotifyParent(done.hdr, TVN_ITEMEXPANDED);
  };
  QObject::connect(t, &QTreeWidget::itemExpanded, t, [expandChange](QTreeWidgetItem* it) { expandChange(it, true); });
  QObject::connect(t, &QTreeWidget::itemCollapsed, t, [expandChange](QTreeWidgetItem* it) { expandChange(it, false); });
  // The click notifications of the tree carry no item; a parent that needs it has to ask, for
  // example through HitTest.
  QObject::connect(t, &QTreeWidget::itemClicked, t, [impl]() {
    NMHDR h;
    impl->NotifyParent(h, NM_CLICK);
  });
  QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [impl]() {
    NMHDR h;
    impl->NotifyParent(h, NM_DBLCLK);
  });
  QObject::connect(t, &QWidget::customContextMenuRequested, t, [impl]() {
    NMHDR h;
    impl->NotifyParent(h, NM_RCLICK);
  });
  return t;
}

// A list is a tree of top-level items with expansion turned off. Style bits are read here once, so
// changing impl->style later does not alter the widget by itself.
QWidget* CreateListViewWidget(WndImpl* impl, QWidget* parent) {
  auto* l = new AreaBridge<QTreeWidget>(parent);
  impl->controlData = new TreeState;
  l->setRootIsDecorated(false);
  // Spares Qt from measuring each row, and agrees with GetCountPerPage, which takes the height of
  // the first row for all.
  l->setUniformRowHeights(true);
  l->setItemsExpandable(false);
  l->setAllColumnsShowFocus(true);
  // Columns come from InsertColumn. A row inserted before that makes CListCtrl::InsertItem add
  // one.
  l->setColumnCount(0);
  l->setHeaderHidden((impl->style & LVS_NOCOLUMNHEADER) != 0);
  // Keeps the last column at the width the caller gave it.
  l->header()->setStretchLastSection(false);
  l->header()->setSectionsClickable(!(impl->style & LVS_NOSORTHEADER));
  l->setSelectionMode((impl->style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                    : QAbstractItemView::ExtendedSelection);
  l->setSelectionBehavior(QAbstractItemView::SelectRows);
  l->setFocusPolicy(Qt::StrongFocus);
  l->setContextMenuPolicy(Qt::CustomContextMenu);
  l->setFrameShape((impl->style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
  QObject::connect(l, &QObject::destroyed, [data = impl->controlData]() { delete static_cast<TreeState*>(data); });
  // One notification stands for the whole selection change and describes the current row alone.
  // With several rows selected, a parent that needs them all has to walk the selection. Changes
  // made by the program are reported in the same way.
  QObject::connect(l, &QTreeWidget::itemSelectionChanged, l, [impl, l]() {
    NMLISTVIEW nm;
    QTreeWidgetItem* cur = l->currentItem();
    nm.iItem = cur ? l->indexOfTopLevelItem(cur) : -1;
    nm.uChanged = LVIF_STATE;
    nm.uNewState = (cur && cur->isSelected()) ? (LVIS_SELECTED | LVIS_FOCUSED) : 0;
    nm.lParam = cur ? static_cast<LPARAM>(cur->data(0, kDataRole).toLongLong()) : 0;
    impl->NotifyParent(nm.hdr, LVN_ITEMCHANGED);
  });
  // Shared by single and double clicks, which differ just in the code sent.
  auto activate = [impl, l](QTreeWidgetItem* it, int col, UINT code) {
    NMITEMACTIVATE nm;
    nm.iItem = it ? l->indexOfTopLevelItem(it) : -1;
    nm.iSubItem = col;
    impl->NotifyParent(nm.hdr, code);
  };
  QObject::connect(l, &QTreeWidget::itemClicked, l,
                   [activate](QTreeWidgetItem* it, int col) { activate(it, col, NM_CLICK); });
  QObject::connect(l, &QTreeWidget::itemDoubleClicked, l,
                   [activate](QTreeWidgetItem* it, int col) { activate(it, col, NM_DBLCLK); });
  // The point is in viewport coordinates, which is what itemAt expects. A request over empty space
  // reports row -1.
  QObject::connect(l, &QWidget::customContextMenuRequested, l, [impl, l](const QPoint& p) {
    NMITEMACTIVATE nm;
    QTreeWidgetItem* it = l->itemAt(p);
    nm.iItem = it ? l->indexOfTopLevelItem(it) : -1;
    impl->NotifyParent(nm.hdr, NM_RCLICK);
  });
  // Fires when header sections are clickable, which LVS_NOSORTHEADER turns off above. Sorting is
  // left to the parent.
  QObject::connect(l->header(), &QHeaderView::sectionClicked, l, [impl](int col) {
    NMLISTVIEW nm;
    nm.iSubItem = col;
    impl->NotifyParent(nm.hdr, LVN_COLUMNCLICK);
  });
  return l;
}

}  // namespace tw::detail

using namespace tw::detail;

namespace {
// Gives null when the window has no widget or one of another kind, which is why the methods below
// test the result before use.
QTreeWidget* TreeOf(const CWnd* w) { return dynamic_cast<QTreeWidget*>(WidgetOf(w)); }
QString Q(LPCTSTR s) { return s ? QString::fromWCharArray(s) : QString(); }
}  // namespace

// --- CImageList ------------------------------------------------------------------------------------

CImageList::CImageList() : m_data(new ImageListData) {}
CImageList::~CImageList() {
  DeleteImageList();
  delete m_data;
}

// The handle is the address of this object, so it is good for as long as the object lives. A
// non-null handle also marks the list as created, and Add refuses to work without it. Earlier
// images are dropped.
BOOL CImageList::Create(int cx, int cy, UINT, int, int) {
  if (cx <= 0 || cy <= 0) return FALSE;
  m_data->cx = cx;
  m_data->cy = cy;
  m_data->images.clear();
  m_hImageList = reinterpret_cast<HIMAGELIST>(this);
  return TRUE;
}

// The image height is that of the bitmap and cx is the width of one image, so a 64 by 16 strip
// with cx = 16 gives four images.
BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF maskColor) {
  CBitmap bmp;
  if (!bmp.LoadBitmap(bitmapId)) return FALSE;
  const CSize sz = bmp.GetBitmapDimension();
  if (!Create(cx, sz.cy, ILC_MASK, 0, grow)) return FALSE;
  return Add(&bmp, maskColor) >= 0;
}

// Returns the index of the first image added, or -1 if none was.
int CImageList::Add(CBitmap* bitmap, COLORREF maskColor) {
  QImage* img = bitmap ? BitmapImage(bitmap->m_hObject) : nullptr;
  if (!img || !m_hImageList) return -1;
  BITMAP bm;
  bitmap->GetBitmap(&bm);
  const bool bottomUp = bm.bmBitsPixel == 24 && bm.bmBits;
  // The second argument of mirrored flips the rows top to bottom for the bitmaps picked out above.
  // The ARGB32 format gives each pixel the alpha channel that the masking below needs.
  QImage src = (bottomUp ? img->mirrored(false, true) : *img).convertToFormat(QImage::Format_ARGB32);
  // COLORREF and QRgb order their colour bytes differently, so the key is rebuilt channel by
  // channel. Alpha is cut off on both sides of the comparison: RGB(255, 0, 255) gives 0xFF00FF,
  // and a matching pixel becomes 0, which is fully transparent.
  const QRgb key = QColor(GetRValue(maskColor), GetGValue(maskColor), GetBValue(maskColor)).rgb() & 0xFFFFFF;
  for (int y = 0; y < src.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(src.scanLine(y));
    for (int x = 0; x < src.width(); ++x)
      if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
  }
  // Pieces narrower than cx are dropped. A strip 70 wide with cx = 16 yields images at 0, 16, 32
  // and 48, and the last 6 pixels are ignored; a bitmap narrower than cx adds nothing and gives
  // -1.
  const int first = static_cast<int>(m_data->images.size());
  // A wide bitmap holds several images side by side.
  for (int x = 0; x + m_data->cx <= src.width(); x += m_data->cx)
    m_data->images.push_back(src.copy(x, 0, m_data->cx, std::min(m_data->cy, src.height()))
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied));
  return static_cast<int>(m_data->images.size()) > first ? first : -1;
}

// The mask bitmap is not used; magenta pixels become transparent instead.
int CImageList::Add(CBitmap* bitmap, CBitmap*) { return Add(bitmap, RGB(255, 0, 255)); }

int CImageList::Add(HICON icon) {
  const QImage img = IconImage(icon, m_data->cx, m_data->cy);
  if (img.isNull() || !m_hImageList) return -1;
  m_data->images.push_back(img);
  return static_cast<int>(m_data->images.size()) - 1;
}

// Index -1 empties the list but keeps it created, so Add still works afterwards. Removing a single
// image moves later ones down by one, while tree and list items keep the index numbers they
// stored.
BOOL CImageList::Remove(int index) {
  if (index == -1) {
    m_data->images.clear();
    return TRUE;
  }
  if (index < 0 || index >= GetImageCount()) return FALSE;
  m_data->images.erase(m_data->images.begin() + index);
  return TRUE;
}
BOOL CImageList::Replace(int index, HICON icon) {
  if (index < 0 || index >= GetImageCount()) return FALSE;
  m_data->images[static_cast<std::size_t>(index)] = IconImage(icon, m_data->cx, m_data->cy);
  return TRUE;
}
int CImageList::GetImageCount() const { return static_cast<int>(m_data->images.size()); }

BOOL CImageList::Draw(CDC* dc, int index, POINT p, UINT) {
  if (!dc || index < 0 || index >= GetImageCount()) return FALSE;
  // A temporary icon made for this call, so the result of DrawIcon is kept until the icon has been
  // destroyed.
  HICON icon = IconFromImage(m_data->images[static_cast<std::size_t>(index)]);
  const BOOL ok = dc->DrawIcon(p.x, p.y, icon);
  DestroyIcon(icon);
  return ok;
}
// The caller has to release the icon with DestroyIcon, as Draw does with its own.
HICON CImageList::ExtractIcon(int index) {
  if (index < 0 || index >= GetImageCount()) return nullptr;
  return IconFromImage(m_data->images[static_cast<std::size_t>(index)]);
}
// Leaves m_data in place so that Create can be used again; the destructor frees it.
BOOL CImageList::DeleteImageList() {
  const bool had = m_hImageList != nullptr;
  m_data->images.clear();
  m_hImageList = nullptr;
  return had;
}
BOOL CImageList::GetIconSize(int* cx, int* cy) const {
  if (cx) *cx = m_data->cx;
  if (cy) *cy = m_data->cy;
  return TRUE;
}
// The reverse of the cast in Create, with no check, so the handle must come from a CImageList that
// still exists.
CImageList* CImageList::FromHandle(HIMAGELIST h) { return reinterpret_cast<CImageList*>(h); }

// --- CTreeCtrl -------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(L"SysTreeView32", nullptr, style, rect, parent, id);
}

// The mask decides which fields count; a field without its flag is ignored and gets a default. The
// item is filled in before it joins the tree, and expanded after that. The other overloads end up
// here.
HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCT* ins) {
  QTreeWidget* t = TreeOf(this);
  if (!t || !ins) return nullptr;
  const TVITEM& tv = ins->item;
  auto* it = new QTreeWidgetItem;
  it->setText(0, (tv.mask & TVIF_TEXT) ? Q(tv.pszText) : QString());
  it->setData(0, kDataRole, QVariant::fromValue<qlonglong>((tv.mask & TVIF_PARAM) ? tv.lParam : 0));
  it->setData(0, kImageRole, (tv.mask & TVIF_IMAGE) ? tv.iImage : 0);
  it->setData(0, kSelImageRole, (tv.mask & TVIF_SELECTEDIMAGE) ? tv.iSelectedImage : 0);
  // Shows the expand button on an item that has no children yet, so that a parent can add them
  // when it is opened.
  if ((tv.mask & TVIF_CHILDREN) && tv.cChildren != 0) it->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  if ((tv.mask & TVIF_STATE) && (tv.stateMask & TVIS_BOLD)) {
    QFont f = t->font();
    f.setBold((tv.state & TVIS_BOLD) != 0);
    it->setFont(0, f);
  }
  QTreeWidgetItem* parent = (ins->hParent && ins->hParent != TVI_ROOT) ? Item(ins->hParent) : nullptr;
  const int count = parent ? parent->childCount() : t->topLevelItemCount();
  // Appending is the default. It also covers a null position and an hInsertAfter item that is not
  // a child of this parent.
  int at = count;
  if (ins->hInsertAfter == TVI_FIRST) {
    at = 0;
  } else if (ins->hInsertAfter == TVI_SORT) {
    // Walks past siblings that compare less or equal, so equal names go in after the existing
    // ones. This relies on the siblings being in order already: adding "Mango" to "apple" and
    // "Pear" passes "apple", stops at "Pear" and inserts at 1.
    at = 0;
    while (at < count && QString::compare((parent ? parent->child(at) : t->topLevelItem(at))->text(0), it->text(0),
                                          Qt::CaseInsensitive) <= 0)
      ++at;
  } else if (ins->hInsertAfter && !IsSpecial(ins->hInsertAfter)) {
    QTreeWidgetItem* after = Item(ins->hInsertAfter);
    const int i = parent ? parent->indexOfChild(after) : t->indexOfTopLevelItem(after);
    if (i >= 0) at = i + 1;
  }
  Programmatic(m_impl, [&] {
    if (parent) parent->insertChild(at, it);
    else t->insertTopLevelItem(at, it);
    // Has to follow the insertion, because expansion is a property of the view and an item outside
    // a tree has none.
    if ((tv.mask & TVIF_STATE) && (tv.stateMask & TVIS_EXPANDED)) it->setExpanded((tv.state & TVIS_EXPANDED) != 0);
  });
  ApplyIcon(m_impl, it);
  return Handle(it);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR text, HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCT ins;
  ins.hParent = parent;
  ins.hInsertAfter = after;
  ins.item.mask = TVIF_TEXT;
  // The cast only satisfies the field's type; InsertItem reads the text and does not write to it.
  ins.item.pszText = const_cast<LPTSTR>(text);
  return InsertItem(&ins);
}
HTREEITEM CTreeCtrl::InsertItem(LPCTSTR text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCT ins;
  ins.hParent = parent;
  ins.hInsertAfter = after;
  ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  ins.item.pszText = const_cast<LPTSTR>(text);
  ins.item.iImage = image;
  ins.item.iSelectedImage = selectedImage;
  return InsertItem(&ins);
}
// The caller's mask is passed on as it is, so the text, images, state or lParam given here have no
// effect without the matching flag.
HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCTSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                                LPARAM lParam, HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCT ins;
  ins.hParent = parent;
  ins.hInsertAfter = after;
  ins.item.mask = mask;
  ins.item.pszText = const_cast<LPTSTR>(text);
  ins.item.iImage = image;
  ins.item.iSelectedImage = selectedImage;
  ins.item.state = state;
  ins.item.stateMask = stateMask;
  ins.item.lParam = lParam;
  return InsertItem(&ins);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
  QTreeWidget* t = TreeOf(this);
  if (!t || !item) return FALSE;
  if (item == TVI_ROOT) return DeleteAllItems();
  // Qt takes the item out of its tree and deletes its children with it, so the handles of the
  // whole branch become invalid. Nothing here frees what an lParam may point to.
  Programmatic(m_impl, [&] { delete Item(item); });
  return TRUE;
}
BOOL CTreeCtrl::DeleteAllItems() {
  QTreeWidget* t = TreeOf(this);
  if (!t) return FALSE;
  Programmatic(m_impl, [&] { t->clear(); });
  return TRUE;
}

// Works without asking or telling the parent. A code other than the three below changes nothing
// and still returns TRUE.
BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
  if (!item || IsSpecial(item)) return FALSE;
  QTreeWidgetItem* it = Item(item);
  Programmatic(m_impl, [&] {
    if (code == TVE_EXPAND) it->setExpanded(true);
    else if (code == TVE_COLLAPSE) it->setExpanded(false);
    else if (code == TVE_TOGGLE) it->setExpanded(!it->isExpanded());
  });
  return TRUE;
}

// The parent still gets TVN_SELCHANGED if the current item changes, marked TVC_UNKNOWN. Qt keeps
// the current item and the selection apart, so a null handle has to clear both.
BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
  QTreeWidget* t = TreeOf(this);
  if (!t) return FALSE;
  Programmatic(m_impl, [&] {
    if (!item) {
      t->setCurrentItem(nullptr);
      t->clearSelection();
    } else t->setCurrentItem(Item(item));
  });
  return TRUE;
}
// TVGN_FIRSTVISIBLE scrolls the item into view, not necessarily to the top.
BOOL CTreeCtrl::Select(HTREEITEM item, UINT code) {
  if (code == TVGN_CARET) return SelectItem(item);
  if (code == TVGN_FIRSTVISIBLE) return EnsureVisible(item);
  return FALSE;
}
HTREEITEM CTreeCtrl::GetSelectedItem() const {
  QTreeWidget* t = TreeOf(this);
  return t ? Handle(t->currentItem()) : nullptr;
}
HTREEITEM CTreeCtrl::GetRootItem() const {
  QTreeWidget* t = TreeOf(this);
  return (t && t->topLevelItemCount() > 0) ? Handle(t->topLevelItem(0)) : nullptr;
}
// Null and TVI_ROOT both stand for the invisible root, so a walk over the tree can start with
// either and go on with GetNextSiblingItem.
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
  if (!item || item == TVI_ROOT) return GetRootItem();
  QTreeWidgetItem* it = Item(item);
  return it->childCount() > 0 ? Handle(it->child(0)) : nullptr;
}
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
  QTreeWidget* t = TreeOf(this);
  if (!t || !item || IsSpecial(item)) return nullptr;
  QTreeWidgetItem* it = Item(item);
  // Qt gives no parent for a top-level item, in which case the tree itself supplies the index and
  // the count.
  QTreeWidgetItem* p = it->parent();
  const int i = p ? p->indexOfChild(it) : t->indexOfTopLevelItem(it);
  const int n = p ? p->childCount() : t->topLevelItemCount();
  if (i < 0 || i + 1 >= n) return nullptr;
  return Handle(p ? p->child(i + 1) : t->topLevelItem(i + 1));
}
HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const {
  QTreeWidget* t = TreeOf(this);
  if (!t || !item || IsSpecial(item)) return nullptr;
  QTreeWidgetItem* it = Item(item);
  QTreeWidgetItem* p = it->parent();
  const int i = p ? p->indexOfChild(it) : t->indexOfTopLevelItem(it);
  if (i <= 0) return nullptr;
  return Handle(p ? p->child(i - 1) : t->topLevelItem(i - 1));
}
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const {
  if (!item || IsSpecial(item)) return nullptr;
  return Handle(Item(item)->parent());
}
// The item is ignored for the root, caret and first visible codes, which go by the state of the
// tree.
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const {
  switch (code) {
    case TVGN_ROOT: return GetRootItem();
    case TVGN_NEXT: return GetNextSiblingItem(item);
    case TVGN_PREVIOUS: return GetPrevSiblingItem(item);
    case TVGN_PARENT: return GetParentItem(item);
    case TVGN_CHILD: return GetChildItem(item);
    case TVGN_CARET: return GetSelectedItem();
    case TVGN_FIRSTVISIBLE: return GetFirstVisibleItem();
    case TVGN_NEXTVISIBLE: return GetNextVisibleItem(item);
    default: return nullptr;
  }
}
HTREEITEM CTreeCtrl::GetFirstVisibleItem() const {
  QTreeWidget* t = TreeOf(this);
  // Probes a point two pixels in from the corner of the viewport; an empty tree gives null.
  return t ? Handle(t->itemAt(2, 2)) : nullptr;
}
HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM item) const {
  QTreeWidget* t = TreeOf(this);
  if (!t || !item) return nullptr;
  // The next row in display order, which passes over collapsed branches but may lie below the
  // visible area.
  return Handle(t->itemBelow(Item(item)));
}
// An item whose button was forced through TVIF_CHILDREN counts as having children before any
// exist.
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
  if (!item || IsSpecial(item)) return FALSE;
  QTreeWidgetItem* it = Item(item);
  return it->childCount() > 0 || it->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
}
CString CTreeCtrl::GetItemText(HTREEITEM item) const {
  if (!item || IsSpecial(item)) return CString();
  return CString(Item(item)->text(0).toStdWString());
}
BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCTSTR text) {
  if (!item || IsSpecial(item)) return FALSE;
  Item(item)->setText(0, Q(text));
  return TRUE;
}
// The value is kept as a signed 64-bit number and cast back here, so a pointer stored with
// SetItemData comes back unchanged.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  if (!item || IsSpecial(item)) return 0;
  return static_cast<DWORD_PTR>(Item(item)->data(0, kDataRole).toLongLong());
}
BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
  if (!item || IsSpecial(item)) return FALSE;
  Item(item)->setData(0, kDataRole, QVariant::fromValue<qlonglong>(static_cast<qlonglong>(data)));
  return TRUE;
}
UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const {
  if (!item || IsSpecial(item)) return 0;
  TVITEM tv;
  FillItem(tv, Item(item));
  return tv.state & mask;
}
// Only bits named in mask are touched. TVIS_SELECTED can be set but not cleared here; use
// SelectItem with null for that.
BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
  if (!item || IsSpecial(item)) return FALSE;
  QTreeWidgetItem* it = Item(item);
  if (mask & TVIS_BOLD) {
    QFont f = it->font(0);
    f.setBold((state & TVIS_BOLD) != 0);
    it->setFont(0, f);
  }
  if (mask & TVIS_EXPANDED) Programmatic(m_impl, [&] { it->setExpanded((state & TVIS_EXPANDED) != 0); });
  if ((mask & TVIS_SELECTED) && (state & TVIS_SELECTED)) SelectItem(item);
  return TRUE;
}
BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
  if (!item || IsSpecial(item)) return FALSE;
  image = Item(item)->data(0, kImageRole).toInt();
  selectedImage = Item(item)->data(0, kSelImageRole).toInt();
  return TRUE;
}
BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
  if (!item || IsSpecial(item)) return FALSE;
  Item(item)->setData(0, kImageRole, image);
  Item(item)->setData(0, kSelImageRole, selectedImage);
  ApplyIcon(m_impl, Item(item));
  return TRUE;
}
// The caller sets hItem and mask, and only the requested fields are overwritten.
BOOL CTreeCtrl::GetItem(TVITEM* item) const {
  if (!item || !item->hItem || IsSpecial(item->hItem)) return FALSE;
  QTreeWidgetItem* it = Item(item->hItem);
  const UINT mask = item->mask;
  TVITEM full;
  FillItem(full, it);
  if (mask & TVIF_PARAM) item->lParam = full.lParam;
  if (mask & TVIF_IMAGE) item->iImage = full.iImage;
  if (mask & TVIF_SELECTEDIMAGE) item->iSelectedImage = full.iSelectedImage;
  // A zero stateMask asks for the low 16 bits of the state instead of nothing.
  if (mask & TVIF_STATE) item->state = full.state & (item->stateMask ? item->stateMask : 0xFFFF);
  if (mask & TVIF_CHILDREN) item->cChildren = it->childCount() > 0 ? 1 : 0;
  if ((mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
    const std::wstring s = it->text(0).toStdWString();
    // One place is kept for the terminator: with cchTextMax = 5, "Folder" is cut to "Fold" plus
    // the null.
    const std::size_t n = std::min<std::size_t>(s.size(), static_cast<std::size_t>(item->cchTextMax - 1));
    std::wmemcpy(item->pszText, s.data(), n);
    item->pszText[n] = 0;
  }
  return TRUE;
}
BOOL CTreeCtrl::SetItem(TVITEM* item) {
  if (!item || !item->hItem || IsSpecial(item->hItem)) return FALSE;
  if (item->mask & TVIF_TEXT) SetItemText(item->hItem, item->pszText);
  if (item->mask & TVIF_PARAM) SetItemData(item->hItem, static_cast<DWORD_PTR>(item->lParam));
  // Either image flag writes both indices, so the caller has to fill in both fields.
  if (item->mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) SetItemImage(item->hItem, item->iImage, item->iSelectedImage);
  if (item->mask & TVIF_STATE) SetItemState(item->hItem, item->state, item->stateMask);
  if (item->mask & TVIF_CHILDREN)
    Item(item->hItem)
        ->setChildIndicatorPolicy(item->cChildren ? QTreeWidgetItem::ShowIndicator
                                                  : QTreeWidgetItem::DontShowIndicatorWhenChildless);
  return TRUE;
}
CImageList* CTreeCtrl::SetImageList(CImageList* list, int which) {
  TreeState* st = State(m_impl);
  QTreeWidget* t = TreeOf(this);
  if (!st || !t) return nullptr;
  // A reference to the chosen slot, so the old list can be read and the new one stored without a
  // second test. The old list is returned, not deleted.
  CImageList*& slot = which == static_cast<int>(TVSIL_STATE) ? st->stateImages : st->images;
  CImageList* old = slot;
  slot = list;
  if (list) t->setIconSize(QSize(list->Data()->cx, list->Data()->cy));
  for (QTreeWidgetItemIterator it(t); *it; ++it) ApplyIcon(m_impl, *it);
  return old;
}
CImageList* CTreeCtrl::GetImageList(UINT which) const {
  TreeState* st = State(m_impl);
  return st ? (which == TVSIL_STATE ? st->stateImages : st->images) : nullptr;
}
HTREEITEM CTreeCtrl::HitTest(CPoint p, UINT* flags) const {
  QTreeWidget* t = TreeOf(this);
  if (flags) *flags = TVHT_NOWHERE;
  if (!t) return nullptr;
  // The point refers to the whole widget, frame included, while itemAt works in the viewport.
  const QPoint vp = t->viewport()->mapFrom(t, QPoint(p.x, p.y));
  QTreeWidgetItem* it = t->itemAt(vp);
  if (it && flags) {
    const QRect r = t->visualItemRect(it);
    // The item's icon is drawn at the left of its cell, before the label.
    const QSize icon = t->iconSize().isValid() ? t->iconSize() : it->icon(0).actualSize(QSize(64, 64));
    // Six pixels are added for the gap beside the icon. With r.left() = 40 and a 16 pixel icon the
    // border is at 62, so x = 30 is the button, 50 the icon and 62 the label. Without an icon the
    // two borders coincide and no point counts as icon.
    const int iconEnd = r.left() + (it->icon(0).isNull() ? 0 : icon.width() + 6);
    *flags = vp.x() < r.left() ? TVHT_ONITEMBUTTON : vp.x() < iconEnd ? TVHT_ONITEMICON : TVHT_ONITEMLABEL;
  }
  return Handle(it);
}
// An item inside a collapsed branch has an empty rectangle and yields FALSE. The result is moved
// from viewport to widget coordinates. RECT edges are exclusive, so left plus width is used:
// QRect::right() would be one less.
BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rc, BOOL) const {
  QTreeWidget* t = TreeOf(this);
  if (!t || !item || !rc || IsSpecial(item)) return FALSE;
  QRect r = t->visualItemRect(Item(item));
  if (r.isEmpty()) return FALSE;
  r.translate(t->viewport()->mapTo(t, QPoint(0, 0)));
  *rc = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return TRUE;
}
UINT CTreeCtrl::GetCount() const {
  QTreeWidget* t = TreeOf(this);
  if (!t) return 0;
  UINT n = 0;
  // The iterator visits items at all depths, those in collapsed branches included.
  for (QTreeWidgetItemIterator it(t); *it; ++it) ++n;
  return n;
}
BOOL CTreeCtrl::EnsureVisible(HTREEITEM item) {
  QTreeWidget* t = TreeOf(this);
  if (!t || !item || IsSpecial(item)) return FALSE;
  // Scrolling to an item opens its collapsed parents in Qt, and the flag keeps that from being
  // reported as the user's doing.
  Programmatic(m_impl, [&] { t->scrollToItem(Item(item)); });
  return TRUE;
}
BOOL CTreeCtrl::SortChildren(HTREEITEM item) {
  QTreeWidget* t = TreeOf(this);
  if (!t) return FALSE;
  if (!item || item == TVI_ROOT) t->sortItems(0, Qt::AscendingOrder);
  else Item(item)->sortChildren(0, Qt::AscendingOrder);
  return TRUE;
}
UINT CTreeCtrl::GetIndent() const {
  QTreeWidget* t = TreeOf(this);
  return t ? static_cast<UINT>(t->indentation()) : 0;
}
void CTreeCtrl::SetIndent(UINT indent) {
  if (QTreeWidget* t = TreeOf(this)) t->setIndentation(static_cast<int>(indent));
}

// --- CListCtrl -------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(L"SysListView32", nullptr, style, rect, parent, id);
}

// QTreeWidget grows at its right end, so a new column in the middle is made by adding one there
// and moving texts over. With 3 columns and col = 1, text 2 goes to 3 and 1 goes to 2. The loops
// run from the right so that a text is read before it is overwritten. An index out of range
// appends.
int CListCtrl::InsertColumn(int col, LPCTSTR heading, int format, int width, int) {
  QTreeWidget* l = TreeOf(this);
  if (!l) return -1;
  const int n = l->columnCount();
  if (col < 0 || col > n) col = n;
  QTreeWidgetItem* header = l->headerItem();
  l->setColumnCount(n + 1);
  // Shift headers right of the new column.
  for (int c = n; c > col; --c) header->setText(c, header->text(c - 1));
  for (int i = 0; i < l->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = l->topLevelItem(i);
    for (int c = n; c > col; --c) it->setText(c, it->text(c - 1));
    it->setText(col, QString());
  }
  header->setText(col, Q(heading));
  const Qt::Alignment al = format == LVCFMT_RIGHT    ? Qt::AlignRight
                           : format == LVCFMT_CENTER ? Qt::AlignHCenter
                                                     : Qt::AlignLeft;
  header->setTextAlignment(col, al | Qt::AlignVCenter);
  // A negative width means the caller gave none, as the LVCOLUMN overload does without LVCF_WIDTH.
  l->setColumnWidth(col, width >= 0 ? width : 80);
  return col;
}
int CListCtrl::InsertColumn(int col, const LVCOLUMN* column) {
  if (!column) return -1;
  return InsertColumn(col, (column->mask & LVCF_TEXT) ? column->pszText : L"",
                      (column->mask & LVCF_FMT) ? column->fmt : LVCFMT_LEFT,
                      (column->mask & LVCF_WIDTH) ? column->cx : -1);
}
// The reverse of InsertColumn: texts move left, this time from the left end, then the last column
// is dropped. With 4 columns and col = 1, text 2 goes to 1 and 3 goes to 2.
BOOL CListCtrl::DeleteColumn(int col) {
  QTreeWidget* l = TreeOf(this);
  if (!l || col < 0 || col >= l->columnCount()) return FALSE;
  const int n = l->columnCount();
  QTreeWidgetItem* header = l->headerItem();
  for (int c = col; c + 1 < n; ++c) header->setText(c, header->text(c + 1));
  for (int i = 0; i < l->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = l->topLevelItem(i);
    for (int c = col; c + 1 < n; ++c) it->setText(c, it->text(c + 1));
  }
  l->setColumnCount(n - 1);
  return TRUE;
}
int CListCtrl::GetColumnWidth(int col) const {
  QTreeWidget* l = TreeOf(this);
  return l ? l->columnWidth(col) : 0;
}
BOOL CListCtrl::SetColumnWidth(int col, int cx) {
  QTreeWidget* l = TreeOf(this);
  if (!l || col < 0 || col >= l->columnCount()) return FALSE;
  if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) l->resizeColumnToContents(col);
  else l->setColumnWidth(col, cx);
  return TRUE;
}
int CListCtrl::GetColumnCount() const {
  QTreeWidget* l = TreeOf(this);
  return l ? l->columnCount() : 0;
}
int CListCtrl::InsertItem(int item, LPCTSTR text) { return InsertItem(item, text, 0); }
int CListCtrl::InsertItem(int item, LPCTSTR text, int image) {
  LVITEM lv;
  lv.mask = LVIF_TEXT | LVIF_IMAGE;
  lv.iItem = item;
  lv.pszText = const_cast<LPTSTR>(text);
  lv.iImage = image;
  return InsertItem(&lv);
}
int CListCtrl::InsertItem(const LVITEM* item) {
  QTreeWidget* l = TreeOf(this);
  if (!l || !item) return -1;
  // Without a column the row would have no place to show its text.
  if (l->columnCount() == 0) l->setColumnCount(1);
  int at = item->iItem;
  // A row number past the end appends: 100 in a list of three rows gives 3, and that index is
  // returned.
  if (at < 0 || at > l->topLevelItemCount()) at = l->topLevelItemCount();
  auto* it = new QTreeWidgetItem;
  if (item->mask & LVIF_TEXT) it->setText(0, Q(item->pszText));
  it->setData(0, kDataRole, QVariant::fromValue<qlonglong>((item->mask & LVIF_PARAM) ? item->lParam : 0));
  // Without LVIF_IMAGE the row gets -1 and so no icon, whereas a tree item falls back to image 0.
  it->setData(0, kImageRole, (item->mask & LVIF_IMAGE) ? item->iImage : -1);
  // Alignment is copied from the header at this moment, so add the columns before the rows.
  for (int c = 0; c < l->columnCount(); ++c) it->setTextAlignment(c, Qt::Alignment(l->headerItem()->textAlignment(c)));
  l->insertTopLevelItem(at, it);
  ApplyIcon(m_impl, it);
  return at;
}
BOOL CListCtrl::SetItemText(int item, int subItem, LPCTSTR text) {
  QTreeWidget* l = TreeOf(this);
  // Column 0 is accepted even while the list has no columns.
  if (!l || item < 0 || item >= l->topLevelItemCount() || subItem < 0 || subItem >= std::max(1, l->columnCount()))
    return FALSE;
  l->topLevelItem(item)->setText(subItem, Q(text));
  return TRUE;
}
CString CListCtrl::GetItemText(int item, int subItem) const {
  QTreeWidget* l = TreeOf(this);
  if (!l || item < 0 || item >= l->topLevelItemCount()) return CString();
  return CString(l->topLevelItem(item)->text(subItem).toStdWString());
}
BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
  QTreeWidget* l = TreeOf(this);
  if (!l || item < 0 || item >= l->topLevelItemCount()) return FALSE;
  l->topLevelItem(item)->setData(0, kDataRole, QVariant::fromValue<qlonglong>(static_cast<qlonglong>(data)));
  return TRUE;
}
DWORD_PTR CListCtrl::GetItemData(int item) const {
  QTreeWidget* l = TreeOf(this);
  if (!l || item < 0 || item >= l->topLevelItemCount()) return 0;
  return static_cast<DWORD_PTR>(l->topLevelItem(item)->data(0, kDataRole).toLongLong());
}
int CListCtrl::GetItemCount() const {
  QTreeWidget* l = TreeOf(this);
  return l ? l->topLevelItemCount() : 0;
}
BOOL CListCtrl::DeleteItem(int item) {
  QTreeWidget* l = TreeOf(this);
  if (!l || item < 0 || item >= l->topLevelItemCount()) return FALSE;
  // Taking the item out hands it over to this code, which therefore deletes it. Later rows move up
  // by one, so delete several rows from the highest index down.
  delete l->takeTopLevelItem(item);
  return TRUE;
}
BOOL CListCtrl::DeleteAllItems() {
  QTreeWidget* l = TreeOf(this);
  if (!l) return FALSE;
  l->clear();
  return TRUE;
}
// The search begins after start, so pass -1 to include row 0. When both flags are given a row must
// meet both; with neither, the next row is returned.
int CListCtrl::GetNextItem(int start, int flags) const {
  QTreeWidget* l = TreeOf(this);
  if (!l) return -1;
  for (int i = start + 1; i < l->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = l->topLevelItem(i);
    if ((flags & LVNI_SELECTED) && !it->isSelected()) continue;
    if ((flags & LVNI_FOCUSED) && l->currentItem() != it) continue;
    return i;
  }
  return -1;
}
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  const int i = GetNextItem(-1, LVNI_SELECTED);
  // A position is the row plus one, because row 0 would otherwise look like the null that ends the
  // walk.
  return i < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<std::intptr_t>(i + 1));
}
// Returns the row in pos and moves pos to the next selected one. If pos is 5 and row 7 is also
// selected, the result is 4 and pos becomes 8. The selection is read afresh on each call, so
// changing it or deleting rows during the walk alters what follows.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
  const int i = static_cast<int>(reinterpret_cast<std::intptr_t>(pos)) - 1;
  const int next = GetNextItem(i, LVNI_SELECTED);
  pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<std::intptr_t>(next + 1));
  return i;
}
UINT CListCtrl::GetSelectedCount() const {
  QTreeWidget* l = TreeOf(this);
  return l ? static_cast<UINT>(l->selectedItems().size()) : 0;
}
// This is the current row, which need not be selected.
int CListCtrl::GetSelectionMark() const {
  QTreeWidget* l = TreeOf(this);
  return (l && l->currentItem()) ? l->indexOfTopLevelItem(l->currentItem()) : -1;
}
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  QTreeWidget* l = TreeOf(this);
  if (!l) return FALSE;
  auto apply = [&](QTreeWidgetItem* it) {
    if (mask & LVIS_SELECTED) it->setSelected((state & LVIS_SELECTED) != 0);
    // NoUpdate moves the focus without touching the selection, which setCurrentItem would
    // otherwise change. A request to remove the focus is ignored.
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) l->setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
  };
  // Row -1 stands for all rows, as when selecting everything.
  if (item == -1) {
    for (int i = 0; i < l->topLevelItemCount(); ++i) apply(l->topLevelItem(i));
    return TRUE;
  }
  if (item < 0 || item >= l->topLevelItemCount()) return FALSE;
  apply(l->topLevelItem(item));
  return TRUE;
}
UINT CListCtrl::GetItemState(int item, UINT mask) const {
  QTreeWidget* l = TreeOf(this);
  if (!l || item < 0 || item >= l->topLevelItemCount()) return 0;
  QTreeWidgetItem* it = l->topLevelItem(item);
  return ((it->isSelected() ? LVIS_SELECTED : 0) | (l->currentItem() == it ? LVIS_FOCUSED : 0)) & mask;
}
BOOL CListCtrl::EnsureVisible(int item, BOOL) {
  QTreeWidget* l = TreeOf(this);
  if (!l || item < 0 || item >= l->topLevelItemCount()) return FALSE;
  l->scrollToItem(l->topLevelItem(item));
  return TRUE;
}
// The callback receives the two rows' item data, not their indices, plus the caller's data value.
// It has to give a consistent order, as std::stable_sort requires; rows it calls equal keep their
// places.
BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
  QTreeWidget* l = TreeOf(this);
  if (!l || !compare) return FALSE;
  // Taking the rows out loses the current item, so it is remembered and set again once they are
  // back, without selecting it.
  QTreeWidgetItem* current = l->currentItem();
  std::vector<QTreeWidgetItem*> items;
  while (l->topLevelItemCount() > 0) items.push_back(l->takeTopLevelItem(0));
  std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    return compare(static_cast<LPARAM>(a->data(0, kDataRole).toLongLong()),
                   static_cast<LPARAM>(b->data(0, kDataRole).toLongLong()), static_cast<LPARAM>(data)) < 0;
  });
  for (QTreeWidgetItem* it : items) l->addTopLevelItem(it);
  if (current) l->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
  return TRUE;
}
DWORD CListCtrl::SetExtendedStyle(DWORD style) {
  TreeState* st = State(m_impl);
  if (!st) return 0;
  // After the swap the parameter holds the old style, which is what the caller gets back.
  std::swap(st->exStyle, style);
  return style;
}
DWORD CListCtrl::GetExtendedStyle() const {
  TreeState* st = State(m_impl);
  return st ? st->exStyle : 0;
}
// The list has one image slot, so the kind of list asked for makes no difference. The caller gets
// the old list back and keeps ownership of both.
CImageList* CListCtrl::SetImageList(CImageList* list, int) {
  TreeState* st = State(m_impl);
  QTreeWidget* l = TreeOf(this);
  if (!st || !l) return nullptr;
  CImageList* old = st->images;
  st->images = list;
  if (list) l->setIconSize(QSize(list->Data()->cx, list->Data()->cy));
  for (int i = 0; i < l->topLevelItemCount(); ++i) ApplyIcon(m_impl, l->topLevelItem(i));
  return old;
}
int CListCtrl::HitTest(CPoint p, UINT* flags) const {
  LVHITTESTINFO info;
  info.pt = p;
  const int r = HitTest(&info);
  if (flags) *flags = info.flags;
  return r;
}
int CListCtrl::HitTest(LVHITTESTINFO* info) const {
  QTreeWidget* l = TreeOf(this);
  if (!l || !info) return -1;
  // The widget includes the header and the viewport begins below it, so this step also takes off
  // the header's height.
  const QPoint vp = l->viewport()->mapFrom(l, QPoint(info->pt.x, info->pt.y));
  QTreeWidgetItem* it = l->itemAt(vp);
  info->iItem = it ? l->indexOfTopLevelItem(it) : -1;
  info->iSubItem = it ? l->columnAt(vp.x()) : 0;
  // A hit on the icon is reported as a label hit too.
  info->flags = it ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
  return info->iItem;
}
BOOL CListCtrl::GetItemRect(int item, LPRECT rc, UINT) const {
  QTreeWidget* l = TreeOf(this);
  if (!l || !rc || item < 0 || item >= l->topLevelItemCount()) return FALSE;
  QRect r = l->visualItemRect(l->topLevelItem(item));
  r.translate(l->viewport()->mapTo(l, QPoint(0, 0)));
  *rc = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return TRUE;
}
int CListCtrl::GetTopIndex() const {
  QTreeWidget* l = TreeOf(this);
  if (!l) return 0;
  QTreeWidgetItem* it = l->itemAt(2, 2);
  // An empty list also gives 0, so check the item count before using the row.
  return it ? l->indexOfTopLevelItem(it) : 0;
}
int CListCtrl::GetCountPerPage() const {
  QTreeWidget* l = TreeOf(this);
  if (!l || l->topLevelItemCount() == 0) return 0;
  // The lower bound of 1 keeps the division below from dividing by zero. A viewport 205 high with
  // rows of 20 gives 10, leaving out the partly visible row.
  const int h = std::max(1, l->visualItemRect(l->topLevelItem(0)).height());
  return l->viewport()->height() / h;
}
// Goes through the rows in order, so the first of several rows with equal data is found.
int CListCtrl::FindItemByData(DWORD_PTR data) const {
  for (int i = 0; i < GetItemCount(); ++i)
    if (GetItemData(i) == data) return i;
  return -1;
}
