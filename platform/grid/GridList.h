#pragma once
// Read-only lists of whole rows on the grid control, set up one way wherever a dialog lists
// records (files, pairs, mount points, measured sets).

#include "GridCtrl.h"

namespace tw {

// Empties a grid into a read-only list of whole rows: one header row of that many columns,
// single-row selection, no sorting and no focus cell.
inline void SetUpListGrid(CGridCtrl& g, int columns) {
  g.DeleteAllItems();
  g.SetColumnCount(columns);
  g.SetRowCount(1);
  g.SetFixedRowCount(1);
  g.SetFixedColumnCount(0);
  g.SetListMode(TRUE);
  g.EnableSelection(TRUE);
  g.SetSingleRowSelection(TRUE);
  g.SetEditable(FALSE);
  g.SetHeaderSort(FALSE);
  g.SetFixedRowSelection(FALSE);
  g.SetFixedColumnSelection(FALSE);
  g.SetTrackFocusCell(FALSE);
  g.SetFrameFocusCell(FALSE);
}

}  // namespace tw
