#pragma once
// The program's own file dialog: a folder tree of the device, the files of the chosen folder
// and, when saving, a file-name field. Used wherever a file or a folder is chosen.

#include <vector>

#include "app/shell/XGDialog.h"
#include "platform/system/Files.h"

class CEditEx;

// Mode flags.
constexpr int FB_FOLDER = 1;
constexpr int FB_OPEN = 2;
constexpr int FB_SAVE = 4;
constexpr int FB_ASK_OVERWRITE = 0x10;
constexpr int FB_VIEW = 0x20;
constexpr int FB_NO_SIZE = 0x100;
constexpr int FB_NO_DATE = 0x200;

struct FileBrowseEntry {
  CString name;
  unsigned long long size = 0;
  FILETIME lastWrite{};
};

// The files (not folders) of folder that match any of the ","-separated patterns, each file
// once, sorted by name ignoring case.
std::vector<FileBrowseEntry> filebrowse_listFiles(const CString& folder, const CString& filter);
// The text after the last "." of a path, in lower case; empty when the name has no ".".
CString filebrowse_extension(const CString& path);
// "1023 bytes", "1 KB", "2 MB".
CString filebrowse_formatSize(unsigned long size);
// Whether a folder is the program's own and never shown: its name starts with "." (the
// program's lock folder ".locks", say).
bool filebrowse_isInternalFolder(const CString& name);
// Whether a typed file name holds a character no file name may hold.
bool filebrowse_hasForbiddenChar(const CString& name);
// The name a save confirms: the filter's extension is added to a name without ".".
CString filebrowse_saveName(const CString& name, const CString& filter);

class CFileBrowse : public CXGDialog {
 public:
  explicit CFileBrowse(CWnd* parent = nullptr);
  ~CFileBrowse() override;

  void SetInitialPath(const CString& folder) { m_strFolder = folder; }
  void SetFilter(const CString& patterns) { m_strFilter = patterns; }
  void SetMode(int flags) { m_nMode = flags; }
  void SetFileName(const CString& name) { m_strFileName = name; }
  CString GetFilePath() const { return m_strFilePath; }
  CString GetPathName() const { return m_strFolder; }
  CString GetFileName() const { return m_strFileName; }
  CString GetFileExtension() const { return filebrowse_extension(m_strFilePath); }
  void ReportFileSaved();

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnPaint() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // For tests and callers that drive the dialog: choose a folder of the tree by its path, a
  // file of the list by its name.
  bool SelectFolder(const CString& path);
  bool SelectFile(const CString& name);
  CTreeCtrl* Tree() const;
  CListCtrl* List() const;

 private:
  CString GetItemPath(HTREEITEM item) const;
  void FillFolderTree(const CString& path, HTREEITEM parent);
  void FillFileList();
  void EnableKeys(BOOL on);
  void OnFolderChanged(HTREEITEM item);

  CString m_strName;
  int m_nMode = FB_OPEN;
  CString m_strFolder;
  CString m_strFileName;
  CString m_strFilePath;
  CString m_strFilter = L"*";
  CImageList m_images;
  HTREEITEM m_hStart = nullptr;
  HTREEITEM m_hBold = nullptr;
  CEditEx* m_pName = nullptr;
};
