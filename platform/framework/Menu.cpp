// Popup menus over QMenu.

#include "platform/framework/Menu.h"

#include <QAction>
#include <QMenu>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/framework/internal/Bridge.h"

namespace tw::detail {

// Keeps popup menus as plain item lists and turns a list into a Qt menu just for the time it is on
// screen. A CMenu holds a number as its handle, and g_menus maps that number to the items, so the
// editing methods go through Data and mostly Find before they touch an entry. TrackPopupMenu has
// Build fill a fresh QMenu, recursing into submenus by handle, then runs it and reports the chosen
// id. g_menuMutex guards the maps and the handle counter, not the item lists.
struct MenuItem {
  UINT flags = 0;
  UINT_PTR id = 0;
  std::wstring text;
};
struct MenuData {
  std::vector<MenuItem> items;
  CMenu* owner = nullptr;
};

namespace {
std::mutex g_menuMutex;
std::map<std::uintptr_t, std::unique_ptr<MenuData>> g_menus;
// The wrapper must let go of its handle first: ~CMenu calls DestroyMenu, which would erase a menu
// that the wrapper merely points to.
struct MenuWrapperDeleter {
  void operator()(CMenu* m) const {
    m->Detach();
    delete m;
  }
};
std::map<std::uintptr_t, std::unique_ptr<CMenu, MenuWrapperDeleter>> g_menuWrappers;
// Handles count up from here and are not reused, so a handle to a destroyed menu does not match a
// later one.
std::uintptr_t g_nextMenu = 0x10;

// The lock covers the lookup alone and is not recursive, so callers must not hold g_menuMutex. The
// result stays valid until DestroyMenu erases the entry; adding menus does not move it.
MenuData* Data(HMENU h) {
  std::lock_guard<std::mutex> lock(g_menuMutex);
  const auto it = g_menus.find(reinterpret_cast<std::uintptr_t>(h));
  return it == g_menus.end() ? nullptr : it->second.get();
}

// Without MF_BYPOSITION the item is a command id, and separators and submenus are skipped; the
// first duplicate wins. A null menu gives -1, which spares callers a check of their own.
int Find(MenuData* d, UINT item, UINT flags) {
  if (!d) return -1;
  if (flags & MF_BYPOSITION) return item < d->items.size() ? static_cast<int>(item) : -1;
  for (std::size_t i = 0; i < d->items.size(); ++i)
    if (!(d->items[i].flags & (MF_SEPARATOR | MF_POPUP)) && d->items[i].id == item) return static_cast<int>(i);
  return -1;
}

void Build(QMenu* q, MenuData* d) {
  for (const MenuItem& it : d->items) {
    if (it.flags & MF_SEPARATOR) {
      q->addSeparator();
      continue;
    }
    const QString text = StripMnemonic(QString::fromStdWString(it.text)).replace('\t', "    ");
    if (it.flags & MF_POPUP) {
      QMenu* sub = q->addMenu(text);
      if (MenuData* sd = Data(reinterpret_cast<HMENU>(it.id))) Build(sub, sd);
      continue;
    }
    QAction* a = q->addAction(text);
    // TrackPopupMenu reads the id back from here after the choice.
    a->setData(QVariant::fromValue<qulonglong>(it.id));
    a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
    if (it.flags & MF_CHECKED) {
      a->setCheckable(true);
      a->setChecked(true);
    }
  }
}
}  // namespace
}  // namespace tw::detail

using namespace tw::detail;

CMenu::CMenu() = default;
CMenu::~CMenu() { DestroyMenu(); }

BOOL CMenu::CreatePopupMenu() {
  // The old menu goes first, outside the lock, because DestroyMenu takes the same mutex.
  DestroyMenu();
  std::lock_guard<std::mutex> lock(g_menuMutex);
  const std::uintptr_t h = g_nextMenu++;
  g_menus[h] = std::make_unique<MenuData>();
  g_menus[h]->owner = this;
  m_hMenu = reinterpret_cast<HMENU>(h);
  return TRUE;
}

// Submenus are separate entries and stay registered until destroyed through their own handles.
BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  std::lock_guard<std::mutex> lock(g_menuMutex);
  g_menus.erase(reinterpret_cast<std::uintptr_t>(m_hMenu));
  m_hMenu = nullptr;
  return TRUE;
}

BOOL CMenu::Attach(HMENU menu) {
  if (!Data(menu)) return FALSE;
  m_hMenu = menu;
  return TRUE;
}
HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  m_hMenu = nullptr;
  return h;
}
CMenu* CMenu::FromHandle(HMENU menu) {
  MenuData* d = Data(menu);
  if (!d) return nullptr;
  if (d->owner && d->owner->m_hMenu == menu) return d->owner;
  std::lock_guard<std::mutex> lock(g_menuMutex);
  // Later calls for the same handle return the same wrapper. g_menuWrappers owns it, so callers
  // must not delete it.
  auto& w = g_menuWrappers[reinterpret_cast<std::uintptr_t>(menu)];
  if (!w) w.reset(new CMenu);
  w->m_hMenu = menu;
  return w.get();
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, LPCTSTR text) {
  MenuData* d = Data(m_hMenu);
  if (!d) return FALSE;
  d->items.push_back({flags, idOrPopup, text ? text : L""});
  return TRUE;
}
BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCTSTR text) {
  MenuData* d = Data(m_hMenu);
  if (!d) return FALSE;
  int at = Find(d, position, flags);
  // No match means append: position 7 in a menu of three gives -1, then 3.
  if (at < 0) at = static_cast<int>(d->items.size());
  // MF_BYPOSITION tells how to look up and is not part of the item's state.
  d->items.insert(d->items.begin() + at, MenuItem{flags & ~MF_BYPOSITION, idOrPopup, text ? text : L""});
  return TRUE;
}
BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCTSTR text) {
  MenuData* d = Data(m_hMenu);
  const int at = Find(d, position, flags);
  if (at < 0) return FALSE;
  d->items[static_cast<std::size_t>(at)] = MenuItem{flags & ~MF_BYPOSITION, idOrPopup, text ? text : L""};
  return TRUE;
}
BOOL CMenu::DeleteMenu(UINT position, UINT flags) {
  MenuData* d = Data(m_hMenu);
  const int at = Find(d, position, flags);
  if (at < 0) return FALSE;
  d->items.erase(d->items.begin() + at);
  return TRUE;
}
// The check argument carries both the lookup mode and the new mark. Flags 0x0009 with check 0
// become 0x0001, and the old mark 0x0008 is returned.
UINT CMenu::CheckMenuItem(UINT item, UINT check) {
  MenuData* d = Data(m_hMenu);
  const int at = Find(d, item, check);
  if (at < 0) return static_cast<UINT>(-1);
  UINT& f = d->items[static_cast<std::size_t>(at)].flags;
  const UINT old = f & MF_CHECKED;
  f = (f & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}
UINT CMenu::EnableMenuItem(UINT item, UINT enable) {
  MenuData* d = Data(m_hMenu);
  const int at = Find(d, item, enable);
  if (at < 0) return static_cast<UINT>(-1);
  UINT& f = d->items[static_cast<std::size_t>(at)].flags;
  const UINT old = f & (MF_GRAYED | MF_DISABLED);
  f = (f & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return old;
}
UINT CMenu::GetMenuState(UINT item, UINT flags) const {
  MenuData* d = Data(m_hMenu);
  const int at = Find(d, item, flags);
  return at < 0 ? static_cast<UINT>(-1) : d->items[static_cast<std::size_t>(at)].flags;
}
int CMenu::GetMenuItemCount() const {
  MenuData* d = Data(m_hMenu);
  return d ? static_cast<int>(d->items.size()) : -1;
}
UINT CMenu::GetMenuItemID(int position) const {
  MenuData* d = Data(m_hMenu);
  if (!d || position < 0 || position >= static_cast<int>(d->items.size())) return static_cast<UINT>(-1);
  const MenuItem& it = d->items[static_cast<std::size_t>(position)];
  if (it.flags & MF_POPUP) return static_cast<UINT>(-1);
  return (it.flags & MF_SEPARATOR) ? 0 : static_cast<UINT>(it.id);
}
int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const {
  MenuData* d = Data(m_hMenu);
  const int at = Find(d, item, flags);
  text = at < 0 ? CString() : CString(d->items[static_cast<std::size_t>(at)].text);
  return text.GetLength();
}
CMenu* CMenu::GetSubMenu(int position) const {
  MenuData* d = Data(m_hMenu);
  if (!d || position < 0 || position >= static_cast<int>(d->items.size())) return nullptr;
  const MenuItem& it = d->items[static_cast<std::size_t>(position)];
  return (it.flags & MF_POPUP) ? FromHandle(reinterpret_cast<HMENU>(it.id)) : nullptr;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect) {
  return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  MenuData* d = Data(menu);
  if (!d || EndingModals()) return FALSE;
  EnsureApplication();
  QMenu q(WidgetOf(owner));
  Build(&q, d);
  // The size is known once the items are in. Centred on x = 300, a menu 120 wide starts at 240.
  const QSize sz = q.sizeHint();
  QPoint at(x, y);
  if (flags & TPM_CENTERALIGN) at.rx() -= sz.width() / 2;
  else if (flags & TPM_RIGHTALIGN) at.rx() -= sz.width();
  if (flags & TPM_VCENTERALIGN) at.ry() -= sz.height() / 2;
  else if (flags & TPM_BOTTOMALIGN) at.ry() -= sz.height();
  QAction* chosen = q.exec(at);
  const UINT id = chosen ? static_cast<UINT>(chosen->data().toULongLong()) : 0;
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(id);
  // The message carries the low 16 bits of the id; id 0 is not sent.
  if (id && owner && !(flags & TPM_NONOTIFY)) ::PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
  return chosen ? TRUE : FALSE;
}
