#pragma once
// A list in a grid under the program's dialog header: fixed header rows, data rows, one row
// chosen with the left key (or Enter), Cancel with the right key (or Escape). The figure list,
// the automap list and the report viewer are made of it. User-interface thread only.

#include <vector>

#include "app/shell/XGDialog.h"
#include "platform/framework/values/CString.h"

class CGridCtrl;

class CGridListDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 2936;
  static constexpr UINT kGrid = 1151;

  explicit CGridListDlg(CWnd* parent = nullptr);
  ~CGridListDlg() override;

  // Set before the dialog runs. Rows may have fewer cells than the widest row.
  void SetContent(const CString& title, std::vector<std::vector<CString>> rows, int headerRows);
  // The data row (0 = first after the header rows) shown chosen at start; -1 for none.
  void SetInitialRow(int row) { m_initialRow = row; }
  // Whether the left key chooses a row (a list to pick from) or only Close shows (a viewer).
  void SetPicking(bool picking) { m_picking = picking; }
  void SetHelp(const CString& page) { m_help = page; }
  // The chosen data row after IDOK, -1 when none.
  int ChosenRow() const { return m_chosen; }
  int DataRowCount() const { return static_cast<int>(m_rows.size()) - m_headerRows; }
  CGridCtrl* Grid() const { return m_pGrid; }
  // The text of a grid cell (grid row, column), for checks.
  CString CellText(int row, int col) const;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;

 private:
  CGridCtrl* m_pGrid = nullptr;
  CString m_title, m_help;
  std::vector<std::vector<CString>> m_rows;
  int m_headerRows = 1;
  int m_columns = 1;
  int m_initialRow = -1;
  int m_chosen = -1;
  bool m_picking = true;
};
