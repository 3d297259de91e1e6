#pragma once
// The point pattern dialog: the offsets of a ".pattern" file in a grid edited in place (one
// empty row at the end takes a new offset), a delete button and a small preview of the complete
// offsets with the two axes. Opened modeless by the pattern tool bar on its current file; opens
// and saves files of its own. Its edits never change the tool bar's copy of the pattern.

#include <memory>
#include <vector>

#include "app/cogo/PatternFile.h"
#include "app/shell/XGDialog.h"

class CGridCtrl;
class CBtn;
class CNDCControl;

// The preview's extent: U the largest |X| and V the largest |Y| of the complete entries; U takes
// V when it is 0; both 1 when both are 0.
void pattern_previewExtent(const std::vector<Pattern>& entries, double& u, double& v);

class CPatternDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 2907;
  static constexpr int kGrid = 1150, kDelete = 1188, kPreview = 2957;

  explicit CPatternDlg(CWnd* parent = nullptr);
  ~CPatternDlg() override;

  // The file becomes the dialog's; its offsets are read, listed and drawn.
  void LoadPattern(const CString& path);
  void ReadPatternFile();
  // False when the file could not be written.
  bool WritePatternFile();
  void FreePatterns() { m_entries.clear(); }
  void FillGrid();
  void DrawPreview();

  // A cell's typed text (row counted from 1 below the header, column 0 X, 1 Y). Text that is
  // no distance, or none, leaves that value unset: the entry is then incomplete.
  void EndEdit(int row, int col, const CString& text);
  // Deletes the entry of a grid row (0, the header, does nothing).
  void DeleteRow(int row);
  // Open (the first key), save (the middle key), close (the second key): the file browser
  // and the question are the overridable calls below.
  void OnOK() override;
  void OnSave();
  void OnCancel() override;

  const CString& GetPath() const { return m_path; }
  const std::vector<Pattern>& Entries() const { return m_entries; }
  int IsModified() const { return m_bModified; }
  CGridCtrl& Grid() { return *m_grid; }
  // The text of a grid cell (empty when the grid is not there).
  CString CellText(int row, int col) const;

  BOOL OnInitDialog() override;
  void OnPaint() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  // The file browser: an existing file (save 0) or a typed name with the overwrite question
  // (save 1); empty when cancelled.
  virtual CString BrowseFile(int save);
  virtual int AskYesNo(const CString& text);
  virtual void ShowMessage(const CString& text);

 private:
  CString FormatValue(const Pattern& p, int col) const;

  std::unique_ptr<CGridCtrl> m_grid;
  std::unique_ptr<CBtn> m_btnDelete;
  std::unique_ptr<CNDCControl> m_preview;
  CString m_path;
  std::vector<Pattern> m_entries;
  int m_bModified = 0;
  int m_bLayoutPending = 1;
};
