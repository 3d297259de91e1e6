#pragma once
// The two-column read-only list (label, value) of the GNSS status dialogs: set up once, rows
// appended with their labels, values written only when their text or colour changed (so a
// once-a-second refresh repaints nothing that stayed the same), header rows on the fixed-cell
// background and a line under the last row of a group.
//
// User-interface thread only, like the list it drives.

#include "platform/framework/values/CString.h"
#include "platform/framework/values/WinTypes.h"

class CGridCtrl;
class CRect;

namespace gnssui {

class CStatusList {
 public:
  // The grid's cell state that marks the last row of a group.
  static constexpr UINT kGroupEnd = 0x200;
  // The list's own text colour.
  static constexpr COLORREF kDefaultColour = 0xFF000000;

  explicit CStatusList(CGridCtrl& grid) : m_grid(grid) {}

  // Empties the list and sets it up: two columns, no fixed rows or columns, not editable, no
  // selection, no sorting, grid lines both ways, columns resizable, rows not.
  void SetUp();
  // Appends a row with its label; returns its number.
  int AddRow(const CString& label);
  // A row whose two cells take the fixed cells' background (a header inside the list).
  void MarkHeader(int row);
  // Writes the value cell when text or colour differ from what it shows; groupEnd marks both
  // cells as the end of a group. 1 when the cell was written.
  int SetValue(int row, const CString& text, COLORREF colour = kDefaultColour, int groupEnd = 0);
  // Column 0 to width0 (0: to its contents), column 1 to width1, then the last column widened
  // to the list's width.
  void SizeColumns(int width0, int width1);
  // Places the list over the client area inset by one pixel and widens the last column.
  void Place(const CRect& client);
  int Rows() const;
  CString Value(int row) const;
  CString Label(int row) const;
  // How many value cells were written (tests and the benchmark count repaints).
  int Writes() const { return m_writes; }

 private:
  CGridCtrl& m_grid;
  int m_writes = 0;
};

}  // namespace gnssui
