#pragma once
// What the configuration pages share: the screen's orientation, and the texts of their edits in
// the job's length unit.

#include "platform/framework/values/CString.h"

class CWnd;

namespace gnssui::pages {

// Whether the screen is taller than wide (the pages then take their portrait templates).
bool Portrait();
// Metres in the job's length unit, and a text in that unit to metres (kNullValue when it is no
// distance; the unit object has said why).
CString FormatMetres(double metres);
double ParseMetres(const CString& text);
// The text of a dialog's control.
CString ItemText(CWnd* dlg, int id);

}  // namespace gnssui::pages
