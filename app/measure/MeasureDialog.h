#pragma once
// The base of the check, benchmark, traverse, rounds and note dialogs: a CXGDialog that,
// when a script is installed, hands itself to the script once it is on screen. Tests drive the
// survey manager's modal dialogs that way, as a person's taps would, inside the dialog's own
// loop; the program installs no script.

#include <functional>

#include "app/shell/XGDialog.h"

class CGridCtrl;

class CMeasureDialog : public CXGDialog {
 public:
  using CXGDialog::CXGDialog;
  using Script = std::function<void(CMeasureDialog&)>;
  // The script every measure dialog runs once shown (none: the dialogs run for a person).
  static void SetScript(Script script);

  BOOL OnInitDialog() override;
  void OnTimer(UINT_PTR id) override;

  // What a script sends: a command, a text typed and left, a radio or check tapped.
  void Command(int id, UINT notification = BN_CLICKED);
  void Type(int id, const wchar_t* text);
  CString ItemText(int id);
  // A value field's text read back into its value (an unparsable or empty text keeps it).
  void ReadValue(int id, double& value, bool angle);
  // The row a click on the grid of that id names; -1 for any other notification.
  static int ClickedGridRow(LPARAM lParam, int gridId);
  // Empties a grid into a read-only list of whole rows: one header row of that many columns,
  // single-row selection, no sorting and no focus cell.
  static void SetUpListGrid(CGridCtrl& grid, int columns);
  // The soft keys (0 left, 1 right, 2 middle) as a script sees them.
  CButton* Key(int index) const { return m_pKeys[index]; }

 private:
  static constexpr UINT_PTR kScriptTimer = 0x5C18;
  int m_nWaits = 0;
};
