/*
 * Runs a dialog with a tree of device folders, a list of the chosen folder's matching files and,
 * when saving, a name field. OnInitDialog reads the tree only along the way to the start folder;
 * OnNotify reads other folders when they are expanded. A new tree selection goes to
 * OnFolderChanged, which drops the chosen file and refills the list, and SelectFile then sets the
 * name and full path. Paths are made by plain joining, so a folder must end in a backslash. OnOK
 * makes the last checks and can keep the dialog open.
 */
#include "app/shell/FileBrowseDlg.h"

#include <algorithm>

#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/system/SystemTime.h"
#include "tools/base/EditEx.h"

namespace {
constexpr UINT kTree = 2824, kList = 2825, kNameLabel = 2823, kNameField = 2822, kViewKey = CXGDialog::kMiddleKey;
// Each tree item carries one of these as its item data. kFolderUnread means the folder's only
// child is a kPlaceholder item, there so that the control offers to expand it; the real
// sub-folders replace it on the first expansion.
constexpr DWORD_PTR kRoot = 0, kFolderRead = 1, kFolderUnread = 2, kPlaceholder = 3;

std::vector<CString> SplitFilter(const CString& filter) {
  std::vector<CString> parts;
  int start = 0;
  for (;;) {
    const int comma = filter.Find(L',', start);
    // Without a further comma the rest of the text is the last part, so "*.csv,*.txt" gives two
    // parts and an empty filter gives one empty part, which filebrowse_listFiles skips.
    parts.push_back(comma < 0 ? filter.Mid(start) : filter.Mid(start, comma - start));
    if (comma < 0) break;
    start = comma + 1;
  }
  return parts;
}

// Stops at the first visible sub-folder. A folder holding only internal folders counts as having
// none and so gets no placeholder in the tree.
bool HasSubfolder(const CString& path) {
  for (const auto& e : tw::FindFiles((path + L"*").str()))
    if (e.directory && !filebrowse_isInternalFolder(CString(e.name.c_str()))) return true;
  return false;
}
}  // namespace

std::vector<FileBrowseEntry> filebrowse_listFiles(const CString& folder, const CString& filter) {
  std::vector<FileBrowseEntry> files;
  for (CString pattern : SplitFilter(filter)) {
    // Blanks around a comma are allowed: "*.csv, *.txt" works like "*.csv,*.txt".
    pattern.Trim();
    if (pattern.IsEmpty()) continue;
    for (const auto& e : tw::FindFiles((folder + pattern).str())) {
      if (e.directory) continue;
      const CString name(e.name.c_str());
      // A file that two patterns match is still one file.
      if (std::any_of(files.begin(), files.end(), [&](const FileBrowseEntry& f) { return f.name == name; })) continue;
      files.push_back(FileBrowseEntry{name, e.size, e.lastWrite});
    }
  }
  // Names that differ only in case compare as equal here, and the stable sort keeps them in the
  // order they were found.
  std::stable_sort(files.begin(), files.end(),
                   [](const FileBrowseEntry& a, const FileBrowseEntry& b) { return a.name.CompareNoCase(b.name) < 0; });
  return files;
}

CString filebrowse_extension(const CString& path) {
  const int dot = path.ReverseFind(L'.');
  const int slash = path.ReverseFind(L'\\');
  // A "." of a folder name is no extension of the file.
  if (dot < 0 || dot < slash) return CString();
  CString ext = path.Mid(dot + 1);
  ext.MakeLower();
  return ext;
}

CString filebrowse_formatSize(unsigned long size) {
  CString s;
  // The unit is chosen before rounding: 1536 bytes is 1.5 and shows as "2 KB", while 1048575 bytes
  // is still below one megabyte and shows as "1024 KB".
  if (size / 1024.0 < 1.0) s.Format(L"%lu bytes", size);
  else if (size / 1048576.0 < 1.0) s.Format(L"%.0f KB", size / 1024.0);
  else s.Format(L"%.0f MB", size / 1048576.0);
  return s;
}

bool filebrowse_isInternalFolder(const CString& name) { return !name.IsEmpty() && name[0] == L'.'; }

// The set includes both slashes and the colon, so a typed name cannot carry a path into another
// folder.
bool filebrowse_hasForbiddenChar(const CString& name) { return name.FindOneOf(L"*?\\/:\"'<>|") >= 0; }

CString filebrowse_saveName(const CString& name, const CString& filter) {
  // With the filter "*.csv" the name "points" becomes "points.csv", while "points.txt" stays as
  // typed. A filter without a dot has no extension to give.
  if (name.Find(L'.') >= 0 || filter == L"*" || filter.Find(L'.') < 0) return name;
  CString ext = filter;
  ext.Remove(L'*');
  return name + ext;
}

CFileBrowse::CFileBrowse(CWnd* parent) : CXGDialog(2801, parent) {}

// The name field's wrapper is created in OnInitDialog and owned here; it is null if the dialog was
// never shown.
CFileBrowse::~CFileBrowse() { delete m_pName; }

CTreeCtrl* CFileBrowse::Tree() const { return static_cast<CTreeCtrl*>(GetDlgItem(kTree)); }
CListCtrl* CFileBrowse::List() const { return static_cast<CListCtrl*>(GetDlgItem(kList)); }

void CFileBrowse::ReportFileSaved() {
  CString text;
  text.Format(ShellText(28544), m_strFilePath.GetString());
  ShellShowMessage(GetTitle(), text);
}

// Climbs from the item to the root, putting each name in front: "Jobs" below "Data" gives
// "\Data\Jobs\". The root's own label is no folder name, so the walk stops there and the root
// alone gives "\".
CString CFileBrowse::GetItemPath(HTREEITEM item) const {
  CTreeCtrl* tree = Tree();
  CString path;
  for (HTREEITEM i = item; i; i = tree->GetParentItem(i)) {
    const DWORD_PTR kind = tree->GetItemData(i);
    if (kind != kFolderRead && kind != kFolderUnread) break;
    path = tree->GetItemText(i) + L"\\" + path;
  }
  return L"\\" + path;
}

// Adds the sub-folders of path below parent and goes deeper only where the start folder lies. With
// m_strFolder "\Data\Jobs\", "\Data\" and "\Data\Jobs\" are read at once, while "\Temp\" gets at
// most a placeholder. This keeps opening the dialog from reading the whole device.
void CFileBrowse::FillFolderTree(const CString& path, HTREEITEM parent) {
  CTreeCtrl* tree = Tree();
  for (const auto& e : tw::FindFiles((path + L"*").str())) {
    if (!e.directory) continue;
    const CString name(e.name.c_str());
    if (filebrowse_isInternalFolder(name)) continue;
    HTREEITEM item = tree->InsertItem(name, 2, 2, parent, TVI_LAST);
    // A folder without visible sub-folders keeps this mark, so expanding it never triggers another
    // read.
    tree->SetItemData(item, kFolderRead);
    const CString itemPath = path + name + L"\\";
    if (itemPath.CompareNoCase(m_strFolder) == 0) m_hStart = item;
    // The closing backslash in itemPath matters: "\Data\" is no prefix of "\Database\", though
    // "\Data" would be.
    if (m_strFolder.GetLength() >= itemPath.GetLength() &&
        m_strFolder.Left(itemPath.GetLength()).CompareNoCase(itemPath) == 0) {
      FillFolderTree(itemPath, item);
    } else if (HasSubfolder(itemPath)) {
      HTREEITEM more = tree->InsertItem(L"More", 2, 2, item, TVI_LAST);
      tree->SetItemData(more, kPlaceholder);
      tree->SetItemData(item, kFolderUnread);
    }
  }
}

void CFileBrowse::FillFileList() {
  CListCtrl* list = List();
  if (!list) return;
  list->DeleteAllItems();
  int row = 0;
  for (const auto& f : filebrowse_listFiles(m_strFolder, m_strFilter)) {
    list->InsertItem(row, f.name);
    // Columns move up when one is left out: with FB_NO_SIZE the date lands in column 1. The order
    // must match the InsertColumn calls in OnInitDialog.
    int col = 1;
    if (!(m_nMode & FB_NO_SIZE))
      list->SetItemText(row, col++, filebrowse_formatSize(static_cast<unsigned long>(f.size)));
    if (!(m_nMode & FB_NO_DATE)) {
      SYSTEMTIME st{};
      CString when;
      // A time that cannot be converted leaves the date cell empty; the file is still listed.
      if (FileTimeToSystemTime(&f.lastWrite, &st))
        when.Format(L"%04d-%02d-%02d %02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute);
      list->SetItemText(row, col, when);
    }
    ++row;
  }
}

// Switches the confirming key and the view key together, since both need a chosen file or a name.
// A key that does not exist is passed over.
void CFileBrowse::EnableKeys(BOOL on) {
  if (CButton* k = GetKey(0)) k->EnableWindow(on);
  if (CButton* k = GetKey(2)) k->EnableWindow(on);
}

BOOL CFileBrowse::OnInitDialog() {
  if (GetHelpPage().IsEmpty()) SetHelpPage(L"File_Browser.htm");
  if (m_nMode & FB_VIEW) {
    SetKeyLayout(3);
    SetMiddleKey(ShellText(28535), -1);
  } else {
    SetKeyLayout(1);
  }
  // When several mode flags are set, folder wins over open, and open over save.
  SetLeftKey(ShellText((m_nMode & FB_FOLDER) ? 28536 : (m_nMode & FB_OPEN) ? 28537 : 28538), -1);
  CXGDialog::OnInitDialog();
  // FillFolderTree compares this text with item paths that end in a backslash; without one the
  // start folder would not be found.
  if (!m_strFolder.IsEmpty() && m_strFolder.Right(1) != L"\\") m_strFolder += L"\\";
  if (const int slash = m_strFileName.ReverseFind(L'\\'); slash >= 0) m_strFileName = m_strFileName.Mid(slash + 1);
  CTreeCtrl* tree = Tree();
  // Clears the images of an earlier showing, so that Create starts from an empty list.
  m_images.DeleteImageList();
  m_images.Create(16, 16, ILC_COLOR | ILC_MASK, 3, 0);
  for (UINT icon : {2894u, 2891u, 2893u}) m_images.Add(::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(icon)));
  tree->SetImageList(&m_images, TVSIL_NORMAL);
  // The file list's columns come first: selecting the start folder below lists its files.
  if (m_nMode & (FB_OPEN | FB_SAVE)) {
    CListCtrl* list = List();
    list->InsertColumn(0, ShellText(22339), LVCFMT_LEFT, 120);
    int col = 1;
    if (!(m_nMode & FB_NO_SIZE)) list->InsertColumn(col++, ShellText(22340), LVCFMT_LEFT, 60);
    if (!(m_nMode & FB_NO_DATE)) list->InsertColumn(col, ShellText(22341), LVCFMT_LEFT, 120);
  }
  HTREEITEM root = tree->InsertItem(ShellText(22338), 0, 0, TVI_ROOT, TVI_LAST);
  tree->SetItemData(root, kRoot);
  FillFolderTree(L"\\", root);
  tree->Expand(root, TVE_EXPAND);
  // m_hStart is set by FillFolderTree only when the start folder was found. Otherwise nothing is
  // selected and m_strFolder stays as the caller gave it.
  if (m_hStart) {
    tree->EnsureVisible(m_hStart);
    tree->Expand(m_hStart, TVE_EXPAND);
    tree->SelectItem(m_hStart);
    tree->SetItemState(m_hStart, TVIS_BOLD, TVIS_BOLD);
    m_hBold = m_hStart;
    // The folder was matched ignoring case, so its path is read back to take on the tree's
    // spelling.
    m_strFolder = GetItemPath(m_hStart);
  }
  // This fills the list also when no start folder was found and so no selection did it.
  if (m_nMode & (FB_OPEN | FB_SAVE)) FillFileList();
  // There is no file to confirm yet, whereas in folder mode the current folder can be confirmed at
  // once.
  if (!(m_nMode & FB_FOLDER)) EnableKeys(FALSE);
  delete m_pName;
  m_pName = new CEditEx;
  m_pName->SubclassDlgItem(kNameField, this);
  if (m_nMode & FB_SAVE) {
    if (!m_strFileName.IsEmpty()) {
      EnableKeys(TRUE);
      m_strFilePath = m_strFolder + m_strFileName;
      m_pName->SetWindowText(m_strFileName);
      m_pName->SetSel(0, -1);
    }
    m_pName->SetFocus();
  }
  m_pName->Init(256);
  m_bLayoutDirty = 1;
  // FALSE leaves the focus where save mode put it; TRUE would let the framework move it to the
  // first control.
  return FALSE;
}

void CFileBrowse::OnPaint() {
  CRect r;
  if (!PaintAndLayout(r)) return;
  const bool nameRow = (m_nMode & FB_SAVE) != 0;
  const int f = 20;
  CWnd* tree = GetDlgItem(kTree);
  CWnd* list = GetDlgItem(kList);
  int nameY;
  if (m_nMode & FB_FOLDER) {
    tree->MoveWindow(r.left + 1, r.top + 1, r.Width() - 2, r.Height() - 2);
    list->ShowWindow(SW_HIDE);
    nameY = r.bottom;
  } else {
    // Tree and list share the height equally, less the name row when saving. At a height of 300
    // that gives (300 - 20 - 2) / 2 - 2 = 137 each, and the name row starts at 277 and ends at
    // 297.
    const int h = nameRow ? (r.Height() - f - 2) / 2 - 2 : r.Height() / 2 - 2;
    tree->MoveWindow(r.left + 1, r.top + 1, r.Width() - 2, h);
    list->MoveWindow(r.left + 1, r.top + h + 2, r.Width() - 2, h);
    nameY = r.top + 2 * h + 3;
  }
  CWnd* label = GetDlgItem(kNameLabel);
  CWnd* field = GetDlgItem(kNameField);
  label->ShowWindow(nameRow ? SW_SHOW : SW_HIDE);
  field->ShowWindow(nameRow ? SW_SHOW : SW_HIDE);
  if (nameRow) {
    label->MoveWindow(r.left + 8, nameY, 90, f);
    field->MoveWindow(r.left + 98, nameY, r.right - 1 - (r.left + 98), f);
  }
}

void CFileBrowse::OnFolderChanged(HTREEITEM item) {
  CTreeCtrl* tree = Tree();
  m_strFolder = GetItemPath(item);
  // The chosen file belonged to the folder just left, so its name and path must not outlive the
  // change.
  m_strFileName.Empty();
  m_strFilePath.Empty();
  if (m_nMode & (FB_OPEN | FB_SAVE)) FillFileList();
  if (m_hBold) tree->SetItemState(m_hBold, 0, TVIS_BOLD);
  tree->SetItemState(item, TVIS_BOLD, TVIS_BOLD);
  // OnNotify compares with m_hBold to tell whether a selection is really a new folder.
  m_hBold = item;
  // When saving, the keys stay as they are, because the typed name is still in its field and OnOK
  // joins it to the new folder.
  if (m_nMode & FB_OPEN) EnableKeys(FALSE);
}

// Walks down from the root one name at a time, ignoring case; "\" alone selects the root. A
// missing name ends the walk with false and leaves the selection as it was.
bool CFileBrowse::SelectFolder(const CString& path) {
  CTreeCtrl* tree = Tree();
  HTREEITEM item = tree->GetRootItem();
  CString rest = path;
  rest.Trim(L"\\");
  while (!rest.IsEmpty() && item) {
    const int slash = rest.Find(L'\\');
    const CString part = slash < 0 ? rest : rest.Left(slash);
    rest = slash < 0 ? CString() : rest.Mid(slash + 1);
    // An unread folder holds only its placeholder, so an expansion notice is sent through OnNotify
    // to load the real children before they are searched.
    if (tree->GetItemData(item) == kFolderUnread) {
      LRESULT r = 0;
      NMTREEVIEW nm{};
      nm.hdr.code = TVN_ITEMEXPANDING;
      nm.hdr.idFrom = kTree;
      nm.itemNew.hItem = item;
      OnNotify(kTree, reinterpret_cast<LPARAM>(&nm), &r);
    }
    HTREEITEM found = nullptr;
    for (HTREEITEM c = tree->GetChildItem(item); c; c = tree->GetNextSiblingItem(c))
      if (tree->GetItemText(c).CompareNoCase(part) == 0) found = c;
    item = found;
  }
  if (!item) return false;
  tree->SelectItem(item);
  // Selecting the item may already have run OnFolderChanged through TVN_SELCHANGED; the comparison
  // avoids doing it twice.
  if (GetItemPath(item).CompareNoCase(m_strFolder) != 0) OnFolderChanged(item);
  return true;
}

// Needs the exact name as listed, case included. When it is not found, the earlier choice stays.
bool CFileBrowse::SelectFile(const CString& name) {
  CListCtrl* list = List();
  for (int i = 0; list && i < list->GetItemCount(); ++i)
    if (list->GetItemText(i, 0) == name) {
      list->SetItemState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      m_strFileName = name;
      m_strFilePath = m_strFolder + name;
      if ((m_nMode & FB_SAVE) && m_pName) m_pName->SetWindowText(name);
      EnableKeys(TRUE);
      return true;
    }
  return false;
}

BOOL CFileBrowse::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (hdr->idFrom == kTree) {
    CTreeCtrl* tree = Tree();
    auto* nm = reinterpret_cast<NMTREEVIEW*>(lParam);
    if (hdr->code == TVN_ITEMEXPANDING) {
      HTREEITEM item = nm->itemNew.hItem;
      if (tree->GetItemData(item) == kFolderUnread) {
        // The placeholder goes first, or it would stay among the real folders. Marking the item as
        // read afterwards prevents a second fill with duplicates.
        if (HTREEITEM child = tree->GetChildItem(item)) tree->DeleteItem(child);
        FillFolderTree(GetItemPath(item), item);
        tree->SetItemData(item, kFolderRead);
      }
      *result = 0;
      return TRUE;
    }
    if (hdr->code == TVN_SELCHANGED) {
      // The bold item is already the current folder; handling it again would throw away the chosen
      // file.
      if (nm->itemNew.hItem && nm->itemNew.hItem != m_hBold) OnFolderChanged(nm->itemNew.hItem);
      return TRUE;
    }
    if (hdr->code == NM_CLICK && (m_nMode & FB_OPEN)) EnableKeys(FALSE);
    if (hdr->code == NM_DBLCLK && (m_nMode & FB_FOLDER)) OnOK();
    return TRUE;
  }
  if (hdr->idFrom == kList && (hdr->code == NM_CLICK || hdr->code == NM_DBLCLK)) {
    CListCtrl* list = List();
    const int sel = list->GetNextItem(-1, LVNI_SELECTED);
    // A click on an empty part of the list gives -1 and changes nothing.
    if (sel >= 0) {
      SelectFile(list->GetItemText(sel, 0));
      if (hdr->code == NM_DBLCLK && (m_nMode & (FB_OPEN | FB_SAVE))) OnOK();
    }
    return TRUE;
  }
  return CXGDialog::OnNotify(wParam, lParam, result);
}

BOOL CFileBrowse::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  if (id == kNameField && (code == EN_CHANGE || code == EN_KILLFOCUS)) {
    CString text;
    GetDlgItemText(kNameField, text);
    // The keys follow the field while a name is typed, so an empty name cannot be confirmed by
    // key.
    EnableKeys(!text.IsEmpty());
    return TRUE;
  }
  if (id == kViewKey) {
    std::string bytes;
    if (GetFileAttributes(m_strFilePath) == INVALID_FILE_ATTRIBUTES) return TRUE;
    const auto files = tw::FindFiles(m_strFilePath.str());
    // Larger files are refused before anything is read; exactly 500000 bytes still passes.
    if (!files.empty() && files.front().size > 500000) {
      ShellShowMessage(GetTitle(), ShellText(28542));
      return TRUE;
    }
    // The program's own viewer has the first try. Without an application object, or when ViewFile
    // returns 0, the file is shown as UTF-8 text in a prompt.
    if (CLindquayApp* app = GetLindquayApp();
        app && app->GetCogoServices().ViewFile(this, m_strFilePath, ShellText(28543), GetHelpPage()))
      return TRUE;
    if (tw::ReadFileBytes(m_strFilePath.str(), bytes)) {
      CPrompt viewer(ShellText(28543), this);
      viewer.ShowMessage(CString::FromUtf8(bytes));
    }
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

void CFileBrowse::OnOK() {
  if (m_nMode & FB_SAVE) {
    GetDlgItemText(kNameField, m_strName);
    // The extension is added before the checks, so that the test for an existing file sees the
    // final name.
    m_strName = filebrowse_saveName(m_strName, m_strFilter);
    m_strFileName = m_strName;
    m_strFilePath = m_strFolder + m_strName;
    if (m_strName.IsEmpty()) return;
    if (filebrowse_hasForbiddenChar(m_strName) || !tw::IsSafeName(m_strName.str())) {
      ShellShowMessage(GetTitle(), ShellText(28539));
      return;
    }
    // A folder of that name counts as existing too. Without FB_ASK_OVERWRITE an existing name is
    // refused outright; with it, any answer but IDOK returns to the dialog.
    if (GetFileAttributes(m_strFilePath) != INVALID_FILE_ATTRIBUTES) {
      if (m_nMode & FB_ASK_OVERWRITE) {
        CPrompt ask(GetTitle(), this);
        if (ask.AskDestructive(ShellText(28540)) != IDOK) return;
      } else {
        ShellShowMessage(GetTitle(), ShellText(28541));
        return;
      }
    }
  } else if ((m_nMode & FB_OPEN) && m_strFilePath.IsEmpty()) {
    // Open mode without a chosen file ignores the key and stays open.
    return;
  }
  CXGDialog::OnOK();
}
