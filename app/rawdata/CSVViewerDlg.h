#pragma once
// The report viewer: a comma-separated report (the cut sheet and the like) in a grid, header
// rows fixed at the top, numbers shown with a chosen count of decimals. A file that is not a
// ".csv" is shown split at commas with its first row as the header. Files larger than
// kMaxBytes are refused with a message. Run modally. User-interface thread only.

#include <vector>

#include "app/rawdata/GridListDlg.h"

class CCSVViewerDlg : public CGridListDlg {
 public:
  static constexpr long long kMaxBytes = 4 * 1024 * 1024;

  explicit CCSVViewerDlg(CWnd* parent = nullptr);
  // precision -1 shows the cells as stored.
  void SetFile(const CString& path, wchar_t separator, int headerRows, int precision);
  // Reads the file into rows; false with the message shown (missing, unreadable, too large).
  bool Load();
  INT_PTR DoModal() override;
  // The rows as shown (after Load).
  const std::vector<std::vector<CString>>& Rows() const { return m_rows; }
  const CString& Error() const { return m_error; }
  // The cell as shown with the precision (numbers only).
  static CString FormatCell(const CString& cell, int precision);

 private:
  CString m_path;
  wchar_t m_separator = L',';
  int m_headerRows = 1;
  int m_precision = -1;
  std::vector<std::vector<CString>> m_rows;
  CString m_error;
};
