#pragma once
// The drop-down list cell of the grid: a cell that edits by choosing one of a fixed list of
// texts. The grid keeps its cells by value, so the kind is a property of the cell (its option
// list) and this class is the way to give a cell that kind and to read it back.
//
// Editing opens a drop-down list over the cell (a double tap, F2 or Enter, as for any cell);
// the option equal to the cell's text (case ignored) is selected. Choosing an option ends the
// edit with that text; Enter, Tab or a tap elsewhere ends it with the selected option; Escape
// throws it away. The end of the edit reaches the parent as GVN_ENDLABELEDIT with the chosen
// text, as for a text cell.

#include <vector>

#include "platform/framework/Afx.h"

class CGridCtrl;

class CGridCellCombo {
 public:
  // Makes the cell a drop-down list of the options (in list order). The cell's text stays.
  static BOOL SetCell(CGridCtrl& grid, int row, int col, const std::vector<CString>& options);
  // The cell back to a plain text cell.
  static BOOL ClearCell(CGridCtrl& grid, int row, int col);
  static BOOL IsComboCell(const CGridCtrl& grid, int row, int col);
  // The cell's options (empty for a text cell).
  static std::vector<CString> GetOptions(const CGridCtrl& grid, int row, int col);
  // The open drop-down list of the grid's edit, null when none is open.
  static CComboBox* GetEditList(const CGridCtrl& grid);
};
