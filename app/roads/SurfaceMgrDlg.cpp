/*
 * Keeps a three-level tree in step with the document's surface groups and turns taps on it into
 * display flags. Group and surface items carry the raw address of their object and display items
 * an index from 0 to 2, so an item's depth must be known before its data is cast. FillTree merges
 * the document into the tree, dropping items of replaced objects before their data is followed. A
 * tap changes the flags, then RebuildSurfaces brings the surfaces up to date and UpdateCheckImages
 * redraws the icons from the flags.
 */
#include "app/roads/SurfaceMgrDlg.h"

#include <string>

#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/SurfaceLQ.h"
#include "app/roads/RoadsSeams.h"
#include "app/roads/RoadsSurfaces.h"
#include "app/roads/SurfaceSettingDlg.h"
#include "app/shell/LindquayApp.h"
#include "surface/api/kv.h"

using tw::roads::GetRoadsSeams;
using tw::roads::RoadFormat;
using tw::roads::RoadText;

namespace {

enum : UINT {
  kLoadTitle = 22004,
  kTitle = 28785,
  kContours = 28786,
  kEdges = 28787,
  kFaces = 28788,
  kReportTitle = 28789,
  kBuildFailed = 28790,
  kNotBuilt = 28791,
  kNoSurface = 28792,
  kStoreAs = 28793,
  kSaveFailed = 28800,
  kNameTooLong = 28801,
  kPathTooLong = 28802,
  kTipSettings = 28803,
  kTipVolumes = 28804,
  kTipLoad = 28805,
  kTipSave = 28806,
  // The buttons' own captions (the tips above are their hints).
  kCaptionVolumes = 28807,
  kCaptionSettings = 28808,
  kCaptionSave = 28809,
  kCaptionLoad = 28810,
};

}  // namespace

CSurfaceMgrDlg::CSurfaceMgrDlg(CWnd* parent) : CXGDialog(kTemplate, parent) {}

CSurfaceMgrDlg::~CSurfaceMgrDlg() = default;

BOOL CSurfaceMgrDlg::OnInitDialog() {
  SetTitle(RoadText(kTitle));
  SetHelpPage(L"surface_sets.htm");
  SetKeyLayout(2);
  CXGDialog::OnInitDialog();
  SetRightKey(GetAltRightKeyText2(), -1);
  EnsureControls();
  return TRUE;
}

// Can be called repeatedly: the tree and the buttons are each set up once, and nothing happens
// before the dialog has a window. FillTree calls it too, so the tree can be filled whichever comes
// first.
void CSurfaceMgrDlg::EnsureControls() {
  if (!GetSafeHwnd()) return;
  if (!m_tree.GetSafeHwnd()) {
    if (GetDlgItem(kTree)) m_tree.SubclassDlgItem(kTree, this);
    else
      m_tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                    CRect(0, 0, 10, 10), this, kTree);
    m_images.Create(16, 16, ILC_MASK, 16, 16);
    // The order fixes the image indexes used below: 0 for a display or surface that is off, 1 for
    // fully on, 2 for a surface with some displays on, 3 for a group.
    for (UINT icon : {2843u, 2841u, 2842u, 2844u})
      m_images.Add(::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(icon)));
    m_tree.SetImageList(&m_images, TVSIL_NORMAL);
  }
  if (!m_bButtonsReady) {
    const UINT buttons[4][3] = {{kVolume, kTipVolumes, kCaptionVolumes},
                                {kSettings, kTipSettings, kCaptionSettings},
                                {kSave, kTipSave, kCaptionSave},
                                {kLoad, kTipLoad, kCaptionLoad}};
    for (int i = 0; i < 4; ++i) {
      if (!GetDlgItem(buttons[i][0])) continue;
      m_buttons[i].SubclassDlgItem(buttons[i][0], this);
      m_buttons[i].Initialize(this, static_cast<int>(buttons[i][0]), 0, RoadText(buttons[i][1]), 0, 0, 12, 0, 32, 0);
      m_buttons[i].SetWindowText(RoadText(buttons[i][2]));
    }
    m_bButtonsReady = 1;
  }
}

// The first call passes 0 and builds the tree from nothing; later calls merge, which keeps the
// items already there and their expanded state.
void CSurfaceMgrDlg::RefreshTree() {
  FillTree(m_bTreeFilled);
  m_bTreeFilled = 1;
}

// Compares addresses and item text only and never follows the stored pointer, since the group
// behind an old item may already be deleted.
HTREEITEM CSurfaceMgrDlg::FindGroupItem(SurfacesLQ* group) {
  for (HTREEITEM item = m_tree.GetRootItem(); item;) {
    HTREEITEM next = m_tree.GetNextSiblingItem(item);
    if (m_tree.GetItemData(item) == reinterpret_cast<DWORD_PTR>(group)) return item;
    if (m_tree.GetItemText(item) == group->getName()) {
      // A group replaced by a new object of the same name: listed anew.
      m_tree.DeleteItem(item);
      return nullptr;
    }
    item = next;
  }
  return nullptr;
}

void CSurfaceMgrDlg::ListSurfaces(HTREEITEM groupItem, SurfacesLQ* group) {
  SurfaceCollectionLQ& surfaces = group->surfaces();
  // Address and name must both match, because a new surface can be allocated where a deleted one
  // was. The item's address is compared but not dereferenced; only surfaces from the live
  // collection are.
  const auto holds = [&](DWORD_PTR data, const CString& text) {
    for (POSITION sp = surfaces.GetStartPosition(); sp;) {
      CString name;
      SurfaceLQ* surface = nullptr;
      surfaces.GetNextAssoc(sp, name, surface);
      if (surface && reinterpret_cast<DWORD_PTR>(surface) == data && name == text) return true;
    }
    return false;
  };
  // A group listed before may have lost surfaces (a file read again replaces them all): their
  // items go before anything reads them.
  for (HTREEITEM item = m_tree.GetChildItem(groupItem); item;) {
    // The next sibling is fetched first, as a deleted item can no longer be asked for it.
    HTREEITEM next = m_tree.GetNextSiblingItem(item);
    if (!holds(m_tree.GetItemData(item), m_tree.GetItemText(item))) m_tree.DeleteItem(item);
    item = next;
  }
  for (POSITION sp = surfaces.GetStartPosition(); sp;) {
    CString name;
    SurfaceLQ* surface = nullptr;
    surfaces.GetNextAssoc(sp, name, surface);
    if (!surface) continue;
    bool listed = false;
    for (HTREEITEM item = m_tree.GetChildItem(groupItem); item && !listed; item = m_tree.GetNextSiblingItem(item))
      listed = m_tree.GetItemData(item) == reinterpret_cast<DWORD_PTR>(surface);
    if (listed) continue;
    HTREEITEM si = m_tree.InsertItem(name, 0, 0, groupItem, TVI_LAST);
    m_tree.SetItemData(si, reinterpret_cast<DWORD_PTR>(surface));
    // Each surface item gets its display children at once: OnIconTap and GetSelectedSurface
    // recognise a surface by having children but no grandchildren.
    AddDisplayItems(si);
  }
}

void CSurfaceMgrDlg::AddDisplayItems(HTREEITEM surfaceItem) {
  const UINT texts[3] = {kContours, kEdges, kFaces};
  for (int i = 0; i < 3; ++i) {
    HTREEITEM d = m_tree.InsertItem(RoadText(texts[i]), 0, 0, surfaceItem, TVI_LAST);
    // The position is also the index into kDisplayBits, so the order of texts must match that
    // array: contours 0x2000, edges 0x200, faces 0x1000.
    m_tree.SetItemData(d, static_cast<DWORD_PTR>(i));
  }
}

void CSurfaceMgrDlg::FillTree(int incremental) {
  EnsureControls();
  if (!m_tree.GetSafeHwnd()) return;
  if (!incremental) m_tree.DeleteAllItems();
  SurfacesCollectionLQ& groups = theLXDoc().surfaces();
  for (POSITION pos = groups.GetStartPosition(); pos;) {
    CString key;
    SurfacesLQ* group = nullptr;
    groups.GetNextAssoc(pos, key, group);
    if (!group) continue;
    if (HTREEITEM listed = FindGroupItem(group)) {
      ListSurfaces(listed, group);
      continue;
    }
    HTREEITEM gi = m_tree.InsertItem(key, 0, 0, TVI_ROOT, TVI_LAST);
    m_tree.SetItemImage(gi, 3, 3);
    m_tree.SetItemData(gi, reinterpret_cast<DWORD_PTR>(group));
    ListSurfaces(gi, group);
    // Expanding comes after the surfaces are added, since a tree item without children does not
    // expand. Groups already listed skip this and keep the state the user left them in.
    m_tree.Expand(gi, TVE_EXPAND);
  }
  UpdateCheckImages();
  m_bLayoutDirty = 1;
  Invalidate();
}

// Derives the icons from the flags alone, so it must run after a change of flags or items. With
// flags 0x2200, contours and edges are on and faces off: the count is 2 and the surface gets image
// 2. A count of 0 gives image 0 and a count of 3 gives image 1.
void CSurfaceMgrDlg::UpdateCheckImages() {
  if (!m_tree.GetSafeHwnd()) return;
  for (HTREEITEM g = m_tree.GetRootItem(); g; g = m_tree.GetNextSiblingItem(g)) {
    for (HTREEITEM s = m_tree.GetChildItem(g); s; s = m_tree.GetNextSiblingItem(s)) {
      auto* surface = reinterpret_cast<SurfaceLQ*>(m_tree.GetItemData(s));
      int on = 0;
      HTREEITEM d = m_tree.GetChildItem(s);
      if (!d || !surface) {
        m_tree.SetItemImage(s, 0, 0);
        continue;
      }
      for (; d; d = m_tree.GetNextSiblingItem(d)) {
        const DWORD_PTR which = m_tree.GetItemData(d);
        const bool set = which < 3 && (surface->loadAny() & kDisplayBits[which]) != 0;
        on += set ? 1 : 0;
        m_tree.SetItemImage(d, set ? 1 : 0, set ? 1 : 0);
      }
      const int image = on == 0 ? 0 : on == 3 ? 1 : 2;
      m_tree.SetItemImage(s, image, image);
    }
  }
}

// Finds the level from the children: grandchildren mean a group, children alone a surface, none a
// display item or an empty group. A return of 0 lets the tree handle the tap as usual, so a
// group's icon still selects it.
int CSurfaceMgrDlg::OnIconTap(HTREEITEM item) {
  if (!item) return 0;
  HTREEITEM child = m_tree.GetChildItem(item);
  if (child && m_tree.GetChildItem(child)) return 0;  // a group
  if (child) {
    auto* surface = reinterpret_cast<SurfaceLQ*>(m_tree.GetItemData(item));
    if (!surface) return 0;
    // The three display bits together: 0x2000 + 0x1000 + 0x200.
    const std::uint32_t all = 0x3200;
    const std::uint32_t flags = surface->loadAny();
    // With at least one display on, the tap turns all three off; otherwise it turns all three on.
    // Flags 0x2000 become 0, and the next tap gives 0x3200. The other bits of the flag word are
    // kept.
    surface->setLoadFlag(static_cast<int>((flags & all) ? (flags & ~all) : (flags | all)));
  } else {
    HTREEITEM parent = m_tree.GetParentItem(item);
    const DWORD_PTR which = m_tree.GetItemData(item);
    // An empty group has no child either: its data names no display.
    if (!parent || !m_tree.GetParentItem(parent) || which > 2) return 1;
    auto* surface = reinterpret_cast<SurfaceLQ*>(m_tree.GetItemData(parent));
    if (!surface) return 1;
    // Exclusive or flips just this display's bit and leaves the other two as they were.
    surface->setLoadFlag(static_cast<int>(surface->loadAny() ^ kDisplayBits[which]));
  }
  RebuildSurfaces(0);
  UpdateCheckImages();
  return 1;
}

// Goes through all the job's surfaces, not only the tapped one. A failure shows a message and the
// loop carries on, so several failures give several messages. Icon taps pass 0 for force; accepted
// surface settings pass 1.
void CSurfaceMgrDlg::RebuildSurfaces(int force) {
  tw::roads::RoadsUi& ui = *GetRoadsSeams().ui;
  ui.BeginWait();
  tw::roads::ForEachJobSurface([&](SurfaceLQ& surface) {
    if (!surface.Rebuild(force)) ui.Message(GetTitle(), RoadText(kBuildFailed));
  });
  ui.EndWait();
}

// Accepts a surface item or one of its display items, and returns the surface only when it is
// loaded. Otherwise the answer is null, and with report set a message tells an unbuilt surface
// from no surface selected.
SurfaceLQ* CSurfaceMgrDlg::GetSelectedSurface(int report) {
  HTREEITEM item = m_tree.GetSafeHwnd() ? m_tree.GetSelectedItem() : nullptr;
  SurfaceLQ* surface = nullptr;
  if (item) {
    HTREEITEM child = m_tree.GetChildItem(item);
    if (!child) {
      HTREEITEM parent = m_tree.GetParentItem(item);
      // A childless item must have a grandparent to be a display item. Without this test an empty
      // group would be taken for one.
      if (parent && m_tree.GetParentItem(parent)) surface = reinterpret_cast<SurfaceLQ*>(m_tree.GetItemData(parent));
    } else if (!m_tree.GetChildItem(child)) {
      surface = reinterpret_cast<SurfaceLQ*>(m_tree.GetItemData(item));
    }
  }
  UINT reason = kNoSurface;
  if (surface) {
    if (surface->getSurfaceLoaded()) return surface;
    reason = kNotBuilt;
  }
  if (report) GetRoadsSeams().ui->Message(GetTitle(), RoadText(reason));
  return nullptr;
}

void CSurfaceMgrDlg::OnTreeDblClk() {
  // Asked without a report, so a double tap on a group or an unbuilt surface passes silently.
  SurfaceLQ* surface = GetSelectedSurface(0);
  if (!surface) return;
  CString text;
  surface->GetReport(text);
  GetRoadsSeams().ui->ShowReport(RoadText(kReportTitle), text, GetHelpPage());
}

void CSurfaceMgrDlg::OnLoadSurfaceFile() {
  CLindquayApp* app = GetLindquayApp();
  const CString path =
      GetRoadsSeams().ui->BrowseFile(RoadText(kLoadTitle), 2, L"*.kvb", app ? app->GetDataPath() : CString());
  if (path.IsEmpty()) return;
  if (!theLXDoc().surfaces().AddSurfaceFile(path)) return;
  // A file read again replaces its group's surfaces: nothing may keep one that went.
  tw::roads::DropGoneSurfaces();
  // Merging is enough here: ListSurfaces removes the items of surfaces that the file replaced and
  // adds the new ones, while untouched groups stay as they are.
  FillTree(1);
}

void CSurfaceMgrDlg::OnSaveSurfaceFile() {
  SurfaceLQ* surface = GetSelectedSurface(1);
  if (!surface) return;
  tw::roads::RoadsUi& ui = *GetRoadsSeams().ui;
  CString storeName;
  if (!ui.AskText(GetTitle(), RoadFormat(kStoreAs, surface->getName()), storeName)) return;
  CLindquayApp* app = GetLindquayApp();
  const CString path = ui.BrowseFile(GetTitle(), 0x14, L"*.kvb", app ? app->GetJobFolder() : CString());
  if (path.IsEmpty()) return;
  std::string ansiName, ansiPath;
  // The engine takes narrow strings, so name and path are converted and checked first; one that is
  // too long ends the save with its own message before anything is written.
  switch (tw::roads::EngineFileArgs(storeName, path, &ansiName, &ansiPath)) {
    case tw::roads::EngineArgs::kNameTooLong: ui.Message(GetTitle(), RoadFormat(kNameTooLong, kMaxStoreName)); return;
    case tw::roads::EngineArgs::kPathTooLong: ui.Message(GetTitle(), RoadText(kPathTooLong)); return;
    default: break;
  }
  // The first argument names the surface in the engine, the last is the name typed for the file.
  // Any result but 1 counts as a failure.
  if (kvWriteKVBfile(surface->getNameChar(), ansiPath.c_str(), ansiName.c_str()) != 1) {
    ui.Message(GetTitle(), RoadFormat(kSaveFailed, path));
    return;
  }
  ui.ReportFileSaved(path);
}

bool CSurfaceMgrDlg::RunSurfaceSettings() {
  CSurfaceSettingDlg dlg(this);
  return dlg.DoModal() == IDOK;
}

void CSurfaceMgrDlg::OnSurfaceSettings() {
  // Forced, because the settings apply to all surfaces and a surface whose flags have not changed
  // must be built again too.
  if (RunSurfaceSettings()) RebuildSurfaces(1);
}

void CSurfaceMgrDlg::OnVolume() { tw::roads::ShowVolumeDialog(this); }

// Each entry's data is the raw address of a surface, so a box must be filled again once surfaces
// have been replaced. Only loaded surfaces are offered.
void CSurfaceMgrDlg::FillSurfaceCombo(CComboBox* box) {
  if (!box) return;
  box->ResetContent();
  SurfaceLQ* current = tw::roads::CurrentSurface();
  tw::roads::ForEachJobSurface([&](SurfaceLQ& surface) {
    if (!surface.getSurfaceLoaded()) return;
    // The index comes from AddString because a sorted box may insert the name anywhere, not just
    // at the end.
    const int index = box->AddString(surface.getName());
    box->SetItemData(index, reinterpret_cast<DWORD_PTR>(&surface));
    if (&surface == current) box->SetCurSel(index);
  });
  if (box->GetCount() > 0) {
    box->EnableWindow(TRUE);
    // When the current surface is not in the list, the first entry is selected, so a filled box
    // always has a choice; an empty one is disabled.
    if (box->GetCurSel() < 0) box->SetCurSel(0);
  } else {
    box->EnableWindow(FALSE);
  }
}

// Looks at groups and surfaces only. Display items are left out, as their data is a small index
// and not an address.
HTREEITEM CSurfaceMgrDlg::FindItem(const void* data) const {
  for (HTREEITEM g = m_tree.GetRootItem(); g; g = m_tree.GetNextSiblingItem(g)) {
    if (m_tree.GetItemData(g) == reinterpret_cast<DWORD_PTR>(data)) return g;
    for (HTREEITEM s = m_tree.GetChildItem(g); s; s = m_tree.GetNextSiblingItem(s))
      if (m_tree.GetItemData(s) == reinterpret_cast<DWORD_PTR>(data)) return s;
  }
  return nullptr;
}

void CSurfaceMgrDlg::OnCancel() {
  CXGDialog* opener = nullptr;
  if (m_pRefillCombo) {
    // The box is refilled before its dialog shows again, so it lists surfaces loaded or replaced
    // here. The pointer is then cleared, so a later close does not touch a box that may be gone.
    FillSurfaceCombo(m_pRefillCombo);
    opener = dynamic_cast<CXGDialog*>(m_pRefillCombo->GetParent());
    m_pRefillCombo = nullptr;
  }
  HideModeless();
  // Opened from a dialog (the road settings): back to it, else to the main menu.
  if (opener && opener->GetSafeHwnd()) opener->ShowModeless(1);
  else tw::roads::ReturnToMenu();
}

void CSurfaceMgrDlg::OnPaint() {
  CRect rc;
  const bool laid = PaintAndLayout(rc);
  if (!laid) return;
  GetClientRect(&rc);
  // This has to come first: the bottom of the rectangle it leaves is where the row of buttons
  // starts.
  RecalcLayout(&rc);
  const int h = GetKeyHeight();
  const int c = rc.Width() / 5;
  // Four buttons and the key share the width in fifths, with a gap of one pixel and a cap of 100.
  // For a width of 240, c is 48 and w is 47: the buttons start at 1, 49, 97 and 145, and the key
  // at 193 takes the remaining 46. From a width of 510 up the buttons stay at 100 and the key
  // takes the rest.
  const int w = c < 102 ? c - 1 : 100;
  const int y = rc.bottom - 1;
  const UINT order[4] = {kSettings, kVolume, kLoad, kSave};
  for (int i = 0; i < 4; ++i)
    if (CWnd* b = GetDlgItem(order[i])) b->MoveWindow(rc.left + 1 + i * (w + 1), y, w, h);
  if (CButton* key = GetKey(1)) key->MoveWindow(rc.left + 4 * w + 5, y, rc.right - 1 - (rc.left + 4 * w + 5), h);
  if (m_tree.GetSafeHwnd()) m_tree.MoveWindow(rc.left + 1, rc.top + 1, rc.Width() - 2, rc.Height() - 3);
}

BOOL CSurfaceMgrDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<std::uintptr_t>(wParam));
  if (code == BN_CLICKED || code == 0) {
    switch (id) {
      case kSettings: OnSurfaceSettings(); return TRUE;
      case kVolume: OnVolume(); return TRUE;
      case kLoad: OnLoadSurfaceFile(); return TRUE;
      case kSave: OnSaveSurfaceFile(); return TRUE;
      default: break;
    }
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

BOOL CSurfaceMgrDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  // Notifications from other controls go to the base class. Those of the tree all end here with
  // result 0, which lets the control carry on with its default action.
  if (!hdr || hdr->idFrom != kTree) return CXGDialog::OnNotify(wParam, lParam, result);
  *result = 0;
  if (hdr->code == static_cast<UINT>(NM_DBLCLK)) OnTreeDblClk();
  return TRUE;
}

// Sees the press before the tree does. When OnIconTap handles it, the message is swallowed, so
// switching a display does not move the selection.
BOOL CSurfaceMgrDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_LBUTTONDOWN && m_tree.GetSafeHwnd() && msg->hwnd == m_tree.GetSafeHwnd()) {
    UINT flags = 0;
    // The casts to short keep the sign, as mouse coordinates can be negative.
    const CPoint p(static_cast<int>(static_cast<short>(LOWORD(msg->lParam))),
                   static_cast<int>(static_cast<short>(HIWORD(msg->lParam))));
    HTREEITEM item = m_tree.HitTest(p, &flags);
    if (item && flags == TVHT_ONITEMICON && OnIconTap(item)) return TRUE;
  }
  return CXGDialog::PreTranslateMessage(msg);
}
